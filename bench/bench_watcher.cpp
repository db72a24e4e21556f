// The file watcher's pace, as a user at the bench meets it: the time from a
// build's save to the chip programmed with it, the real Timer12 ticking
// (every second) and the window serving its events as the program's
// top-level loop does, so the watcher sees it idle and takes what it found.
//
// The window programs a series-7 chip played by the simulated boot loader
// on a pseudo-terminal, its replies paced as a real line at the rate in
// force would deliver them (2400 -> 115200 baud, even parity), as in
// bench_download. A code file (Intel HEX, 4 KiB of code) is opened and the
// watcher box ticked; then a new build is saved a random 0-1000 ms after
// the chip before it was programmed, by turns written in place (as cp does:
// the file opened, emptied and written) and written under another name and
// renamed into place (as many compilers and editors do). A save counts from
// the moment its last call returned (the close, or the rename). Each build
// is waited for until a chip has left its boot loader holding exactly that
// build; then the chip is switched on again for the next.
//
// Each save-to-chip time is split at the first byte that reached the chip:
// before it, the watcher's share (its ticks, the build's quiet second, the
// read and load, the job's start); after it, the chip's programming itself.
//
// It runs on a folder of the local disk, and, where the tests' slow FUSE
// file system is built and a mount can be made, on that mount with every
// question of a file's attributes taking 30 ms (a network share without its
// attribute cache). A chip that holds no build, or a build other than the
// last one saved, a build never programmed, and a chip programmed after the
// last build had been, are told.
//
// Usage: bench_watcher [saves per run (10)] [runs per file system (3)]
//                      [seed of the random pauses]

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "platform/window_system.h"
#include "shell/form.h"
#include "shell/lifecycle.h"
#include "shell/model_selection.h"
#include "sim/boot_loader_sim.h"
#include "sim/sim_download_commands.h"
#include "sim/sim_option_commands.h"
#include "support/event_pump.h"
#include "support/test_image.h"
#ifdef VRQ_BENCH_SLOW_FUSE
#include "support/other_writers.h"
#endif

namespace {

using testsupport::intel_hex;

constexpr int kComm = 7;
constexpr std::size_t kImageSize = 4 * 1024;
constexpr int kBitsPerByte = 11;  // start, 8 data, even parity, stop
// A build not programmed by then is missed (the watcher takes one within
// about two seconds, plus the chip's programming).
constexpr int kMissedMs = 60000;
// How long the window is served after the last build, for a chip
// programmed once more.
constexpr int kAfterLastMs = 3000;

bool write_all(int fd, const QByteArray& bytes) {
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t put =
            ::write(fd, bytes.constData() + at, static_cast<std::size_t>(bytes.size() - at));
        if (put <= 0) return false;
        at += put;
    }
    return true;
}

