// The record of the serial numbers given out, small and large: the code
// field's tick, a question about a number given out, and the serial-number
// steps of one chip's press (before the job, the chip's numbers reserved,
// the advance), with a record of a few runs and of 100 000 runs in both of
// its copies. Reports the median and the slowest of several runs each.
//
//   bench_serial_record [runs of the large record]

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "buffers/buffers_form.h"
#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "platform/system.h"
#include "shell/form.h"
#include "shell/lifecycle.h"
#include "shell/model_selection.h"

namespace {

struct Times {
    std::vector<double> tick, question, press;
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

// The record's text: `runs` runs of two numbers, each 10 apart, below
// 9 000 000.
QString record_text(int runs) {
    QString text = QStringLiteral("decimal");
    for (int i = 0; i < runs; ++i) {
        const int first = 100 + i * 10;
        text += QStringLiteral(" %1-%2").arg(first).arg(first + 1);
    }
    return text;
}

void measure(int runs, int repeats, Times& times) {
    QTemporaryDir dir;
    QFile code(dir.filePath("code.hex"));
    code.open(QIODevice::WriteOnly);
    code.write(code_hex());
    code.close();
    {
        platform::SettingsStore settings(dir.path());
        settings.put("Auto_Increase", "address", "0FFF");
        settings.put("Auto_Increase", "Length", "4");
        settings.put("Auto_Increase", "Increase", "1");
        settings.put("Auto_Increase", "numeral_system", "1");
        settings.put("Auto_Increase", "next_value", "9000000");
        settings.put("Auto_Increase", "given_out", record_text(runs));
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
    for (int i = 0; i < repeats; ++i) {
        // A number given out: the tick asks, and is cancelled.
        next.set_text(QStringLiteral("00000100"));
        dialogs.clear();
        times.question.push_back(ms_of([&] { box.set_value(1); }));
        if (dialogs.messages().size() != 1) std::printf("the tick asked no question\n");
        box.set_value(0);
        next.set_text(QString::number(9000000 + 10 * i));
        times.tick.push_back(ms_of([&] { box.set_value(1); }));
        times.press.push_back(ms_of([&] {
            vrq::auto_increase_before_job(f);
            const vrq::ChipSerialNumbers numbers(f);
            if (numbers.kept()) vrq::auto_increase_after_chip(f);
        }));
        box.set_value(0);
    }
}

void report(const char* what, int runs, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s %6d runs: median %8.1f ms, slowest %8.1f ms\n", what, runs,
                ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int large = argc > 1 ? std::atoi(argv[1]) : 100000;
    for (const int runs : {5, large}) {
        Times times;
        measure(runs, 5, times);
        report("tick", runs, times.tick);
        report("tick, asked and cancelled", runs, times.question);
        report("press (serial steps)", runs, times.press);
    }
    return 0;
}
