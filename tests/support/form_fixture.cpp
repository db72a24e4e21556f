#include "support/form_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <cstdio>

#include "shell/lifecycle.h"
#include "shell/model_selection.h"

namespace testsupport {

void FormHarness::create(bool load) {
    platform::Dialogs& boxes = real_boxes ? static_cast<platform::Dialogs&>(real_dialogs) : dialogs;
    form = std::make_unique<vrq::Form>(settings, boxes);
    real_dialogs.set_parent(&form->window);
    if (load) vrq::form_load(*form);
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
}

}  // namespace testsupport
