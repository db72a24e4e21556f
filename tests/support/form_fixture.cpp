#include "support/form_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

#include "shell/lifecycle.h"

namespace testsupport {

void FormHarness::create(bool load) {
    form = std::make_unique<vrq::Form>(settings, dialogs);
    if (load) vrq::form_load(*form);
}

void press(vrq::Form& form, const QString& name, int index) {
    auto* button = qobject_cast<QAbstractButton*>(form.c(name, index).widget());
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
}

}  // namespace testsupport
