// Loading a 128 KiB Intel HEX file: the loader alone, the whole load through
// the window (file read, range rules, view), and srec_cat converting the
// same file to binary, measured in one run. Reports MB/s of HEX text;
// srec_cat (Debian's srecord) only where it is installed.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "buffers/buffers_form.h"
#include "buffers/image_loader.h"
#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "shell/form.h"
#include "shell/lifecycle.h"
#include "shell/model_selection.h"

namespace {

// Size the generated text must reach. Data records are 45 characters each, so the loop below stops
// after 2913 of them at 131085 characters, and the end record brings the file to 131098.
constexpr qint64 kFileSize = 128 * 1024;

// Builds one Intel HEX record: length, big-endian 16-bit address, type, data, then a checksum that
// makes all bytes sum to zero mod 256. For the end record, bytes 00 00 00 01 sum to 1, and -1
// gives FF, which matches the literal below.
QByteArray record(int address, const std::uint8_t* data, int length, int type = 0) {
    QByteArray bytes;
    bytes.append(static_cast<char>(length));
    bytes.append(static_cast<char>(address >> 8));
    bytes.append(static_cast<char>(address));
    bytes.append(static_cast<char>(type));
    bytes.append(reinterpret_cast<const char*>(data), length);
    int sum = 0;
    for (char c : bytes) sum += static_cast<std::uint8_t>(c);
    // Only the low 8 bits of the negated sum survive the cast to char.
    bytes.append(static_cast<char>(-sum));
    return ':' + bytes.toHex().toUpper() + "\r\n";
}

// 16-byte data records from address 0 on, until the file holds 128 KiB.
QByteArray make_hex_file() {
    QByteArray text;
    std::uint32_t seed = 12345;
    int address = 0;
    // The 13 held back are the length of the end record appended after the loop.
    while (text.size() < kFileSize - 13) {
        std::uint8_t data[16];
        for (auto& b : data) {
            // Fixed-seed linear congruential step, so every run writes identical bytes; each data
            // byte takes bits 16 to 23 of the seed.
            seed = seed * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(seed >> 16);
        }
        text += record(address, data, 16);
        address += 16;
    }
    text += ":00000001FF\r\n";
    return text;
}

// Decimal megabytes of HEX text per second; a zero duration gives 0 instead of dividing by zero.
double megabytes_per_second(qint64 bytes, qint64 nanoseconds) {
    return nanoseconds > 0 ? (bytes / 1e6) / (nanoseconds / 1e9) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless a platform is already named, so the window needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString hex_path = dir.filePath("image.hex");
    const QByteArray text = make_hex_file();
    {
        QFile out(hex_path);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) return 1;
    }
    std::printf("HEX file: %lld bytes of text\n\n", static_cast<long long>(text.size()));

    // The loader alone, on the text in memory.
    constexpr int kLoaderRuns = 200;
    vrq::FileBuffer buffer("AP_FILE", vrq::kCodeBufferSize);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kLoaderRuns; ++i) {
        vrq::load_HEX_image(text, buffer, 0x11FFF, [](int, const QString&) { return true; });
    }
    // Mean time per load over the 200 runs, truncated to whole nanoseconds.
    const qint64 loader_ns = clock.nsecsElapsed() / kLoaderRuns;

    // The whole load through the window.
    platform::SettingsStore settings(dir.filePath("settings"));
    platform::ScriptedDialogs dialogs;
    vrq::Form form(settings, dialogs);
    vrq::form_load(form);
    form.c("txtDevice").set_text("VRQ49M8K37D9");
    vrq::set_MCU_type(form);
    vrq::update_file_limit(form);
    constexpr int kFormRuns = 50;
    clock.restart();
    // Each of the 50 loads reads the file from disk again, and any load that does not report
    // Loaded ends the run with exit code 1.
    for (int i = 0; i < kFormRuns; ++i) {
        if (vrq::load_file_into_buffer(form, hex_path, form.buffers.code_file) !=
            vrq::LoadResult::Loaded) {
            std::fprintf(stderr, "the load failed\n");
            return 1;
        }
    }
    const qint64 form_ns = clock.nsecsElapsed() / kFormRuns;

    std::printf("%-44s %10s %10s\n", "", "ms/file", "MB/s");
    std::printf("%-44s %10.3f %10.1f\n", "load_HEX_image (text in memory)", loader_ns / 1e6,
                megabytes_per_second(text.size(), loader_ns));
    std::printf("%-44s %10.3f %10.1f\n", "load_file_into_buffer (file, rules, view)", form_ns / 1e6,
                megabytes_per_second(text.size(), form_ns));

    const QString srec_cat = QStandardPaths::findExecutable("srec_cat");
    // Without srec_cat, the row is printed as not installed and the benchmark still succeeds.
    if (srec_cat.isEmpty()) {
        std::printf("%-44s %10s %10s\n", "srec_cat -Intel -o -Binary", "-", "not installed");
        return 0;
    }
    constexpr int kSrecRuns = 10;
    const QStringList arguments = {hex_path, "-Intel", "-o", dir.filePath("image.bin"), "-Binary"};
    clock.restart();
    for (int i = 0; i < kSrecRuns; ++i) {
        // Each run starts a new process, so the measured time includes process start-up. A nonzero
        // result, which also covers failure to start or a crash, ends the run with 1.
        if (QProcess::execute(srec_cat, arguments) != 0) {
            std::fprintf(stderr, "srec_cat failed\n");
            return 1;
        }
    }
    const qint64 srec_ns = clock.nsecsElapsed() / kSrecRuns;
    std::printf("%-44s %10.3f %10.1f\n", "srec_cat -Intel -o -Binary (process)", srec_ns / 1e6,
                megabytes_per_second(text.size(), srec_ns));
    return 0;
}