// Writes `text` over the file at `path`, in place (opened, emptied,
// written, closed: cp) or under another name in its folder and renamed
// over it.
bool save(const QString& path, const QByteArray& text, bool renamed) {
    const QString target = renamed ? path + QStringLiteral(".part") : path;
    const int fd = ::open(QFile::encodeName(target).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = write_all(fd, text);
    if (::close(fd) != 0 || !written) return false;
    return !renamed || ::rename(QFile::encodeName(target).constData(),
                                QFile::encodeName(path).constData()) == 0;
}

void select_combo(platform::Control& combo, const QString& item) {
    for (int i = 0; i < combo.list_count(); ++i)
        if (combo.list_item(i) == item) combo.set_list_index(i);
}

bool holds(const std::vector<std::uint8_t>& flash, const std::vector<std::uint8_t>& image) {
    return flash.size() >= image.size() && std::equal(image.begin(), image.end(), flash.begin());
}

struct Save {
    bool renamed = false;
    bool programmed = false;
    qint64 save_to_chip_ms = 0;
    qint64 watcher_ms = 0;      // save to the first byte at the chip
    qint64 programming_ms = 0;  // first byte to the chip out of its boot loader
};

struct RunResult {
    bool ok = false;
    std::vector<Save> saves;
    std::vector<std::string> odd;
};

// The last lines of the window's log, for a build that went wrong.
std::string log_tail(vrq::Form& f) {
    const QStringList lines = f.c("textMsg").text().split('\n', Qt::SkipEmptyParts);
    return lines.mid(std::max<qsizetype>(0, lines.size() - 8)).join(" | ").toStdString();
}

// One run: `saves` builds saved into `folder`, each programmed by the
// watcher.
RunResult run(const QString& folder, int saves, std::mt19937& random, unsigned first_seed) {
    RunResult result;
    QTemporaryDir settings_dir;
    platform::SettingsStore settings(settings_dir.path());
    platform::ScriptedDialogs dialogs;

    sim::ChipProfile profile;
    profile.model_code = {0xD1, 0x64};
    profile.version = 0x61;
    profile.letter = 'I';
    profile.sum16 = true;
    profile.clock_hz = 22118400;
    sim::BootLoaderSim chip(profile);
    if (!chip.ok()) {
        result.odd.push_back("no pseudo-terminal");
        return result;
    }
    chip.install(settings, kComm);
    chip.set_paced(kBitsPerByte);
    chip.option_commands().series = 7;
    sim::DownloadCommands loader(chip, true);
    loader.set_pacing(kBitsPerByte);

    vrq::Form f(settings, dialogs);
    vrq::form_load(f);
    f.c("txtDevice").set_text("VRQ49M8K71D9");
    vrq::set_MCU_type(f);
    select_combo(f.c("cobBaudMin"), "2400");
    select_combo(f.c("cobBaudMax"), "115200");
    f.c("combCommPort").set_list_index(kComm - 1);

    // The builds: the first one opened, each later one saved over it.
    std::vector<std::vector<std::uint8_t>> builds;
    for (int n = 0; n <= saves; ++n)
        builds.push_back(
            testsupport::test_image(kImageSize, first_seed + static_cast<unsigned>(n)));
    const QString path = QDir(folder).filePath(QStringLiteral("fw.hex"));
    if (!save(path, intel_hex(builds[0]), false)) {
        result.odd.push_back("the first build could not be written");
        return result;
    }
    dialogs.choose_file(path);
    qobject_cast<QAbstractButton*>(f.c("comLoadFile").widget())->click();
    if (!f.buffers.file_loaded) {
        result.odd.push_back("the code file did not open: " +
                             dialogs.messages().join("|").toStdString());
        return result;
    }
    f.c("cekReloadFileWhileFileChange").set_value(1);

    QElapsedTimer clock;
    clock.start();
    // The chips that left their boot loader, and when; the first byte that
    // reached each chip switched on, and when.
    std::vector<qint64> exits;
    std::vector<qint64> first_bytes;
    std::size_t powered = 0;  // the chip switched on now, counted from 0
    loader.on_exit = [&] { exits.push_back(clock.elapsed()); };
    chip.set_receive_tap([&](std::uint8_t, int) {
        if (first_bytes.size() == powered) first_bytes.push_back(clock.elapsed());
    });

    // The chips programmed since the last look, each named by the build it
    // holds; true once one holds build `expected` (-1: none expected).
    std::size_t heard = 0;
    auto chip_with = [&](int expected) {
        bool found = false;
        while (heard < loader.finished_chips().size()) {
            const std::vector<std::uint8_t>& flash = loader.finished_chips()[heard];
            int which = -1;
            for (int n = static_cast<int>(builds.size()) - 1; n >= 0 && which < 0; --n)
                if (holds(flash, builds[static_cast<std::size_t>(n)])) which = n;
            if (which == expected) {
                found = true;
            } else {
                result.odd.push_back("chip " + std::to_string(heard + 1) +
                                     (which < 0 ? std::string(" holds no build")
                                                : " holds build " + std::to_string(which)) +
                                     (expected < 0
                                          ? std::string(", programmed after its build had been")
                                          : ", waiting for build " + std::to_string(expected)));
            }
            ++heard;
            chip.power_on();
            powered = heard;
        }
        return found;
    };

    // The watcher's first look takes the file as it was opened.
    testsupport::pump_until([&] { return f.download.watcher.looks_running.empty(); }, kMissedMs);

    std::uniform_int_distribution<int> pause_ms(0, 1000);
    for (int n = 1; n <= saves; ++n) {
        const qint64 until = clock.elapsed() + pause_ms(random);
        testsupport::pump_until(
            [&] {
                chip_with(-1);
                return clock.elapsed() >= until;
            },
            kMissedMs);
        Save s;
        s.renamed = n % 2 == 0;
        const std::size_t chip_index = powered;
        if (!save(path, intel_hex(builds[static_cast<std::size_t>(n)]), s.renamed)) {
            result.odd.push_back("build " + std::to_string(n) + " could not be written");
            return result;
        }
        const qint64 saved = clock.elapsed();
        s.programmed = testsupport::pump_until([&] { return chip_with(n); }, kMissedMs);
        if (!s.programmed) {
            result.odd.push_back("build " + std::to_string(n) + " (" +
                                 (s.renamed ? "renamed" : "in place") +
                                 ") was not programmed within " + std::to_string(kMissedMs) +
                                 " ms; the log: " + log_tail(f));
        } else {
            // The chip that holds it is the last one heard.
            const std::size_t held = heard - 1;
            const qint64 first = held < first_bytes.size() ? first_bytes[held] : exits[held];
            s.save_to_chip_ms = exits[held] - saved;
            s.watcher_ms = first - saved;
            s.programming_ms = exits[held] - first;
            if (held != chip_index)
                result.odd.push_back("build " + std::to_string(n) + " was programmed on chip " +
                                     std::to_string(held + 1) + ", not the next one");
        }
        result.saves.push_back(s);
    }
    testsupport::pump_until(
        [&] {
            chip_with(-1);
            return false;
        },
        kAfterLastMs);

    f.c("cekReloadFileWhileFileChange").set_value(0);
    f.timers.Timer12.set_enabled(false);
    testsupport::pump_until([&] { return f.download.watcher.looks_running.empty(); }, kMissedMs);
    f.port.close();
    result.ok = true;
    return result;
}

struct Spread {
    double median = 0;
    qint64 min = 0;
    qint64 max = 0;
};

Spread spread(std::vector<qint64> values) {
    Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    s.median = n % 2 ? static_cast<double>(values[n / 2])
                     : (static_cast<double>(values[n / 2 - 1]) + values[n / 2]) / 2;
    s.min = values.front();
    s.max = values.back();
    return s;
}

void print_spread(const char* what, const std::vector<qint64>& values) {
    const Spread s = spread(values);
    std::printf("    %-26s median %6.0f ms, min %5lld ms, max %5lld ms\n", what, s.median,
                static_cast<long long>(s.min), static_cast<long long>(s.max));
}

// Prints a run's figures; false where a build went wrong.
bool report(const char* file_system, int number, const RunResult& r) {
    std::vector<qint64> whole, watcher, programming, in_place, renamed;
    int programmed = 0;
    for (const Save& s : r.saves) {
        if (!s.programmed) continue;
        ++programmed;
        whole.push_back(s.save_to_chip_ms);
        watcher.push_back(s.watcher_ms);
        programming.push_back(s.programming_ms);
        (s.renamed ? renamed : in_place).push_back(s.save_to_chip_ms);
    }
    std::printf("  %s, run %d: %d of %zu builds programmed\n", file_system, number, programmed,
                r.saves.size());
    print_spread("save to chip", whole);
    print_spread("  written in place", in_place);
    print_spread("  renamed into place", renamed);
    print_spread("save to first byte", watcher);
    print_spread("programming (first byte on)", programming);
    std::printf("    each save to chip (ms):");
    for (const Save& s : r.saves) {
        if (s.programmed) {
            std::printf(" %lld%s", static_cast<long long>(s.save_to_chip_ms), s.renamed ? "r" : "");
        } else {
            std::printf(" missed");
        }
    }
    std::printf("   (r: renamed into place)\n");
    for (const std::string& line : r.odd) std::printf("    ODD: %s\n", line.c_str());
    std::fflush(stdout);
    return r.ok && r.odd.empty() && programmed == static_cast<int>(r.saves.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::prepare_window_system();
    QApplication app(argc, argv);
    const int saves = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10))
                                   : std::random_device{}();
    std::mt19937 random(seed);
    std::printf(
        "%d saves a run, %d runs a file system, pauses' seed %u; a %zu-byte build, "
        "series 7, 2400 -> 115200 baud\n",
        saves, runs, seed, kImageSize);
    std::fflush(stdout);

    bool all_right = true;
    unsigned first_seed = 1000;
    for (int n = 1; n <= runs; ++n) {
        QTemporaryDir dir;
        const RunResult r = run(dir.path(), saves, random, first_seed);
        first_seed += 100;
        all_right = report("local disk", n, r) && all_right;
    }

#ifdef VRQ_BENCH_SLOW_FUSE
    for (int n = 1; n <= runs; ++n) {
        QTemporaryDir dir;
        testsupport::SlowMount mount(dir.path());
        if (!mount.ok()) {
            std::printf("  slow FUSE file system: skipped, %s\n", mount.skip_reason().c_str());
            break;
        }
        mount.set_getattr_ms(30);
        const RunResult r = run(mount.mount_point(), saves, random, first_seed);
        first_seed += 100;
        all_right = report("FUSE, 30 ms a getattr", n, r) && all_right;
        std::printf("    (the file system answered %lld getattr calls)\n", mount.getattrs());
    }
#else
    std::printf(
        "  slow FUSE file system: skipped, the tests' slow FUSE file system is not "
        "built here (built with the tests, where libfuse 2 is there)\n");
#endif
    return all_right ? 0 : 1;
}
