// The Step 4 option panel as a user meets it: one model of each option table
// applied through the window, the rows and captions it shows, its starting
// choices, and a changed choice read into the option table.
#include <QComboBox>

#include "chipdb/chipdb_form.h"
#include "options/option_exchange.h"
#include "options/option_panel.h"
#include "options/option_reader.h"
#include "panel_fixture.h"
#include "report/chip_report.h"
#include "shell/ui_state.h"

namespace vrq {
namespace {

struct PanelCase {
    const char* model;
    int table;
    QList<int> rows;        // the option strips Picture2(i) that show
    QList<int> step4_tops;  // tops of the Step 4 strips from row 0
    int checked_row;        // a row whose caption and buttons are checked
    const char* label;
    QStringList buttons;  // "index:caption", "*" before the selected one
    bool prescaler, wake_up_count, rc_target, voltage_levels;
    // The user's change: click `control`(index), or, for a combo, choose
    // `list_index`; then the read must give `key` the value `value`.
    const char* control;
    int index;
    int list_index;
    const char* key;
    const char* value;
};

const QList<int> kRows0To5And8To10 = {0, 1, 2, 3, 4, 5, 8, 9, 10};
const QList<int> kRows0To5And8To12 = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12};

const PanelCase kCases[] = {
    {"VRQ16M843ST",
     0,
     {0},
     {650},
     0,
     "Double speed:",
     {"0:6T", "*1:12T"},
     false,
     false,
     false,
     false,
     "Option0",
     0,
     -1,
     "Double_speed_YES",
     "True"},
    {"VRQ16RJ843KT",
     1,
     {0},
     {850},
     0,
     "双倍速、加密位只能由编程器擦除、读、写。",
     {},
     false,
     false,
     false,
     false,
     nullptr,
     0,
     -1,
     nullptr,
     nullptr},
    {"VRQ67M84SM",
     2,
     kRows0To5And8To10,
     {290, 580, 870, 1160, 1450, 1740},
     1,
     "Oscillator Gain( <12MHz can select Low):",
     {"0:Low", "*1:High"},
     false,
     false,
     false,
     false,
     "Option1",
     0,
     -1,
     "Half_Gain_YES",
     "True"},
    {"VRQ49M8374KT",
     4,
     {0, 1, 2, 8, 9, 10, 11, 12},
     {500, 960, 1420},
     8,
     "Low Voltage Reset, when MCU-VCC",
     {"*0:< 3.7V", "1:< 3.3V"},
     true,
     false,
     false,
     false,
     "Option8",
     1,
     -1,
     "LowU_Reset_NO",
     "True"},
    {"VRQ49M8974KT",
     5,
     {0, 1, 2, 3, 4, 8, 9, 10, 11, 12},
     {350, 670, 990, 1310, 1630},
     8,
     "P1.2/RESET2:",
     {"0:<1.33V Voltage Reset", "*1:Used as P1.2/LVD"},
     true,
     false,
     false,
     false,
     "Option2",
     1,
     -1,
     "Half_Gain_YES",
     "True"},
    {"VRQ49M8K71D9",
     6,
     kRows0To5And8To12,
     {260, 540, 820, 1100, 1380, 1660},
     8,
     "P4.6/RESET2:",
     {"0:<1.33V Voltage Reset", "*1:Used as P4.6/LVD"},
     true,
     false,
     false,
     false,
     "Option8",
     0,
     -1,
     "LowU_Reset_YES",
     "True"},
    {"VRQ47N79LJ",
     7,
     {0, 1, 2, 3, 4, 5, 8, 10, 11, 12},
     {260, 540, 820, 1100, 1380, 1660},
     8,
     "Low Voltage Reset, when MCU-VCC",
     {"*0:< 3.8V", "1:< 3.3V"},
     true,
     false,
     false,
     false,
     "Option3",
     1,
     -1,
     "Half_Gain_YES",
     "True"},
    {"VRQ44N74",
     8,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
     {220, 440, 660, 880, 1100, 1320, 1540, 1760},
     1,
     "RESET/P3.6 is used as",
     {"0:P3.6,must use external clock", "*1:RESET"},
     true,
     true,
     false,
     false,
     "comWDT_Prescalar",
     1,
     1,
     "RC30K_Divder",
     "1"},
    {"VRQ44R71LJ",
     9,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
     {220, 440, 660, 880, 1100, 1320, 1540, 1760},
     8,
     "Low Voltage Reset, when MCU-VCC",
     {"*0:< 2.4V", "1:< 2.1V"},
     true,
     true,
     false,
     false,
     "Option5",
     0,
     -1,
     "Clear_EEPROM_00H",
     "True"},
    {"VRQ48N474",
     10,
     {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13},
     {350, 630, 910, 1190, 1470, 1750},
     1,
     "Downloading Clock",
     {"*0:24MHz", "1:12MHz"},
     true,
     false,
     true,
     true,
     "com_RC_frequency",
     4,
     3,
     "Low_Voltage_detector",
     "3"},
};

class EveryTable : public PanelTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(EveryTable, AppliedModelShowsItsRowsAndEveryChoiceReachesTheTable) {
    const PanelCase& k = GetParam();
    apply(QString::fromUtf8(k.model));
    ASSERT_EQ(option_table_for_series(f().chipdb.selected_model.series), k.table);

