// Downloads through the window against the simulated boot loader, whose
// replies are paced as a real line at the rate in force would deliver them:
// each reply leaves once the frame it answers has arrived bit by bit, and
// takes its own bytes' time; a baud reply leaves as soon as the program's
// port runs at the new rate.
//
// Two parts of a run are set against their floors:
//
// - the download, from the erase request to the end of the run (series 0,
//   64 KiB): the line time of every byte exchanged in that part plus the
//   protocol's own waits there (100 ms after an older boot loader's erase,
//   the 100 ms settle after programming, the 100 ms wait for the end
//   command's answer);
// - the connection, from the Download press to the erase request (series 0
//   at 9600 -> 115200, and series 7 at 2400 -> 115200 with even parity and
//   the 50h link check): the exchanges one after the other, each byte at the
//   rate in force when it crossed (start, data, parity and stop bits), plus
//   the waits the program must make: 50 + 5 ms before the baud test and the
//   pause after it, 50 + 50 ms before the baud set and the pause after it,
//   and 5 ms before an older boot loader's erase. A pause starts when the
//   frame is handed to the port and runs while the frame is on the line, so
//   the longer of the two counts. The synchronisation counts the one 7Fh
//   pair the chip needs; the pairs sent while its answer is on its way cost
//   nothing.
//
// Each part is reported as the program's time over its floor: a ratio near 1
// means the program adds little of its own.
//
// Run without arguments, it compares displays: the series-0 download in a
// copy of this program offscreen, then with the window on an X server
// (Xvfb, where it is installed) reached directly and through delay_proxy,
// which holds back what passes each way for 0, 10 and 50 ms, as a remote
// display (ssh -X) does. Each is run several times, the displays taking
// turns, and the medians are set against offscreen and against the proxy
// without delay: the program's taking of input before each frame must cost
// a slow link to the display nothing measurable. With --here it runs once
// on the platform QT_QPA_PLATFORM names (offscreen where none is named).

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "buffers/buffers_form.h"
#include "download/download_command.h"
#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "platform/system.h"
#include "platform/wait.h"
#include "platform/window_system.h"
#include "shell/form.h"
#include "shell/lifecycle.h"
#include "shell/model_selection.h"
#include "sim/boot_loader_sim.h"
#include "sim/sim_download_commands.h"
#include "sim/sim_option_commands.h"
#include "support/test_image.h"

