#pragma once
// The real window, headless, with its programming port on a pseudo-terminal
// whose other end is the simulated boot loader.

#include <gtest/gtest.h>

#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "download/stop.h"
#include "link/handshake.h"
#include "link/port_control.h"
#include "platform/system.h"
#include "shell/form.h"
#include "shell/model_selection.h"
#include "shell/ui_state.h"
#include "sim/boot_loader_sim.h"
#include "support/form_fixture.h"
#include "support/qt_printers.h"

namespace vrq {

class FormLink : public ::testing::Test {
  protected:
    static constexpr int kComm = 5;

    void SetUp() override {
        ASSERT_TRUE(chip_.ok());
        chip_.install(h_.settings, kComm);
        h_.create(true);
        f().c("combCommPort").set_list_index(kComm - 1);
        f().c("textMsg").set_text("");
        platform::reset_beep_count();
    }

    void TearDown() override {
        f().port.close();
        f().timers.Timer9.set_enabled(false);
        f().timers.Timer1.set_enabled(false);
    }

    Form& f() { return *h_.form; }
    sim::BootLoaderSim& chip() { return chip_; }

    // Applies a model as the model picker does.
    void select(const QString& model) {
        f().c("txtDevice").set_text(model);
        ASSERT_EQ(set_MCU_type(f()), model);
    }

    void rates(const QString& lowest, const QString& highest) {
        set_combo(f().c("cobBaudMin"), lowest);
        set_combo(f().c("cobBaudMax"), highest);
    }

    // A series-16 chip whose job trims its internal RC, at the 12 MHz
    // download clock, between 4800 and 115200 Bd.
    void series16_chip_trimmed_at_12MHz() {
        select("VRQ48N974K");
        rates("4800", "115200");
        f().c("Option1", 1).set_value(-1);
        auto& p = chip().profile();
        p.model_code = {0xF3, 0x81};
        p.letter = 'R';
        p.sum16 = true;
        p.ack80_first = true;
        p.four_counts = true;
        f().options.RC_adjust_mode = true;
    }

    // The connection step of a job: busy, handshake, and on failure the Stop
    // command, as the download flow ends every failure.
    int connect(bool read_only = false) {
        f().download.stop_requested = false;
        enter_busy_state(f());
        newbaud_ = 0;
        const int result = handshake(f(), newbaud_, read_only);
        if (result != 0) comStop_Download_click(f());
        return result;
    }

    // Runs `action` `ms` from now, inside whatever wait is running then.
    void after(int ms, std::function<void()> action) {
        QTimer::singleShot(ms, &f().window, std::move(action));
    }

    QStringList log_lines() { return f().c("textMsg").text().split("\r\n"); }
    QString log() { return f().c("textMsg").text(); }
    bool logged(const QString& line) { return log_lines().contains(line); }
    int count_lines_starting(const QString& start) {
        int n = 0;
        for (const QString& line : log_lines())
            if (line.startsWith(start)) ++n;
        return n;
    }

    static void set_combo(platform::Control& combo, const QString& item) {
        for (int i = 0; i < combo.list_count(); ++i) {
            if (combo.list_item(i) == item) {
                combo.set_list_index(i);
                return;
            }
        }
        ADD_FAILURE() << "no item " << item.toStdString();
    }

    sim::BootLoaderSim chip_;
    testsupport::FormHarness h_;
    int newbaud_ = 0;
};

}  // namespace vrq