    EXPECT_EQ(c("FrameX", 3).caption(),
              "Step4: Active following options after Next-PowerUp/Cold Reset");
    EXPECT_EQ(visible_rows(), k.rows);
    EXPECT_EQ(row_tops(0, static_cast<int>(k.step4_tops.size()) - 1), k.step4_tops);
    EXPECT_EQ(c("LabOption", k.checked_row).caption(), QString::fromUtf8(k.label));
    EXPECT_TRUE(c("LabOption", k.checked_row).visible());
    EXPECT_EQ(buttons_of_row(k.checked_row), k.buttons);

    EXPECT_EQ(c("comWDT_Prescalar", 0).visible(), k.prescaler);
    EXPECT_EQ(c("Label20").visible(), k.prescaler);
    if (k.prescaler) {
        EXPECT_EQ(c("comWDT_Prescalar", 0).text(), "256");
    }
    EXPECT_EQ(c("comWDT_Prescalar", 1).visible(), k.wake_up_count);
    if (k.wake_up_count) {
        EXPECT_EQ(c("comWDT_Prescalar", 1).text(), "32768");
    }
    EXPECT_EQ(c("com_RC_frequency", 5).visible(), k.rc_target);
    EXPECT_EQ(c("com_RC_frequency", 4).visible(), k.voltage_levels);
    // The boxes that only the settings keep never show.
    for (int i = 0; i <= 3; ++i) EXPECT_FALSE(c("com_RC_frequency", i).visible()) << i;
    for (const char* hidden : {"Frame15", "Frame20", "Frame23"}) EXPECT_FALSE(c(hidden).visible());

    // The starting choices are what the panel reads before any change.
    read_option_controls(f());
    const int table = k.table;
    for (int r = 0; r < option_table_span(table); ++r) {
        const OptionRow& row = *option_row(f().options, table, r);
        if (row.bit_code.isEmpty() && !is_list_index_key(row.key)) {
            EXPECT_TRUE(row.current_value.isEmpty()) << row.key.toStdString();
        } else if (!row.bit_code.isEmpty()) {
            EXPECT_TRUE(row.current_value == "True" || row.current_value == "False")
                << row.key.toStdString() << " " << row.current_value.toStdString();
        }
    }

    if (!k.control) return;
    platform::Control& changed = c(k.control, k.index);
    if (k.list_index >= 0) {
        ASSERT_TRUE(changed.set_list_index(k.list_index));
    } else {
        ASSERT_TRUE(changed.visible() && changed.enabled());
        click(changed);
        ASSERT_NE(changed.value(), 0);
    }
    read_option_controls(f());
    EXPECT_EQ(current(k.key), k.value);
}

INSTANTIATE_TEST_SUITE_P(OptionPanel, EveryTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PanelCase>& info) {
                             return "table_" + std::to_string(info.param.table);
                         });