namespace {

using testsupport::intel_hex;

constexpr int kComm = 7;
constexpr double kFixedWaitsMs = 100 + 100 + 100;

void select_combo(platform::Control& combo, const QString& item) {
    for (int i = 0; i < combo.list_count(); ++i)
        if (combo.list_item(i) == item) combo.set_list_index(i);
}

struct Case {
    const char* model;
    sim::ChipProfile profile;
    int option_series;
    bool newer_loader;
    const char* lowest;
    const char* highest;
    int image_size;
    int bits_per_byte;
    // The program's pauses after the baud-test and the baud-set frame at
    // this starting rate, and its wait before the erase frame.
    double test_pause_ms;
    double set_pause_ms;
    double before_erase_ms;
};

struct Run {
    bool ok = false;
    qint64 erase_at = -1;
    qint64 total = 0;
    int rate = 0;
    std::size_t blocks = 0;
    double download_wire_ms = 0;
    std::vector<sim::Exchange> connection;  // the chip's answers before the erase
    bool retried = false;                   // a baud frame went out more than once
};

Run run(const Case& c) {
    Run result;
    QTemporaryDir dir;
    platform::SettingsStore settings(dir.path());
    platform::ScriptedDialogs dialogs;

    sim::BootLoaderSim chip(c.profile);
    if (!chip.ok()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return result;
    }
    chip.install(settings, kComm);
    chip.set_paced(c.bits_per_byte);
    chip.option_commands().series = c.option_series;
    sim::DownloadCommands loader(chip, c.newer_loader);
    loader.set_pacing(c.bits_per_byte);

    vrq::Form f(settings, dialogs);
    vrq::form_load(f);
    f.timers.Timer12.set_enabled(false);
    f.c("txtDevice").set_text(c.model);
    vrq::set_MCU_type(f);
    select_combo(f.c("cobBaudMin"), c.lowest);
    select_combo(f.c("cobBaudMax"), c.highest);
    f.c("combCommPort").set_list_index(kComm - 1);

    std::vector<std::uint8_t> image(static_cast<std::size_t>(c.image_size));
    std::mt19937 random(42);
    for (auto& b : image) b = static_cast<std::uint8_t>(random());
    const QString path = dir.filePath("image.hex");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(intel_hex(image));
    file.close();
    if (vrq::load_file_into_buffer(f, path, f.buffers.code_file) != vrq::LoadResult::Loaded) {
        std::fprintf(stderr, "the image did not load\n");
        return result;
    }

    // Shown and painted before the clock starts: the first paint, with its
    // round trips to a remote display, is no part of a download.
    f.window.show();
    platform::wait_until([&f] { return f.window.windowHandle()->isExposed(); }, 5000);
    platform::wait_ms(300);
    QElapsedTimer clock;
    loader.on_erase = [&] {
        result.erase_at = clock.elapsed();
        result.connection = chip.exchanges();
    };
    clock.start();
    vrq::comDownload_click(f, 0);
    result.total = clock.elapsed();

    bool exact = loader.exits() == 1 && loader.finished_chips().size() == 1;
    for (std::size_t i = 0; exact && i < image.size(); ++i)
        exact = loader.finished_chips()[0][i] == image[i];
    if (!exact || result.erase_at < 0) {
        std::fprintf(stderr, "the download failed:\n%s\n", qPrintable(f.c("textMsg").text()));
        return result;
    }
    result.ok = true;
    result.rate = f.port.baud_rate();
    result.blocks = loader.blocks().size();
    result.download_wire_ms = loader.paced_wire_ms();
    result.retried = chip.frames_with(0x8F).size() != 1 || chip.frames_with(0x8E).size() != 1;
    return result;
}

// The connection's floor, split into the line time on its path and the
// waits (see the head of this file).
struct Floor {
    double line_ms = 0;
    double waits_ms = 0;
    double total() const { return line_ms + waits_ms; }
};

Floor connection_floor(const Case& c, const Run& r) {
    auto line = [&c](std::size_t bytes, int rate) {
        return rate > 0 ? 1000.0 * c.bits_per_byte * static_cast<double>(bytes) / rate : 0.0;
    };
    Floor floor;
    for (const sim::Exchange& e : r.connection) {
        const double in = line(e.in_bytes, e.in_rate);
        const double out = line(e.out_bytes, e.out_rate);
        double pause = 0;
        if (e.reply_to == 0x8F) {
            floor.waits_ms += 50 + 5;
            pause = c.test_pause_ms;
        } else if (e.reply_to == 0x8E) {
            floor.waits_ms += 50 + 50;
            pause = c.set_pause_ms;
        }
        floor.waits_ms += pause;
        floor.line_ms += std::max(0.0, in - pause) + out;
    }
    floor.waits_ms += c.before_erase_ms;
    return floor;
}

void report_connection(const char* what, const Case& c, const Run& r) {
    const Floor floor = connection_floor(c, r);
    std::printf(
        "  connection (%s): %lld ms; floor %.0f ms (line %.0f ms + waits %.0f ms); "
        "ratio %.3f\n",
        what, static_cast<long long>(r.erase_at), floor.total(), floor.line_ms, floor.waits_ms,
        static_cast<double>(r.erase_at) / floor.total());
    if (r.retried) std::printf("  (a baud frame was sent again: the floor does not hold)\n");
}

}  // namespace

// The comparison of displays (see the head of this file).
namespace displays {

constexpr int kRuns = 3;
constexpr int kStartMs = 30000;

struct Display {
    const char* name;
    QString platform;
    QString display;  // for xcb
    std::vector<double> erase_to_end_ms;
    std::vector<double> whole_ms;
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A process that prints a line once it is ready (Xvfb its display's
// number, delay_proxy "ready"); that line, empty where it ended first.
QByteArray start(QProcess& process, const QString& program, const QStringList& arguments) {
    process.start(program, arguments);
    if (!process.waitForStarted(kStartMs)) return {};
    const QDeadlineTimer deadline(kStartMs);
    while (!process.canReadLine() && !deadline.hasExpired() &&
           process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
    }
    return process.canReadLine() ? process.readLine().trimmed() : QByteArray();
}

// One download in a copy of this program on `display`; false where it
// failed.
bool run_copy(Display& display) {
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", display.platform);
    if (!display.display.isEmpty()) environment.insert("DISPLAY", display.display);
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QCoreApplication::applicationFilePath(), {"--here", "--series-0"});
    copy.waitForFinished(-1);
    const QString output = QString::fromLocal8Bit(copy.readAll());
    const auto erase = QRegularExpression("erase to end: (\\d+) ms").match(output);
    const auto whole = QRegularExpression("whole run: (\\d+) ms").match(output);
    if (copy.exitCode() != 0 || !erase.hasMatch() || !whole.hasMatch()) {
        std::fprintf(stderr, "%s: the run failed:\n%s\n", display.name, qPrintable(output));
        return false;
    }
    display.erase_to_end_ms.push_back(erase.captured(1).toDouble());
    display.whole_ms.push_back(whole.captured(1).toDouble());
    return true;
}

void report(const Display& display, const Display* against) {
    const double erase = median(display.erase_to_end_ms);
    const double whole = median(display.whole_ms);
    std::printf("  %-26s erase to end %5.0f ms, whole run %5.0f ms", display.name, erase, whole);
    if (against) {
        std::printf("; %.3f and %.3f of %s", erase / median(against->erase_to_end_ms),
                    whole / median(against->whole_ms), against->name);
    }
    std::printf("\n");
}

int compare(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<Display> shown{{"offscreen", "offscreen", {}, {}, {}}};
    std::vector<std::unique_ptr<QProcess>> servers;

    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) {
        std::printf("(no Xvfb: offscreen only)\n");
    } else {
        servers.push_back(std::make_unique<QProcess>());
        const QByteArray number =
            start(*servers.back(), xvfb,
                  {"-displayfd", "1", "-listen", "tcp", "-screen", "0", "1280x1024x24"});
        if (number.isEmpty()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return 1;
        }
        const int port = 6000 + number.toInt();
        shown.push_back({"X server", "xcb", ":" + number, {}, {}});
        // A display number of its own for each proxy: the first free port
        // from the server's on.
        int next = number.toInt() + 1;
        const QString proxy = QCoreApplication::applicationDirPath() + "/delay_proxy";
        for (const auto& [name, delay] :
             {std::pair{"X through a proxy, no delay", 0}, std::pair{"10 ms each way", 10},
              std::pair{"50 ms each way", 50}}) {
            for (;; ++next) {
                servers.push_back(std::make_unique<QProcess>());
                if (start(*servers.back(), proxy,
                          {QString::number(6000 + next), QString::number(port),
                           QString::number(delay)}) == "ready")
                    break;
                servers.pop_back();
                if (next > number.toInt() + 100) {
                    std::fprintf(stderr, "delay_proxy found no free port\n");
                    return 1;
                }
            }
            shown.push_back({name, "xcb", "127.0.0.1:" + QString::number(next++), {}, {}});
        }
    }

