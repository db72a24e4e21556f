#pragma once
// A loaded main window, a chip to report, and readers of what the report
// shows: the log's lines and the Test Option page's labels.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <map>
#include <ostream>

#include "chipdb/chipdb_form.h"
#include "report/chip_report.h"
#include "report/test_option_page.h"
#include "shell/form.h"
#include "support/form_fixture.h"

#include "support/qt_printers.h"

namespace vrq {

// How each line of a low-voltage reset starts.
inline const QString kLowVoltage = QStringLiteral("Low Voltage Reset, when MCU-VCC < ");

class ReportFixture : public ::testing::Test {
  protected:
    void SetUp() override { harness.create(); }

    Form& f() { return *harness.form; }

    // The model the user picked.
    void select(const QString& name) {
        ASSERT_TRUE(lookup_MCU_by_type(f(), name, f().chipdb.selected_model)) << name.toStdString();
    }
    // The model the chip's code named, as the handshake leaves it; an empty
    // name is a code the chip table lacks.
    void detect(const QString& name) {
        f().link.detected_model_name = name;
        if (!name.isEmpty()) {
            ASSERT_TRUE(lookup_MCU_by_type(f(), name, f().chipdb.detected_model))
                << name.toStdString();
        }
    }
    // The chip's option bytes: every byte `fill`, then the listed ones.
    void chip_bytes(int fill, const std::map<int, int>& bytes = {}) {
        f().options.chip_option_bytes.fill(fill);
        for (const auto& [index, value] : bytes) f().options.chip_option_bytes[index] = value;
    }

    // A new connection: empty log, page reset (as the connect step does).
    void new_connection() {
        f().c("textMsg").set_text(QString());
        reset_test_option_panel(f());
    }

    // Both calls of the handshake, with the letter's facts.
    void report(const QString& version, const QString& letter, int option_byte = 0,
                bool info_flags_valid = true) {
        ChipReportFacts chip{version, letter, info_flags_valid};
        report_chip_info(f(), chip, letter.isEmpty() ? 0 : letter.at(0).unicode(), option_byte,
                         double_speed, sync_flag);
        show_test_option_panel(f(), chip, 0x62, letter.isEmpty() ? 0 : letter.at(0).unicode(),
                               option_byte, false);
    }

    QString log() { return f().c("textMsg").text(); }
    // The log split at its CR LF breaks (the first entry is the text before
    // the first break).
    QStringList log_lines() { return log().split(QStringLiteral("\r\n")); }

    platform::Control& lab(int i) { return f().c("LabLock", i); }
    // Captions of the visible labels 2..13, in index order.
    QStringList shown_option_labels() {
        QStringList out;
        for (int i = 2; i <= 13; ++i) {
            if (lab(i).visible()) out << lab(i).caption();
        }
        return out;
    }

    testsupport::FormHarness harness;
    bool double_speed = false;
    bool sync_flag = true;
};

}  // namespace vrq
