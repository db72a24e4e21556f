#include "support/form_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>
#include <cstdio>

#include "shell/lifecycle.h"
#include "shell/model_selection.h"
#include "sim/pty_pair.h"
#include "support/event_pump.h"
#include "support/qt_printers.h"
#include "support/serial_number_texts.h"

namespace testsupport {

void FormHarness::create(bool load) {
    platform::Dialogs& boxes = real_boxes ? static_cast<platform::Dialogs&>(real_dialogs) : dialogs;
    form = std::make_unique<vrq::Form>(settings, boxes);
    // The watcher's looks, and the looks at where a file dialog starts, end
    // in microseconds, but a busy machine may keep their threads from
    // running for a while: a tick of the tests waits for its look, so it
    // does what it does at once, not at the next tick, and a dialog starts
    // where it is asked to, not at home. The tests of a file system that
    // does not answer set the program's own waits back.
    form->download.watcher.answer_wait_ms = kPeerWaitMs;
    form->dialog_start.answer_wait_ms = kPeerWaitMs;
    real_dialogs.set_parent(&form->window);
    if (load) vrq::form_load(*form);
}

void show_painted(vrq::Form& form) {
    form.window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form.window, kPeerWaitMs));
    form.window.repaint();
}

int run_other_copy(int argc, char** argv) {
    if (argc < 4) return 2;
    // No harness: a killed copy leaves no temporary folder behind.
    platform::SettingsStore settings(QString::fromLocal8Bit(argv[2]));
    platform::ScriptedDialogs dialogs;
    vrq::Form f(settings, dialogs);
    vrq::form_load(f);
    f.c("txtDevice").set_text(QString::fromLocal8Bit(argv[3]));
    vrq::set_MCU_type(f);
    f.c("cheAuto_Increase").set_value(1);
    std::printf("ticked %s\n", qPrintable(dialogs.messages().join("|")));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

void press(vrq::Form& form, const QString& name, int index) {
    auto* button = qobject_cast<QAbstractButton*>(form.c(name, index).widget());
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
    sim::PtyPair::hand_over_written();
}

void set_next_value_anew(vrq::Form& form, platform::ScriptedDialogs& dialogs, bool eeprom,
                         const QString& next) {
    const char* texts = serial_field_texts(eeprom);
    form.c(serial_field_box(eeprom)).set_value(0);
    form.c(texts, 2).set_text("");
    form.c(texts, 2).set_text(next);
    dialogs.clear();
    form.c(serial_field_box(eeprom)).set_value(1);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("|").toStdString();
}

const char* serial_field_box(bool eeprom) {
    return eeprom ? "cheData_Auto_Increase" : "cheAuto_Increase";
}

const char* serial_field_texts(bool eeprom) {
    return eeprom ? "texData_Auto_Increase" : "texAuto_Increase";
}

void tick_serial_field(vrq::Form& form, bool eeprom, const QString& address, const QString& bytes,
                       const QString& next, const QString& inc, int format) {
    const char* texts = serial_field_texts(eeprom);
    form.c(serial_field_box(eeprom)).set_value(0);
    form.c(texts, 0).set_text(address);
    form.c(texts, 1).set_text(bytes);
    form.c(texts, 2).set_text(next);
    form.c(texts, 3).set_text(inc);
    form.c(eeprom ? "optData_Auto_Increase" : "optAuto_Increase", format).set_value(-1);
    form.c(serial_field_box(eeprom)).set_value(1);
}

void expect_serial_refusal(vrq::Form& form, platform::ScriptedDialogs& dialogs,
                           const std::function<void()>& start, const QStringList& refusal) {
    dialogs.clear();
    form.c("textMsg").set_text("");
    start();
    EXPECT_EQ(dialogs.messages(), refusal);
    const QString log = form.c("textMsg").text();
    EXPECT_TRUE(log.split("\r\n").contains(kCodeSerialNotWritten)) << log.toStdString();
}

}  // namespace testsupport
