// A full 64 KiB download through the window against the simulated boot
// loader, whose replies are paced as a real line at the negotiated rate
// would deliver them: each reply leaves once the frame it answers has
// arrived bit by bit, and takes its own bytes' time.
//
// Reported: the program's time from the erase request to the end of the
// run, over the line time of every byte exchanged in that part plus the
// protocol's own waits there (100 ms after an older boot loader's erase, the
// 100 ms settle after programming, the 100 ms wait for the end command's
// answer). The connection before it is reported beside it.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "buffers/buffers_form.h"
#include "download/download_command.h"
#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "platform/system.h"
#include "shell/form.h"
#include "shell/lifecycle.h"
#include "shell/model_selection.h"
#include "sim/boot_loader_sim.h"
#include "sim/sim_download_commands.h"

namespace {

constexpr int kComm = 7;
constexpr int kImageSize = 64 * 1024;
constexpr double kFixedWaitsMs = 100 + 100 + 100;

QByteArray intel_hex(const std::vector<std::uint8_t>& bytes) {
    QByteArray text;
    auto record = [&text](int type, int at, const std::uint8_t* data, int n) {
        QByteArray raw;
        raw.append(static_cast<char>(n));
        raw.append(static_cast<char>(at >> 8));
        raw.append(static_cast<char>(at));
        raw.append(static_cast<char>(type));
        raw.append(reinterpret_cast<const char*>(data), n);
        int sum = 0;
        for (const char c : raw) sum += static_cast<std::uint8_t>(c);
        raw.append(static_cast<char>(-sum));
        text += ':' + raw.toHex().toUpper() + "\r\n";
    };
    for (int i = 0; i < static_cast<int>(bytes.size()); i += 16) record(0, i, &bytes[i], 16);
    record(1, 0, nullptr, 0);
    return text;
}

void select_combo(platform::Control& combo, const QString& item) {
    for (int i = 0; i < combo.list_count(); ++i)
        if (combo.list_item(i) == item) combo.set_list_index(i);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    platform::SettingsStore settings(dir.path());
    platform::ScriptedDialogs dialogs;

    // A series-0 chip: a 64 KiB code area, 128-byte blocks, an older boot
    // loader, no parity (10 bits a byte).
    sim::ChipProfile profile;
    profile.model_code = {0xFF};
    profile.version = 0x45;
    profile.letter = 'A';
    profile.reload16 = true;
    profile.clock_hz = 22118400;
    sim::BootLoaderSim chip(profile);
    if (!chip.ok()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    chip.install(settings, kComm);
    sim::DownloadCommands loader(chip, false);
    loader.set_pacing(10);

    vrq::Form f(settings, dialogs);
    vrq::form_load(f);
    f.timers.Timer12.set_enabled(false);
    f.c("txtDevice").set_text("VRQ16M843ST");
    vrq::set_MCU_type(f);
    select_combo(f.c("cobBaudMin"), "9600");
    select_combo(f.c("cobBaudMax"), "115200");
    f.c("combCommPort").set_list_index(kComm - 1);

    std::vector<std::uint8_t> image(kImageSize);
    std::mt19937 random(42);
    for (auto& b : image) b = static_cast<std::uint8_t>(random());
    const QString path = dir.filePath("image.hex");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(intel_hex(image));
    file.close();
    if (vrq::load_file_into_buffer(f, path, f.buffers.code_file) != vrq::LoadResult::Loaded) {
        std::fprintf(stderr, "the image did not load\n");
        return 1;
    }

    QElapsedTimer clock;
    qint64 erase_at = -1;
    loader.on_erase = [&] { erase_at = clock.elapsed(); };
    clock.start();
    vrq::comDownload_click(f, 0);
    const qint64 total = clock.elapsed();

    bool exact = loader.exits() == 1 && loader.finished_chips().size() == 1;
    for (int i = 0; exact && i < kImageSize; ++i)
        exact = loader.finished_chips()[0][static_cast<std::size_t>(i)] ==
                image[static_cast<std::size_t>(i)];
    if (!exact || erase_at < 0) {
        std::fprintf(stderr, "the download failed:\n%s\n", qPrintable(f.c("textMsg").text()));
        return 1;
    }
    const double after_erase = static_cast<double>(total - erase_at);
    const double wire = loader.paced_wire_ms();
    const double expected = wire + kFixedWaitsMs;
    std::printf("64 KiB download, series 0 at %d baud, %zu block frames\n", f.port.baud_rate(),
                loader.blocks().size());
    std::printf("  connection (handshake, five 80h exchanges): %lld ms\n",
                static_cast<long long>(erase_at));
    std::printf("  erase to end: %.0f ms; line time %.0f ms + fixed waits %.0f ms = %.0f ms\n",
                after_erase, wire, kFixedWaitsMs, expected);
    std::printf("  ratio: %.3f\n", after_erase / expected);
    std::printf("  whole run: %lld ms\n", static_cast<long long>(total));
    return 0;
}
