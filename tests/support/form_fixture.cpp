#include "support/form_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

#include "shell/lifecycle.h"

namespace testsupport {

void FormHarness::create(bool load) {
    platform::Dialogs& boxes = real_boxes ? static_cast<platform::Dialogs&>(real_dialogs) : dialogs;
    form = std::make_unique<vrq::Form>(settings, boxes);
    real_dialogs.set_parent(&form->window);
    if (load) vrq::form_load(*form);
}

void press(vrq::Form& form, const QString& name, int index) {
    auto* button = qobject_cast<QAbstractButton*>(form.c(name, index).widget());
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
}

}  // namespace testsupport
