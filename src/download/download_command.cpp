#include "download/download_command.h"

#include <algorithm>
#include <utility>

#include "buffers/buffers_form.h"
#include "download/connect_services.h"
#include "download/download_rules.h"
#include "download/erase.h"
#include "download/link_limits.h"
#include "download/program.h"
#include "download/stop.h"
#include "download/watched_code_file.h"
#include "link/port_control.h"
#include "link/senders.h"
#include "options/option_exchange.h"
#include "options/option_numbers.h"
#include "options/option_states.h"
#include "options/rc_exchange.h"
#include "options/rc_pin_controls.h"
#include "options/rc_report.h"
#include "platform/system.h"
#include "platform/wait.h"
#include "project/project_commands.h"
#include "project/settings.h"
#include "shell/form.h"
#include "shell/layout.h"
#include "shell/log.h"
#include "shell/press.h"
#include "shell/ui_state.h"
#include "shell/waits.h"
#include "terminal/com_tool_port.h"

namespace vrq {

namespace {

constexpr int kCountdownTickMs = 1000;

void plan_job(Form& f) {
    DownloadPlanInputs in;
    in.AP_end = f.chipdb.detected_model.AP_end;
    in.EEPROM_start = f.chipdb.detected_model.EEPROM_start;
    in.EEPROM_end = f.chipdb.detected_model.EEPROM_end;
    in.file_end = f.buffers.code_file.high_address;
    in.firmware_letter = f.link.firmware_letter;
    in.firmware_version = f.link.firmware_version;
    in.clear_unused_AP_state = get_new_option_state(f.options, f.chipdb.selected_model.series,
                                                    QStringLiteral("Clear_Unused_AP_YES"));
    if (!plan_download_job(f.download.download_job, in)) return;
    beep_times(2);
    append_log(f, QString());
    append_log(f, QStringLiteral("The Program Code and EEPROM data is too big."));
    append_log(f, QString());
    append_log(f, QStringLiteral("The exceeding part won't program."));
}

void log_result(Form& f) {
    append_log(f, QStringLiteral("Program OK"));
    append_log(f, QStringLiteral("Verify  OK"));
    if (f.shell.series_15_to_17)
        append_log(f, QStringLiteral("ReConnect times: ") + f.link.reconnect_time_text);
    if (!f.download.erase_time_text.isEmpty())
        append_log(f, QStringLiteral("erase times:     ") + f.download.erase_time_text);
    append_log(f, QStringLiteral("program times:   ") + f.download.program_time_text);
    append_log(f, QStringLiteral("Encrypt OK"));
}

void count_success(Form& f) {
    platform::Control& counter = f.c(QStringLiteral("txtWrite_OK_Count"));
    counter.set_text(counted_on(counter.text()));
    store_success_counter(f);
}

// How one chip's turn ended.
enum class ChipEnd {
    Failed,        // the Stop ending has run
    Programmed,    // counted; the next chip may follow
    LastOfAField,  // counted, but a serial number can not go on: no next chip
};

ChipEnd chip_failed(Form& f) {
    comStop_Download_click(f);
    return ChipEnd::Failed;
}

// One chip, from the connection to the counted success.
ChipEnd download_one_chip(Form& f) {
    f.link.sync_hunt_mode = false;
    f.c(QStringLiteral("textMsg")).set_text(QString());
    f.download.connected = false;
    f.download.erase_time_text.clear();
    // The RC target box takes typing during a run (the countdown, the wait
    // for the chip) and may hold a restored text no focus loss has checked:
    // its check comes here, so its message is answered before the chip is
    // awaited. The chip takes its target once it has answered (a target
    // corrected in the wait for it is the one it gets); a target that could
    // not be checked trims no chip.
    if (f.options.RC_adjust_mode && !check_RC_target_frequency(f)) return chip_failed(f);
    // Its message, and the serial numbers' before a later chip, run the
    // window: a Stop or a close meanwhile ends the run before the chip.
    if (end_if_press_stopped(f)) return ChipEnd::Failed;
    const ChipSerialNumbers numbers(f);
    if (!numbers.kept()) return chip_failed(f);

    connect_MCU(f, false);
    if (f.download.stop_requested) return chip_failed(f);
    if (!firmware_gate_passes(f.link.firmware_letter, f.link.firmware_version)) {
        f.dialogs.message(
            QStringLiteral("Sorry, the current program does not support the MCU or "
                           "Firmware Version is too low."));
        return chip_failed(f);
    }
    if (!f.download.connected) return chip_failed(f);
    if (f.download.download_job.kind.isEmpty()) plan_job(f);

    if (erase_supported(f.link.firmware_version)) {
        erase_MCU(f);
        if (check_stopped(f)) return chip_failed(f);
        if (!f.link.reply_ready) {
            beep_times(3);
            append_log(f, end_time_line(QStringLiteral("Erasing MCU failed. (End: ")));
            append_log(f, QStringLiteral("Try to use the lower baud."));
            return chip_failed(f);
        }
    }

    f.download.program_ok = false;
    program_code(f);
    if (!f.download.program_ok) return chip_failed(f);
    delay_ms(f.link.current_baud == get_max_baud(f) ? 1000 : 100);
    set_progress_mode(f, QStringLiteral("HIDE"));

    const ModelRecord& model = f.chipdb.selected_model;
    if (!model.extended_AP && model.series != 1) {
        f.download.options_ok = false;
        set_chip_options(f);
        // A Stop (in the pause above, or in the exchange) ended the
        // exchange, not the chip: the line below tells it.
        if (!f.link.reply_ready && !f.download.stop_requested) return chip_failed(f);
    }
    // Nothing is counted after a Stop.
    if (check_stopped(f)) return chip_failed(f);

    log_result(f);
    if (f.options.RC_adjust_mode && !report_next_RC_frequency(f)) return chip_failed(f);
    count_success(f);
    if (f.c(QStringLiteral("optBeepYes")).value() != 0) platform::beep();
    move_log_caret_to_end(f);
    return auto_increase_after_chip(f) ? ChipEnd::Programmed : ChipEnd::LastOfAField;
}

void end_of_download(Form& f) {
    f.timers.Timer9.set_enabled(false);
    f.download.stop_requested = true;
    f.download.connected = false;
    f.port.discard_input();
    f.port.discard_output();
    give_window_back(f);
    send_end_command(f);
    if (f.c(QStringLiteral("che_AutoOpenPort")).value() == 1) {
        // The terminal opens afresh with its own number and format.
        close_ISP_port(f);
        open_terminal_port(f);
        return;
    }
    close_ISP_port(f);
    comStop_Download_click(f);
}

// A good chip of a Re-Download run leaves its boot loader (82h) and the
// port closes.
void end_chip_exchange(Form& f) {
    send_end_command(f);
    f.port.discard_input();
    f.port.discard_output();
    close_ISP_port(f);
}

// Between two chips of a Re-Download run; false when Stop (or a close of
// the window) ended the run.
bool redownload_countdown(Form& f) {
    count_down_between_chips(f, QStringLiteral("\r\n\r\nProgram succeed.\r\n\r\nAfter a few "
                                               "seconds, re-connection will continue.  "));
    return !end_if_press_stopped(f);
}

// The reload before a job (the reload box): false when the press ends
// there. A build the watcher had not taken is this press's; one whose load
// the user refused (a bad check sum) is the user's answer for the watcher
// too.
bool reload_for_job(Form& f) {
    const CodeFileReload reload = reload_code_file(f);
    reloaded_for_press(f, reload);
    if (reload.result != LoadResult::Loaded) {
        // A Stop or a close while the reload waited for the file.
        end_if_press_stopped(f);
        return false;
    }
    return true;
}

}  // namespace

bool code_file_for_job(Form& f, std::optional<std::uint32_t> checked_image) {
    // A project's image is the one to program, not the last code file, until
    // a code file is loaded again (unlocking the options does not end it).
    const bool reload =
        f.c(QStringLiteral("cekReloadFile")).value() == 1 && !f.buffers.code_file.project_image;
    // The image checked by the caller, or the build the file watcher read for
    // this press (it waited for that read), is programmed as it is.
    const bool reloaded = (checked_image && *checked_image == f.buffers.code_file.image_number) ||
                          f.download.press_builds.holds_image(f.buffers.code_file.image_number);
    if (reload && !reloaded && !reload_for_job(f)) return false;
    // Only now: the load to judge is the one this press programs, which its
    // reload may just have made.
    return !refuse_empty_code_buffer(f);
}

bool count_down_between_chips(Form& f, const QString& banner) {
    platform::Control& log = f.c(QStringLiteral("textMsg"));
    const QString chip_log = log.text();
    const double seconds =
        leading_number(f.c(QStringLiteral("comDalay_ReDownLoad")).text()).value_or(0);
    const int n = static_cast<int>(round_half_even(std::min(seconds, 32767.0)));
    for (int i = n; i >= 1; --i) {
        log.set_text(chip_log + banner + QString::number(i));
        move_log_caret_to_end(f);
        // Stop ends the countdown at once.
        if (platform::wait_until([&f] { return f.download.stop_requested; }, kCountdownTickMs))
            break;
    }
    if (f.download.stop_requested) return false;
    log.set_text(QString());
    return true;
}

bool window_idle(const Form& f) {
    return window_activity(f).idle();
}

void disable_download_buttons(Form& f) {
    f.c(QStringLiteral("comDownload"), 0).set_enabled(false);
    f.c(QStringLiteral("comSendUserCode")).set_enabled(false);
    f.c(QStringLiteral("comStop_Download")).set_enabled(false);
}

void comDownload_click(Form& f, int index) {
    const Press press(f, f.c(QStringLiteral("comDownload"), index), PressJob::ProgramsAChip);
    if (press.runs()) run_download_command(f, index);
}

void run_download_command(Form& f, int index, std::optional<std::uint32_t> checked_image) {
    // The port's close lets the terminal's queue leave first (up to 3 s).
    release_terminal_port(f);
    close_ISP_port(f);
    if (end_if_press_stopped(f)) return;
    if (!f.buffers.file_loaded) {
        f.dialogs.message(QStringLiteral("    Please open code file.   "));
        return;
    }
    if (!code_file_for_job(f, checked_image)) return;
    if (!auto_increase_before_job(f)) return;
    // The reload and the serial numbers run the window (a long file, their
    // boxes).
    if (end_if_press_stopped(f)) return;
    if (!encode_options(f)) {
        report_options_refused(f);
        return;
    }

    // The model as it stands after every wait (the press has held it since).
    const int series = f.chipdb.selected_model.series;
    f.options.rc.rc_chosen_entry = kNoRcEntry;
    if (series == 15 || series == 16) f.options.RC_adjust_mode = true;
    f.link.CRC_mode = false;
    f.download.pc_block_size = series == 15 || series == 16 ? 64 : 128;
    clear_download_job(f.download.download_job);

    for (;;) {
        const ChipEnd chip = download_one_chip(f);
        if (chip == ChipEnd::Failed) {
            // The log tells why: the build this press took is dealt with.
            f.download.press_builds.chip_failed(f.download.stop_hold.on());
            return;
        }
        // The build this press took is programmed: the watcher leaves it.
        f.download.press_builds.programmed();
        if (index != 1) {
            end_of_download(f);
            return;
        }
        end_chip_exchange(f);
        // A full counter stops the run only once the chip has left its boot
        // loader, as every good chip does.
        if (chip == ChipEnd::LastOfAField) {
            comStop_Download_click(f);
            return;
        }
        if (!redownload_countdown(f)) return;
        // Each chip takes the serial numbers as they stand now.
        if (!auto_increase_before_chip(f)) {
            comStop_Download_click(f);
            return;
        }
    }
}

void comReadChipLock_click(Form& f) {
    const Press press(f, f.c(QStringLiteral("comReadChipLock")), PressJob::ProgramsNoChip);
    if (!press.runs()) return;
    release_terminal_port(f);
    if (end_if_press_stopped(f)) return;
    // A read-only connection reports the chip and ends with the Stop
    // ending, so it never leaves a connection open.
    f.c(QStringLiteral("textMsg")).set_text(QString());
    connect_MCU(f, true);
}

void wire_download_events(Form& f) {
    f.c(QStringLiteral("comDownload"), 0).on(platform::Event::Click, [&f] {
        comDownload_click(f, 0);
    });
    f.c(QStringLiteral("comDownload"), 1).on(platform::Event::Click, [&f] {
        comDownload_click(f, 1);
    });
    f.c(QStringLiteral("comReadChipLock")).on(platform::Event::Click, [&f] {
        comReadChipLock_click(f);
    });
    f.port.on_lost([&f] { port_lost(f); });
}

}  // namespace vrq
