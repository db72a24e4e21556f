// The chip database as the window uses it: the table and records in the
// form, and the message for a model name the table does not hold.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "chipdb/chip_lookup.h"
#include "chipdb/chipdb_form.h"
#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "shell/form.h"

namespace vrq {
namespace {

// Members are built in declaration order, which the constructor depends on. The temporary
// directory exists before the settings store that lives in it, and settings and dialogs exist
// before the form that takes them. The table is loaded into the form's own chip database before
// any test runs.
class ChipDbForm : public ::testing::Test {
  protected:
    ChipDbForm() : settings(dir.path()), form(settings, dialogs) { load_chip_table(form); }

    // The text box named "txtDevice"; the not-found message quotes its text rather than the name
    // that was searched.
    platform::Control& model_box() { return form.c(QStringLiteral("txtDevice")); }

    QTemporaryDir dir;
    platform::SettingsStore settings;
    platform::ScriptedDialogs dialogs;
    Form form;
};

// After start-up the form's table holds the loaded rows, and the block size is 128.
TEST_F(ChipDbForm, StartUpFillsTheFormsTable) {
    EXPECT_EQ(form.chipdb.chip_table.cell(7, 0, ChipTable::MCU_type),
              QStringLiteral("VRQ49M8K71D9"));
    EXPECT_EQ(form.chipdb.chip_block_size, 128);
}

// The block size follows whichever record was looked up last. It becomes 512 after the series-13
// selected model, then returns to 128 when the series-0 detected model is looked up. The selected
// record keeps series 13 throughout.
TEST_F(ChipDbForm, AFoundModelFillsTheRecordAndTheBlockSizeWithoutAMessage) {
    ASSERT_TRUE(lookup_MCU_by_type(form, QStringLiteral("VRQ67M84KT"), form.chipdb.selected_model));
    EXPECT_EQ(form.chipdb.selected_model.MCU_code, QStringLiteral("F161"));
    EXPECT_EQ(form.chipdb.chip_block_size, 512);
    EXPECT_TRUE(is_series_11_to_13(form));
    EXPECT_TRUE(dialogs.shown().empty());

    // The detected model is a record of its own.
    ASSERT_TRUE(
        lookup_MCU_by_type(form, QStringLiteral("VRQ16M843ST"), form.chipdb.detected_model));
    EXPECT_EQ(form.chipdb.detected_model.series, 0);
    EXPECT_EQ(form.chipdb.selected_model.series, 13);
    EXPECT_EQ(form.chipdb.chip_block_size, 128);
}

// Starts from a known series-9 selection with block size 512. The message copies the box text,
// trailing space included, while the searched name has none. A failed lookup, with or without a
// message, leaves the record and the block size as they were.
TEST_F(ChipDbForm, AnUnknownNameShowsTheModelBoxTextAndChangesNothing) {
    ASSERT_TRUE(lookup_MCU_by_type(form, QStringLiteral("VRQ44N79"), form.chipdb.selected_model));
    model_box().set_text(QStringLiteral("VRQ44N79X "));
    // An empty name ends the lookup without a word: it names no model.
    const struct {
        QString name;
        QStringList messages;
    } cases[] = {
        {QStringLiteral("VRQ44N79X"), {QStringLiteral("Can not find the MCU type: VRQ44N79X ")}},
        {QString(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        dialogs.clear();
        EXPECT_FALSE(lookup_MCU_by_type(form, c.name, form.chipdb.selected_model));
        EXPECT_EQ(dialogs.messages(), c.messages);
        // Every message shown offers only an OK button.
        for (const auto& shown : dialogs.shown()) EXPECT_EQ(shown.buttons, platform::Buttons::Ok);
        EXPECT_EQ(form.chipdb.selected_model.MCU_type, QStringLiteral("VRQ44N79"));
        EXPECT_EQ(form.chipdb.selected_model.series, 9);
        EXPECT_EQ(form.chipdb.chip_block_size, 512);
    }
}

// The name is found in series 19, which is otherwise empty, but its AP_end cannot be converted.
// The lookup then returns false without any message and leaves the record untouched.
TEST_F(ChipDbForm, ARowThatDoesNotConvertIsNoUnknownModel) {
    form.chipdb.chip_table.set_cell(19, 0, ChipTable::MCU_type, QStringLiteral("BROKEN"));
    form.chipdb.chip_table.set_cell(19, 0, ChipTable::AP_end, QStringLiteral("99999999999"));
    form.chipdb.selected_model.MCU_type = QStringLiteral("before");
    EXPECT_FALSE(lookup_MCU_by_type(form, QStringLiteral("BROKEN"), form.chipdb.selected_model));
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(form.chipdb.selected_model.MCU_type, QStringLiteral("before"));
}

// The form overload reads selected_model.series, so changing that field alone changes the answer.
TEST_F(ChipDbForm, SeriesGroupFollowsTheSelectedModel) {
    for (int series : {0, 2, 10, 11, 12, 13, 14, 17}) {
        form.chipdb.selected_model.series = static_cast<std::int16_t>(series);
        EXPECT_EQ(is_series_11_to_13(form), series >= 11 && series <= 13) << series;
    }
}

}  // namespace
}  // namespace vrq