// Table 1 has no rows: nothing is read for it.
TEST_F(PanelTest, SeriesOneReadsNothing) {
    apply("VRQ16RJ843KT");
    read_option_controls(f());
    for (int r = 0; r < kOptionRowsPerTable; ++r) {
        EXPECT_TRUE(option_row(f().options, 1, r)->current_value.isEmpty()) << r;
    }
}

// Series 0 lays out table 0 with the English captions of table 2; the note
// on double speed shows below the row.
TEST_F(PanelTest, SeriesZeroTakesItsCaptionsFromTableTwo) {
    apply("VRQ16M843ST");
    EXPECT_EQ(c("Picture2", 0).left(), 400);
    EXPECT_EQ(c("Picture2", 0).width(), 4600);
    EXPECT_TRUE(c("LabOptionC", 0).visible());
    EXPECT_FALSE(c("LabOptionC", 1).visible());
    EXPECT_EQ(c("Frame16").top(), 1000);
    EXPECT_EQ(c("Frame16").border_style(), 0);
}

// Series 3 to 5: the code area decides the Step 4 rows and the starting
// clock; the two series rows named by their family get their voltage class
// from the whole name.
TEST_F(PanelTest, SeriesThreeToFiveFollowTheCodeAreaAndTheNamedSeriesRows) {
    apply("49M82ll Series");  // 28 KB, named, 5 V family
    EXPECT_EQ(row_tops(0, 4), (QList<int>{350, 670, 990, 1310, 1630}));
    EXPECT_EQ(buttons_of_row(0), (QStringList{"0:On-Chip R/C clock", "*1:External Crystal/Clock"}));
    EXPECT_EQ(buttons_of_row(8), (QStringList{"*0:< 3.7V", "1:< 3.3V"}));

    apply("49RJ82ll Series");
    EXPECT_EQ(buttons_of_row(8), (QStringList{"*0:< 2.4V", "1:< 2.0V"}));

    apply("VRQ49RJ8374KT");  // 1 KB, low voltage
    EXPECT_EQ(row_tops(0, 2), (QList<int>{500, 960, 1420}));
    EXPECT_FALSE(c("Picture2", 3).visible());
    EXPECT_EQ(buttons_of_row(0), (QStringList{"*0:On-Chip R/C clock", "1:External Crystal/Clock"}));
    EXPECT_EQ(row_of("LowU_Reset_YES").summary, "Low Voltage Reset, when MCU-VCC < 2.4V");
    EXPECT_EQ(row_of("LowU_Reset_NO").summary, "Low Voltage Reset, when MCU-VCC < 2.0V");
}

// The options page: row 9 sits 130 twips higher; series 8 and 17 do not use
// it at all, series 9 and 10 leave row 13 hidden, 15 and 16 use rows 8..13.
TEST_F(PanelTest, OptionsPageRowsPerSeries) {
    apply("VRQ44N74");
    EXPECT_EQ(row_tops(8, 12), (QList<int>{450, 720, 1250, 1650, 2050}));
    EXPECT_FALSE(c("Picture2", 13).visible());
    EXPECT_EQ(c("comWDT_Prescalar", 1).top(), c("Picture2", 6).top() + 50);

    apply("VRQ48N474");
    EXPECT_EQ(row_tops(8, 13), (QList<int>{380, 760, 1140, 1520, 1900, 2280}));
    EXPECT_EQ(c("com_RC_frequency", 5).top(), c("Picture2", 0).top() - 50);
    EXPECT_EQ(c("com_RC_frequency", 4).top(), c("Picture2", 10).top() - 80);
    EXPECT_FALSE(c("Picture2", 6).visible());

    apply("VRQ48N79KT");  // series 17
    EXPECT_FALSE(c("Picture2", 9).visible());
    EXPECT_TRUE(c("com_RC_frequency", 5).visible());
    EXPECT_FALSE(c("com_RC_frequency", 4).visible());
    for (int i : {8, 10, 11, 12}) EXPECT_EQ(c("Picture2", i).width(), c("Frame12").width() - 300);
}

