#pragma once
// A started window on which a test applies models as a user does and looks
// at the option panel.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QString>
#include <QStringList>

#include "options/option_tables.h"
#include "platform/control.h"
#include "shell/device_tree.h"
#include "shell/form.h"
#include "shell/model_selection.h"
#include "support/form_fixture.h"

namespace vrq {

class PanelTest : public ::testing::Test {
  protected:
    void SetUp() override { h.create(); }

    Form& f() { return *h.form; }
    platform::Control& c(const char* name, int index = -1) {
        return f().c(QString::fromLatin1(name), index);
    }

    // Picks a model in the device tree and clicks it, as the user does.
    void pick(const QString& model) {
        ASSERT_TRUE(select_tree_node(f(), model)) << model.toStdString() << " is not in the tree";
        ASSERT_TRUE(TreeViewDevice_click(f())) << model.toStdString();
        ASSERT_EQ(f().chipdb.selected_model.MCU_type, model);
    }
    // Applies a model the tree does not list, as a project load does: the
    // name goes into the model box and the model is applied.
    void apply_by_name(const QString& model) {
        c("txtDevice").set_text(model);
        ASSERT_EQ(set_MCU_type(f()), model);
    }
    void apply(const QString& model) {
        if (select_tree_node(f(), model)) {
            pick(model);
        } else {
            apply_by_name(model);
        }
    }

    // A user's click on an option button: only an enabled button takes it.
    void click(platform::Control& button) {
        auto* widget = qobject_cast<QAbstractButton*>(button.widget());
        ASSERT_NE(widget, nullptr) << button.full_name().toStdString();
        widget->click();
    }

    // The options table row of the applied series with `key`.
    const OptionRow& row_of(const QString& key) {
        const int table = option_table_for_series(f().chipdb.selected_model.series);
        const int r = find_option_row(f().options, table, key);
        EXPECT_GE(r, 0) << key.toStdString();
        static const OptionRow kNone;
        return r < 0 ? kNone : *option_row(f().options, table, r);
    }
    QString current(const QString& key) { return row_of(key).current_value; }

    // The indexes of the option rows Picture2(0..13) that are visible.
    QList<int> visible_rows() {
        QList<int> out;
        for (int i = 0; i <= 13; ++i) {
            if (c("Picture2", i).visible()) out << i;
        }
        return out;
    }
    QList<int> row_tops(int first, int last) {
        QList<int> out;
        for (int i = first; i <= last; ++i) out << c("Picture2", i).top();
        return out;
    }
    // The visible buttons of option row i, as "index:caption", "*" marking
    // the selected one.
    QStringList buttons_of_row(int i) {
        QStringList out;
        const QString name = QStringLiteral("Option%1").arg(i);
        for (int b = 0; b <= 2; ++b) {
            platform::Control* button = f().controls.find(name, b);
            if (!button || !button->visible()) continue;
            out << QStringLiteral("%1%2:%3")
                       .arg(button->value() ? "*" : "")
                       .arg(b)
                       .arg(button->caption());
        }
        return out;
    }

    testsupport::FormHarness h;
};

}  // namespace vrq
