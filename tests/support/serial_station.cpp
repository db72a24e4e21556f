// A copy of the program in a process of its own that numbers chips as a
// test tells it, line by line on its standard input: the randomised check
// of several copies on one settings file (serial_numbers_stations_test.cpp)
// starts, drives, restarts and kills such copies.
#include "support/serial_station.h"

#include <QAbstractButton>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <string>

#include "buffers/buffers_form.h"
#include "platform/dialogs.h"
#include "platform/process_lock.h"
#include "platform/settings_store.h"
#include "shell/form.h"
#include "shell/lifecycle.h"
#include "shell/model_selection.h"

namespace testsupport {

namespace {

void reply(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void click(vrq::Form& f, const QString& name, int index = -1) {
    if (auto* button = qobject_cast<QAbstractButton*>(f.c(name, index).widget())) button->click();
}

// The code field's number as the buffer holds it for the chip: two bytes of
// packed BCD ending at 0FFFh.
int number_for_the_chip(vrq::Form& f) {
    const auto& data = f.buffers.code_file.data;
    return (data[0xFFE] >> 4) * 1000 + (data[0xFFE] & 15) * 100 + (data[0xFFF] >> 4) * 10 +
           (data[0xFFF] & 15);
}

// One chip of ISP Programming, without the boot loader: the serial numbers'
// steps around it as the press takes them. `end` is "ok" (programmed),
// "fail" (not), or "hold": the chip has heard its number and the copy waits
// for the test's "ok" or "fail", or to be killed.
QString chip(vrq::Form& f, const std::string& end) {
    if (!vrq::auto_increase_before_job(f)) return QStringLiteral("refused");
    // The field off: the chip gets the image's own bytes.
    if (!f.buffers.code_auto_increase.valid) return QStringLiteral("unnumbered");
    const vrq::ChipSerialNumbers numbers(f);
    if (!numbers.kept()) return QStringLiteral("refused");
    const int heard = number_for_the_chip(f);
    std::string outcome = end;
    if (end == "hold") {
        reply(QStringLiteral("heard %1").arg(heard));
        std::getline(std::cin, outcome);
    }
    if (outcome != "ok") return QStringLiteral("failed %1").arg(heard);
    vrq::auto_increase_after_chip(f);
    return QStringLiteral("programmed %1").arg(heard);
}

}  // namespace

int run_serial_station(int argc, char** argv) {
    if (argc < 4) return 2;
    platform::SettingsStore settings(QString::fromLocal8Bit(argv[2]));
    platform::ScriptedDialogs dialogs;  // every question Cancelled: no number given again
    vrq::Form f(settings, dialogs);
    vrq::form_load(f);
    f.timers.Timer12.set_enabled(false);
    f.c("txtDevice").set_text(QStringLiteral("VRQ49M8K71D9"));
    vrq::set_MCU_type(f);
    vrq::load_file_into_buffer(f, QString::fromLocal8Bit(argv[3]), f.buffers.code_file);
    reply(QStringLiteral("ready"));
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '));
        const QString& command = words.value(0);
        dialogs.clear();
        QString outcome = QStringLiteral("done");
        if (command == "tick" || command == "untick") {
            f.c("cheAuto_Increase").set_value(command == "tick" ? 1 : 0);
        } else if (command == "set") {
            // Next Value and Inc. typed anew, the field ticked.
            f.c("cheAuto_Increase").set_value(0);
            f.c("texAuto_Increase", 0).set_text(QStringLiteral("0FFF"));
            f.c("texAuto_Increase", 1).set_text(QStringLiteral("2"));
            if (words.value(1) != QStringLiteral("-"))
                f.c("texAuto_Increase", 2).set_text(words.value(1));
            f.c("texAuto_Increase", 3).set_text(words.value(2));
            f.c("optAuto_Increase", vrq::AutoIncrease::Decimal).set_value(-1);
            f.c("cheAuto_Increase").set_value(1);
        } else if (command == "chip") {
            outcome = chip(f, words.value(1).toStdString());
        } else if (command == "save" || command == "open") {
            dialogs.choose_file(words.value(1));
            click(f,
                  command == "save" ? QStringLiteral("comSaveBatchFile")
                                    : QStringLiteral("comOpenBatchFile"),
                  command == "save" ? -1 : 0);
            // Modify at once: the station edits its fields again.
            if (command == "open") click(f, QStringLiteral("comUnlockOptions"));
        } else if (command == "quit") {
            break;
        }
        const QStringList shown = dialogs.messages();
        const bool held = f.serial_numbers_lock.held_under_its_name();
        reply(outcome + QStringLiteral(" | ") + QString::number(shown.size()) +
              (held ? QStringLiteral(" | held") : QStringLiteral(" | free")));
    }
    return 0;
}

}  // namespace testsupport