// The threshold captions follow the model, both ways, within one series.
TEST_F(PanelTest, ThresholdTextsFollowTheModelBothWays) {
    const struct {
        const char* model;
        QStringList buttons;
        const char* lower_summary;
    } steps[] = {
        {"VRQ44N74", {"*0:< 4.1V", "1:< 3.5V"}, "Low Voltage Reset, when MCU-VCC < 3.5V"},
        {"VRQ44R74", {"*0:< 2.4V", "1:< 2.1V"}, "Low Voltage Reset, when MCU-VCC < 2.1V"},
        {"VRQ44N74", {"*0:< 4.1V", "1:< 3.5V"}, "Low Voltage Reset, when MCU-VCC < 3.5V"},
        {"VRQ44N71LJ", {"*0:< 4.1V", "1:< 3.7V"}, "Low Voltage Reset, when MCU-VCC < 3.7V"},
        {"VRQ47R79LJ", {"*0:< 2.4V", "1:< 2.0V"}, "Low Voltage Reset, when MCU-VCC < 2.0V"},
        // Series 17 shares table 7 with series 8 but has thresholds of its own.
        {"VRQ48N79KT", {"*0:< 4.3V", "1:< 3.8V"}, "Low Voltage Reset, when MCU-VCC < 3.8V"},
        {"VRQ48R79KT", {"*0:< 2.5V", "1:< 2.2V"}, "Low Voltage Reset, when MCU-VCC < 2.2V"},
        {"VRQ47N79LJ", {"*0:< 3.8V", "1:< 3.3V"}, "Low Voltage Reset, when MCU-VCC < 3.3V"},
        {"VRQ49RJ8974KT",
         {"0:<1.31V Voltage Reset", "*1:Used as P1.2/LVD"},
         "P1.2/RESET2 pin voltage <1.31V Reset"},
        {"VRQ49M8K71D9",
         {"0:<1.33V Voltage Reset", "*1:Used as P4.6/LVD"},
         "P4.6/RESET2 pin voltage <1.33V Reset"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.model);
        apply(step.model);
        EXPECT_EQ(buttons_of_row(8), step.buttons);
        const bool vcc = QString::fromLatin1(step.lower_summary).startsWith("Low");
        EXPECT_EQ(row_of(vcc ? "LowU_Reset_NO" : "LowU_Reset_YES").summary, step.lower_summary);
    }
}

// Series 8 and 17 share option table 7, but each words the low-voltage
// choice by its own thresholds: rows 31 to 34 carry the captions of
// Option8(0) and (1) and the texts that report either choice.
TEST_F(PanelTest, TableSevenThresholdsFollowTheSeriesAndTheVoltageClass) {
    const struct {
        const char* model;
        int series;
        const char* higher;
        const char* lower;
    } cases[] = {
        {"VRQ47N79LJ", 8, "3.8V", "3.3V"},
        {"VRQ47R79LJ", 8, "2.4V", "2.0V"},
        {"VRQ48N72KT", 17, "4.3V", "3.8V"},
        {"VRQ48R79KT", 17, "2.5V", "2.2V"},
    };
    const QString vcc = QStringLiteral("Low Voltage Reset, when MCU-VCC < ");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.model);
        apply(k.model);
        ASSERT_EQ(f().chipdb.selected_model.series, k.series);
        EXPECT_EQ(c("Option8", 0).caption(), QString("< ") + k.higher);
        EXPECT_EQ(c("Option8", 1).caption(), QString("< ") + k.lower);
        const QStringList summaries = {
            option_row(f().options, 7, 31)->summary, option_row(f().options, 7, 32)->summary,
            option_row(f().options, 7, 33)->summary, option_row(f().options, 7, 34)->summary};
        EXPECT_EQ(summaries,
                  (QStringList{vcc + k.higher, vcc + k.higher, vcc + k.lower, vcc + k.lower}));
    }
}

