// The record of the serial numbers given out, small and large: the code
// field's tick, a question about a number given out, the serial-number
// steps of one chip's press (before the job, the chip's numbers reserved,
// the advance), and an off-line board's numbers for 1 000 000 chips asked
// about and recorded, with a record of a few runs and of 100 000 runs in
// both of its copies: runs of one step, and runs of many steps and
// remainders that the board's numbers cross without meeting. Reports the
// median and the slowest of several runs each.
//
//   bench_serial_record [runs of the large record] [the board's chips]

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "buffers/buffers_form.h"
#include "offline/offline_image.h"
#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "platform/system.h"
#include "shell/form.h"
#include "shell/lifecycle.h"
#include "shell/model_selection.h"

namespace {

struct Times {
    std::vector<double> tick, question, press, board;
};

double ms_of(const std::function<void()>& step) {
    QElapsedTimer clock;
    clock.start();
    step();
    return clock.nsecsElapsed() / 1e6;
}

// A code file of 4 KiB as Intel HEX.
QByteArray code_hex() {
    QByteArray hex;
    for (int address = 0; address < 0x1000; address += 16) {
        QByteArray record(4 + 16, '\0');
        record[0] = 16;
        record[1] = static_cast<char>(address >> 8);
        record[2] = static_cast<char>(address);
        record[3] = 0;
        int sum = 0;
        for (int i = 0; i < 16; ++i) record[4 + i] = static_cast<char>(address + i);
        for (const char c : record) sum += static_cast<unsigned char>(c);
        record.append(static_cast<char>(-sum));
        hex += ':' + record.toHex().toUpper() + '\n';
    }
    return hex + ":00000001FF\n";
}

// How the record's runs are laid out, and how the field counts.
struct Layout {
    const char* name;
    // The record's text for `runs` runs.
    QString (*record)(int runs);
    QString increment;
    // Numbers no chip holds, from which the field counts, and one given out.
    qint64 free_from;
    QString given;
};

// `runs` runs of two numbers, each 10 apart, below 9 000 000.
QString one_step_record(int runs) {
    QString text = QStringLiteral("decimal");
    for (int i = 0; i < runs; ++i) {
        const int first = 100 + i * 10;
        text += QStringLiteral(" %1-%2").arg(first).arg(first + 1);
    }
    return text;
}

// `runs` runs of 3 to 7 even numbers by steps of 2 to 10 000, with many
// remainders, starting 2 000 apart from 1 000 on: Inc. 202 from an odd
// number crosses them all and meets none.
QString many_steps_record(int runs) {
    QString text = QStringLiteral("decimal");
    for (int i = 0; i < runs; ++i) {
        const qint64 step = 2 * (1 + i % 5000);
        const qint64 first = 1000 + 2000LL * i + 2 * (i % 50);
        const qint64 last = first + step * (2 + i % 5);
        text += QStringLiteral(" %1-%2/%3").arg(first).arg(last).arg(step);
    }
    return text;
}

const Layout kLayouts[] = {
    {"one step", one_step_record, QStringLiteral("1"), 9000000, QStringLiteral("0000000100")},
    {"many steps", many_steps_record, QStringLiteral("202"), 1001, QStringLiteral("0000001000")},
};

int board_chips = 1000000;

// One of each step, from settings that hold the record alone.
void measure(const Layout& layout, int runs, Times& times) {
    QTemporaryDir dir;
    QFile code(dir.filePath("code.hex"));
    code.open(QIODevice::WriteOnly);
    code.write(code_hex());
    code.close();
    {
        platform::SettingsStore settings(dir.path());
        settings.put("Auto_Increase", "address", "0FFF");
        settings.put("Auto_Increase", "Length", "5");
        settings.put("Auto_Increase", "Increase", layout.increment);
        settings.put("Auto_Increase", "numeral_system", "1");
        settings.put("Auto_Increase", "next_value", QString::number(layout.free_from));
        settings.put("Auto_Increase", "given_out", layout.record(runs));
        settings.put("", "DeviceProducts", "VRQ49M8K71D9");
        settings.sync();
    }
    platform::SettingsStore settings(dir.path());
    platform::ScriptedDialogs dialogs;  // every question Cancelled
    vrq::Form f(settings, dialogs);
    vrq::form_load(f);
    f.timers.Timer12.set_enabled(false);
    f.c("txtDevice").set_text(QStringLiteral("VRQ49M8K71D9"));
    vrq::set_MCU_type(f);
    vrq::load_file_into_buffer(f, code.fileName(), f.buffers.code_file);
    platform::Control& box = f.c("cheAuto_Increase");
    platform::Control& next = f.c("texAuto_Increase", 2);
    // A number given out: the tick asks, and is cancelled.
    next.set_text(layout.given);
    dialogs.clear();
    times.question.push_back(ms_of([&] { box.set_value(1); }));
    if (dialogs.messages().size() != 1) std::printf("the tick asked no question\n");
    box.set_value(0);
    next.set_text(QString::number(layout.free_from));
    times.tick.push_back(ms_of([&] { box.set_value(1); }));
    times.press.push_back(ms_of([&] {
        vrq::auto_increase_before_job(f);
        const vrq::ChipSerialNumbers numbers(f);
        if (numbers.kept()) vrq::auto_increase_after_chip(f);
    }));
    // The board's numbers, from the next chip's on, asked about and
    // recorded, as its job does before the board hears them.
    dialogs.clear();
    times.board.push_back(ms_of([&] {
        const std::optional<vrq::BoardFields> fields = vrq::check_board_fields(f, board_chips);
        if (!fields || !vrq::record_board_serial_numbers(f, *fields, board_chips))
            std::printf("the board's numbers were refused\n");
    }));
    if (!dialogs.messages().isEmpty())
        std::printf("the board asked: %s\n", qPrintable(dialogs.messages().front()));
}

void report(const Layout& layout, const char* what, int runs, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-10s %-28s %6d runs: median %8.1f ms, slowest %8.1f ms\n", layout.name, what,
                runs, ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int large = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (argc > 2) board_chips = std::atoi(argv[2]);
    for (const Layout& layout : kLayouts) {
        for (const int runs : {5, large}) {
            Times times;
            for (int i = 0; i < 5; ++i) measure(layout, runs, times);
            report(layout, "tick", runs, times.tick);
            report(layout, "tick, asked and cancelled", runs, times.question);
            report(layout, "press (serial steps)", runs, times.press);
            const std::string board = "board of " + std::to_string(board_chips) + " chips";
            report(layout, board.c_str(), runs, times.board);
        }
    }
    return 0;
}