    for (int run = 0; run < kRuns; ++run) {
        for (Display& display : shown) {
            if (!run_copy(display)) return 1;
        }
    }
    std::printf("64 KiB download, series 0 at 115200 baud, the median of %d runs:\n", kRuns);
    report(shown[0], nullptr);
    if (shown.size() > 1) {
        report(shown[1], &shown[0]);
        report(shown[2], nullptr);
        report(shown[3], &shown[2]);
        report(shown[4], &shown[2]);
    }
    for (auto& server : servers) {
        server->kill();
        server->waitForFinished(kStartMs);
    }
    return 0;
}

}  // namespace displays

int main(int argc, char** argv) {
    const bool here = argc > 1 && std::strcmp(argv[1], "--here") == 0;
    if (!here) return displays::compare(argc, argv);
    const bool series0_only = argc > 2 && std::strcmp(argv[2], "--series-0") == 0;
    // Headless unless a platform is named: QT_QPA_PLATFORM=xcb on an X
    // display times the window there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::prepare_window_system();
    QApplication app(argc, argv);

    // A series-0 chip: a 64 KiB code area, 128-byte blocks, an older boot
    // loader that answers the five 80h frames, no parity (10 bits a byte).
    Case series0{"VRQ16M843ST", {}, 0, false, "9600", "115200", 64 * 1024, 10, 120, 20, 5};
    series0.profile.model_code = {0xFF};
    series0.profile.version = 0x45;
    series0.profile.letter = 'A';
    series0.profile.reload16 = true;
    series0.profile.clock_hz = 22118400;
    series0.profile.answers_80 = true;

    // A series-7 chip: 8 KiB of code, the newer boot loader (the 50h check,
    // no 80h frames), even parity (11 bits a byte), the two-byte sum.
    Case series7{"VRQ49M8K71D9", {}, 7, true, "2400", "115200", 8 * 1024, 11, 160, 60, 0};
    series7.profile.model_code = {0xD1, 0x64};
    series7.profile.version = 0x61;
    series7.profile.letter = 'I';
    series7.profile.sum16 = true;
    series7.profile.clock_hz = 22118400;

    const Run r0 = run(series0);
    if (!r0.ok) return 1;
    const double after_erase = static_cast<double>(r0.total - r0.erase_at);
    const double expected = r0.download_wire_ms + kFixedWaitsMs;
    std::printf("64 KiB download, series 0 at %d baud, %zu block frames\n", r0.rate, r0.blocks);
    report_connection("9600 -> 115200, handshake, five 80h exchanges", series0, r0);
    std::printf("  erase to end: %.0f ms; line time %.0f ms + fixed waits %.0f ms = %.0f ms\n",
                after_erase, r0.download_wire_ms, kFixedWaitsMs, expected);
    std::printf("  ratio: %.3f\n", after_erase / expected);
    std::printf("  whole run: %lld ms\n", static_cast<long long>(r0.total));
    if (series0_only) return 0;

    const Run r7 = run(series7);
    if (!r7.ok) return 1;
    std::printf("8 KiB download, series 7 at %d baud, %zu block frames\n", r7.rate, r7.blocks);
    report_connection("2400 -> 115200, even parity, handshake, 50h check", series7, r7);
    std::printf("  whole run: %lld ms\n", static_cast<long long>(r7.total));
    return 0;
}