// On series 17 the button a user picks by its caption sets the bit that the
// chip report (firmware letter J) names by the same threshold.
TEST_F(PanelTest, SeriesSeventeenCaptionAndChipReportNameTheSameThreshold) {
    const QString model = QStringLiteral("VRQ48N72KT");
    apply(model);
    f().link.detected_model_name = model;
    ASSERT_TRUE(lookup_MCU_by_type(f(), model, f().chipdb.detected_model));
    for (const int button : {0, 1}) {
        SCOPED_TRACE(button);
        click(c("Option8", button));
        ASSERT_NE(c("Option8", button).value(), 0);
        const QString caption = c("Option8", button).caption();
        ASSERT_TRUE(encode_options(f()));
        for (int n = 0; n < 17; ++n) {
            f().options.chip_option_bytes[static_cast<std::size_t>(n)] =
                f().options.option_byte_table[static_cast<std::size_t>(n)].value;
        }
        c("textMsg").set_text(QString());
        bool double_speed = false;
        bool sync_flag = true;
        report_chip_info(f(), ChipReportFacts{"5.8", "J", true}, 'J', 0, double_speed, sync_flag);
        const QStringList lines =
            c("textMsg").text().split(QStringLiteral("\r\n")).filter("Low Voltage Reset");
        EXPECT_EQ(lines, QStringList{"Low Voltage Reset, when MCU-VCC " + caption});
    }
    EXPECT_EQ(c("Option8", 0).caption(), "< 4.3V");
}

// Laying the same model out again gives the same panel, even after the user
// changed choices: the layout puts every control back to its starting value.
TEST_F(PanelTest, LayingOutAgainGivesTheSamePanel) {
    for (const char* model : {"VRQ48N474", "VRQ44N74", "VRQ67M84SM", "VRQ49M8974KT"}) {
        SCOPED_TRACE(model);
        apply(model);
        auto snapshot = [&] {
            QStringList out;
            for (const auto& control : f().controls.all()) {
                QString value;
                control->get_property("Value", value);
                out << QStringLiteral("%1 v%2 e%3 %4,%5,%6 [%7] %8 #%9")
                           .arg(control->full_name())
                           .arg(control->visible())
                           .arg(control->enabled())
                           .arg(control->left())
                           .arg(control->top())
                           .arg(control->width())
                           .arg(control->caption())
                           .arg(value)
                           .arg(control->list_index());
            }
            return out;
        };
        const QStringList first = snapshot();
        // The user's changes: the other choice of row 1, the prescaler where
        // the panel shows it, and the RC step box that series 15/16 reset.
        click(c("Option1", c("Option1", 0).value() != 0 ? 1 : 0));
        if (c("comWDT_Prescalar", 0).visible()) c("comWDT_Prescalar", 0).set_list_index(2);
        if (f().shell.series_15_or_16) c("com_RC_frequency", 2).set_list_index(5);
        ASSERT_FALSE(snapshot() == first) << "the changes must show";
        layout_option_panel(f());
        const QStringList second = snapshot();
        for (int i = 0; i < first.size(); ++i) {
            EXPECT_EQ(second.at(i).toStdString(), first.at(i).toStdString());
        }
    }
}

// Series 15 and 16: the layout refills the detector levels by the model's
// voltage class and puts the hidden RC setting boxes back in line.
TEST_F(PanelTest, SeriesFifteenAndSixteenRefillTheDetectorLevels) {
    auto levels = [&] {
        QStringList out;
        platform::Control& box = c("com_RC_frequency", 4);
        for (int i = 0; i < box.list_count(); ++i) out << box.list_item(i);
        return out;
    };
    c("com_RC_frequency", 1).set_list_index(3);  // 33.0 MHz centre
    apply("VRQ48N474");
    EXPECT_EQ(levels(), (QStringList{"4.05", "3.82", "3.61", "3.43", "3.28", "3.14"}));
    EXPECT_EQ(c("com_RC_frequency", 4).list_index(), 0);
    EXPECT_EQ(c("com_RC_frequency", 2).list_index(), 0);
    EXPECT_EQ(c("com_RC_frequency", 3).list_index(), 4);
    EXPECT_EQ(c("cobBaudMin").text(), "4800");

    apply("VRQ48R974K");
    EXPECT_EQ(levels(), (QStringList{"2.61", "2.42", "2.26", "2.12", "2.00", "1.89"}));
    EXPECT_EQ(c("com_RC_frequency", 4).text(), "2.61");
    read_option_controls(f());
    EXPECT_EQ(current("Low_Voltage_detector"), "0");

    apply("VRQ49M8974KT");
    EXPECT_EQ(c("cobBaudMin").text(), "2400");
}

