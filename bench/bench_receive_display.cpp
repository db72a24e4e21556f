// The COM Tool's receive display under a steady stream: a device on a
// pseudo-terminal sends at the pace of a 115200-baud line (10 bits a byte)
// until the receive box holds its 230000 characters, once in each display
// mode. Every display step is timed, with the box's fill before it.
//
// Reported per mode: the slowest step, and the mean step time while the box
// is about empty, half full and nearly full. The display runs every 35 ms;
// a step must stay well below that, and must not grow as the box fills.

#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "shell/form.h"
#include "shell/lifecycle.h"
#include "sim/serial_device_sim.h"
#include "terminal/terminal_display.h"

namespace {

constexpr int kComm = 3;
constexpr int kBoxLimit = 230000;
constexpr int kBytesPerSecond = 115200 / 10;
constexpr int kPaceMs = 5;  // one write every 5 ms, as a USB adapter delivers

struct Step {
    int fill;  // characters in the box before the step
    double ms;
};

struct Stream {
    const char* name;
    int display;  // optReceiveHex index: 0 text, 1 hex
    QByteArray pattern;
};

// Mean step time of the steps that began with the box between `from` and
// `to` (fractions of the limit); -1 when no step did.
double mean_between(const std::vector<Step>& steps, double from, double to) {
    double sum = 0;
    int n = 0;
    for (const Step& s : steps) {
        const double fill = static_cast<double>(s.fill) / kBoxLimit;
        if (fill >= from && fill < to) {
            sum += s.ms;
            ++n;
        }
    }
    return n ? sum / n : -1;
}

bool run(const Stream& stream) {
    QTemporaryDir dir;
    platform::SettingsStore settings(dir.path());
    platform::ScriptedDialogs dialogs;
    sim::SerialDeviceSim device;
    if (!device.ok()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return false;
    }
    device.install(settings, kComm);

    vrq::Form f(settings, dialogs);
    vrq::form_load(f);
    f.timers.Timer12.set_enabled(false);
    f.window.show();
    platform::Control& strip = f.c("TabStrip2");
    strip.tab_bar()->setCurrentIndex(strip.tab_index("Debug_COM"));
    f.c("com_Debug_COM").set_list_index(kComm - 1);
    f.c("optReceiveHex", stream.display).set_value(-1);
    f.c("comOpenCOM", 0).fire(platform::Event::Click);
    if (f.c("comOpenCOM", 0).caption() != "Close COM") {
        std::fprintf(stderr, "the terminal port did not open\n");
        return false;
    }

    std::vector<Step> steps;
    platform::Control& box = f.c("texReceive");
    f.timers.TimerDebugDisplay.on_timer([&] {
        const int fill = box.text_length();
        QElapsedTimer clock;
        clock.start();
        vrq::show_terminal_received(f);
        steps.push_back({fill, clock.nsecsElapsed() / 1e6});
    });

    // The device keeps to the line's pace however late a write comes.
    QElapsedTimer line;
    line.start();
    qint64 sent = 0;
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, [&] {
        const qint64 due = line.elapsed() * kBytesPerSecond / 1000;
        QByteArray chunk;
        for (; sent < due; ++sent) chunk += stream.pattern.at(sent % stream.pattern.size());
        device.send(chunk);
    });
    pace.start(kPaceMs);

    QElapsedTimer deadline;
    deadline.start();
    while (dialogs.messages().isEmpty() && deadline.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    pace.stop();
    f.port.close();
    if (dialogs.messages().isEmpty() || steps.empty()) {
        std::fprintf(stderr, "%s: the box never filled\n", stream.name);
        return false;
    }

    const auto slowest = std::max_element(steps.begin(), steps.end(),
                                          [](const Step& a, const Step& b) { return a.ms < b.ms; });
    std::printf("%s: %zu steps over %.1f s, %lld bytes\n", stream.name, steps.size(),
                line.elapsed() / 1000.0, static_cast<long long>(sent));
    std::printf("  slowest step %.2f ms (box at %d characters)\n", slowest->ms, slowest->fill);
    std::printf("  mean step at 0 %%: %.2f ms, at 50 %%: %.2f ms, at 100 %%: %.2f ms\n",
                mean_between(steps, 0.0, 0.05), mean_between(steps, 0.475, 0.525),
                mean_between(steps, 0.95, 1.01));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("receive display at %d bytes/s until the box holds %d characters\n",
                kBytesPerSecond, kBoxLimit);
    const QByteArray lines = "T=23.5 C, U=3.301 V, count 0000123\r\n";
    const Stream streams[] = {
        {"HEX display", 1, lines},
        {"ASCII display, lines of text", 0, lines},
        {"ASCII display, no line break", 0, QByteArray("0123456789abcdef")},
    };
    bool ok = true;
    for (const Stream& s : streams) ok = run(s) && ok;
    return ok ? 0 : 1;
}