// A model whose options are fixed shows greyed lines instead of buttons and
// leaves the option controls' enabling alone.
TEST_F(PanelTest, FixedOptionModelsShowTheirLines) {
    apply("VRQ47N79LJ");
    c("Option3", 0).set_enabled(false);
    pick("YXO47N42L");
    EXPECT_EQ(c("FrameX", 3).caption(), "Step4: Options");
    EXPECT_EQ(visible_rows(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(row_tops(0, 7), (QList<int>{250, 470, 690, 910, 1130, 1350, 1570, 1790}));
    EXPECT_EQ(c("LabOption", 6).caption(), "Low Voltage Reset, when MCU-VCC < 3.8V");
    EXPECT_EQ(c("LabOption", 7).caption(), "Next Cold Start WatchDog did not start.");
    for (int i = 0; i <= 7; ++i) {
        EXPECT_FALSE(c("LabOption", i).enabled()) << i;
        EXPECT_TRUE(buttons_of_row(i).isEmpty()) << i;
    }
    EXPECT_FALSE(c("Option3", 0).enabled()) << "no enabling pass for fixed options";
    EXPECT_EQ(c("Frame16").top(), 1500);

    // Series 17 keeps its RC target box; series 5 shows five lines only.
    apply("YXO48N42KT");
    EXPECT_TRUE(c("com_RC_frequency", 5).visible());
    EXPECT_EQ(c("LabOption", 6).caption(), "Low Voltage Reset, when MCU-VCC < 4.3V");
    apply("VRQ49RJ8307");
    EXPECT_EQ(visible_rows(), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(c("LabOption", 3).caption(), "Low Voltage Reset, when MCU-VCC < 2.4V");

    // Back to a settable model: its rows are enabled again.
    pick("VRQ47N79LJ");
    EXPECT_TRUE(c("LabOption", 0).enabled());
    EXPECT_EQ(buttons_of_row(0).size(), 2);
}

QString current_in(const OptionsState& options, int table, const char* key) {
    return option_row(options, table, find_option_row(options, table, key))->current_value;
}

// Series 18 has no option table: its panel is empty and no other series'
// table is read, cleared or laid out for it.
TEST_F(PanelTest, SeriesEighteenHasAnEmptyPanelAndTouchesNoTable) {
    apply("VRQ49M8K71D9");
    read_option_controls(f());
    OptionsState before = f().options;
    apply_by_name("VRQ40N771");
    EXPECT_TRUE(visible_rows().isEmpty());
    EXPECT_FALSE(c("comWDT_Prescalar", 0).visible());
    read_option_controls(f());
    set_ui_state(f(), 0);
    // Table 6 still holds what was read for series 7: nothing was cleared.
    for (int t = 0; t < kOptionTableCount; ++t) {
        for (int r = 0; r < kOptionRowsPerTable; ++r) {
            ASSERT_EQ(*option_row(f().options, t, r), *option_row(before, t, r)) << t << " " << r;
        }
    }
    EXPECT_EQ(current_in(before, 6, "Interior_Oscillate"), "False");
}

// The whole table is applied for series 2 and 11 to 13, so the last choice
// (the ALE pin, on a strip that does not show) starts at its default
// whatever the model before left on those buttons.
TEST_F(PanelTest, SeriesTwoStartsEveryChoiceAtItsDefault) {
    apply("VRQ49M8974KT");
    click(c("Option11", 0));  // watchdog at power-up: YES
    pick("VRQ67M84SM");
    read_option_controls(f());
    EXPECT_EQ(current("P4_5_As_ALE_NO"), "False");
    EXPECT_EQ(current("P4_5_As_ALE_YES"), "True");
}

}  // namespace
}  // namespace vrq
