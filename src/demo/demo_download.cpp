#include "demo/demo_download.h"

#include "buffers/buffers_form.h"
#include "demo/demo_models.h"
#include "demo/self_defined_command.h"
#include "demo/user_command.h"
#include "download/download_command.h"
#include "download/link_limits.h"
#include "download/program.h"
#include "download/stop.h"
#include "link/boot_frame.h"
#include "link/bytes.h"
#include "link/port_control.h"
#include "link/senders.h"
#include "options/option_numbers.h"
#include "platform/system.h"
#include "platform/wait.h"
#include "report/test_option_page.h"
#include "shell/form.h"
#include "shell/layout.h"
#include "shell/log.h"
#include "shell/press.h"
#include "shell/ui_state.h"
#include "shell/waits.h"
#include "terminal/com_tool_port.h"

namespace vrq {

namespace {

constexpr int kConnect = 0xB0;
constexpr int kTries = 3;
constexpr int kDemoBlockSize = 128;
constexpr int kBeforeProgrammingMs = 100;
// Reply bytes of the model-code answer: the code in 6 and 7, option byte 0 in 8.
constexpr int kModelCodeHigh = 6;
constexpr int kModelCodeLow = 7;
constexpr int kOptionByte0 = 8;

bool demo_reply_carries(const Form& f, int index) {
    return f.link.demo_reply_ready &&
           demo_frame_carries(f.link.reply_buffer.data(), f.link.reply_count, index);
}

// The pause between two connect frames, by the download format's rate.
int connect_interval_ms(const Form& f) {
    const double baud = leading_number(f.c(kDemoDownloadFormat.baud).text()).value_or(0);
    if (baud < 2400) return 200;
    if (baud < 4800) return 100;
    return 50;
}

// The port opened afresh at one of the page's formats. A number or a format
// the port refuses counts as a port that will not open: three beeps and the
// failure in the log.
bool open_demo_port(Form& f, const SerialFormatControls& format) {
    QString error;
    if (open_port_at_format(f, format_settings_text(f, format), error) == PortAtFormat::Open)
        return true;
    beep_times(3);
    log_open_port_failed(f);
    return false;
}

// The self-defined command before the first chip, at its own format. The
// receiver is still in boot-loader mode: no answer is awaited.
bool send_demo_user_command(Form& f, const Bytes& bytes) {
    f.link.demo_reply_ready = false;
    if (!open_demo_port(f, kDemoCommandFormat)) return false;
    send_user_command(f, bytes);
    return true;
}

enum class ChipEnd {
    Programmed,  // the next chip may follow
    Failed,      // ended early: the run's end adds the stop line after a Stop
    Reported,    // the outcome is logged already; the run's end adds nothing
};

ChipEnd program_demo_chip(Form& f) {
    f.timers.Timer9.set_enabled(true);
    set_demo_mode(f);
    if (!auto_increase_before_chip(f, true)) return ChipEnd::Reported;
    // Its boxes ran the window.
    if (end_if_press_stopped(f)) return ChipEnd::Reported;
    const ChipSerialNumbers numbers(f, true);
    if (!numbers.kept()) return ChipEnd::Reported;
    if (!connect_demo_target(f)) return ChipEnd::Failed;
    f.timers.Timer9.set_enabled(false);
    if (!read_demo_model_code(f)) return ChipEnd::Failed;
    if (!erase_demo_target(f)) return ChipEnd::Failed;

    delay_ms(kBeforeProgrammingMs);
    if (f.download.stop_requested) return ChipEnd::Failed;
    f.download.program_ok = false;
    program_code(f);
    // The program step has logged its failure or the stop itself.
    if (!f.download.program_ok) return ChipEnd::Reported;

    set_progress_mode(f, QStringLiteral("HIDE"));
    send_demo_finish(f);
    send_demo_finish(f);
    f.port.drain_output();
    // The Download page's Stop closed the port under them: the finish
    // commands may not have gone out, so the chip is not counted done.
    if (!f.port.is_open()) return ChipEnd::Failed;
    // The build this press took is programmed: the watcher leaves it.
    f.download.press_builds.programmed();
    // The program step restarted the clock: this counts from its end.
    append_log(f, QStringLiteral("Program OK."));
    append_log(f, QStringLiteral("Verify  OK ( Total: ") + elapsed_time_text(f).mid(1, 5) +
                      QStringLiteral(" )"));
    if (f.c(QStringLiteral("optBeepYes")).value() != 0) platform::beep();
    move_log_caret_to_end(f);

    // This chip holds its serial number even when Stop comes now, so the
    // next chip must get the next one.
    if (!auto_increase_after_chip(f, true)) return ChipEnd::Reported;
    if (f.download.stop_requested) return ChipEnd::Reported;
    return ChipEnd::Programmed;
}

// Between two chips; false when a Stop or a close of the window ended the
// run (reported as before the first chip's frame).
bool demo_countdown(Form& f) {
    count_down_between_chips(f, QStringLiteral("\r\n\r\nProgram succeeded.\r\n\r\nAfter a "
                                               "few seconds re-connect will continue.  "));
    return !end_if_press_stopped(f);
}

void end_demo_run(Form& f, bool report_stop) {
    if (report_stop) check_stopped(f);
    f.port.close();
    comStop_Download_click(f);
    clear_demo_mode(f);
    f.c(QStringLiteral("Text1")).set_focus();
}

}  // namespace

void set_demo_mode(Form& f) {
    set_receive_mode(f.link, ReceiveMode::Demo);
}

void clear_demo_mode(Form& f) {
    set_receive_mode(f.link, ReceiveMode::BootLoader);
}

bool connect_demo_target(Form& f) {
    f.link.demo_reply_ready = false;
    f.c(QStringLiteral("textMsg")).set_text(QString());
    reset_test_option_panel(f);
    if (!open_demo_port(f, kDemoDownloadFormat)) return false;
    append_log(f, QStringLiteral("We are trying to connect to target MCU ... "));

    // Until the user program answers: it may still be starting, or waiting
    // for its command.
    const int interval = connect_interval_ms(f);
    platform::Timer& limit = f.demo.connect_limit;
    limit.arm();
    const auto heard_or_ended = [&f, &limit] {
        return f.link.demo_reply_ready || f.download.stop_requested || !limit.enabled();
    };
    while (!heard_or_ended()) {
        send_demo_command(f, kConnect);
        platform::wait_until(heard_or_ended, interval);
    }
    limit.set_enabled(false);
    if (f.download.stop_requested) return false;
    if (!f.link.demo_reply_ready) {
        end_with_failure(f, QStringLiteral("Connection is failed. (End: "));
        return false;
    }

    // Three confirmations; only the last one's answer counts. Nothing more
    // goes out after a Stop.
    for (int i = 0; i < kTries && !f.download.stop_requested; ++i) send_demo_connect_and_wait(f);
    if (f.download.stop_requested) return false;
    if (f.link.demo_reply_ready) {
        append_log(f, QStringLiteral("Connection is OK..."));
        return true;
    }
    end_with_failure(f, QStringLiteral("Connection is failed. (End: "));
    return false;
}

bool read_demo_model_code(Form& f) {
    f.link.demo_reply_ready = false;
    append_log(f, QStringLiteral("We are reading MCU Firmware Version ..."));
    reset_test_option_panel(f);
    bool answered = false;
    for (int i = 0; i < kTries && !answered; ++i) {
        send_demo_read_model_and_wait(f);
        if (f.download.stop_requested) return false;
        // An answer too short to hold the model code counts as none.
        answered = demo_reply_carries(f, kModelCodeLow);
    }
    if (!answered) {
        end_with_failure(f, QStringLiteral("Reading MCU Option failed. (End: "));
        return false;
    }

    const auto& reply = f.link.reply_buffer;
    const QString model_code = hex_byte(reply[kModelCodeHigh]) + hex_byte(reply[kModelCodeLow]);
    const DemoModel* model = find_demo_model(model_code);
    f.link.detected_model_name = model ? QLatin1String(model->model_name) : QString();
    f.link.chip_code_1 = model ? QLatin1String(model->chip_code_1) : QString();
    f.link.chip_code_2 = model ? QLatin1String(model->chip_code_2) : QString();
    // A code the table does not list never matches, even a model without a code.
    if (!model || f.chipdb.selected_model.MCU_code != f.link.chip_code_1 + f.link.chip_code_2) {
        const QString text = QStringLiteral(
            "MCU Type is incorrect. please select correct MCU type and open the file again.");
        beep_times(3);
        append_log(f, text);
        f.buffers.file_loaded = false;
        f.dialogs.message(text + QStringLiteral("\r\n"));
        return false;
    }
    // Nothing later reads the option byte: an answer without it still passes.
    if (demo_reply_carries(f, kOptionByte0)) f.options.chip_option_bytes[0] = reply[kOptionByte0];
    return true;
}

bool erase_demo_target(Form& f) {
    f.link.demo_reply_ready = false;
    tell_with_next_frame(f, QStringLiteral("We are erasing MCU flash..."));
    for (int i = 0; i < kTries; ++i) {
        send_demo_erase_and_wait(f);
        if (f.download.stop_requested) return false;
        if (f.link.demo_reply_ready) return true;
    }
    end_with_failure(f, QStringLiteral("Erasing MCU flash failed. (End: "));
    return false;
}

void run_demo_download(Form& f, bool repeat) {
    // Either page's Stop from now on ends the run, and nothing clears it
    // before the next press, so no Stop is lost between two waits.
    const Press press(
        f,
        f.c(repeat ? QStringLiteral("com_Demo_Re_DownLoad") : QStringLiteral("com_Demo_DownLoad")),
        PressJob::ProgramsAChip);
    if (!press.runs()) return;
    release_terminal_port(f);
    if (end_if_press_stopped(f)) return;
    f.c(QStringLiteral("Text1")).set_focus();
    f.download.pc_block_size = kDemoBlockSize;
    clear_demo_mode(f);
    if (!f.buffers.file_loaded) {
        f.dialogs.message(QStringLiteral("  Please open code file. "));
        return;
    }
    if (refuse_empty_code_buffer(f)) return;
    const bool with_command = f.c(QStringLiteral("che_Demo_DownLoad")).value() == 1;
    const UserCommand command = parse_user_command(f.c(QStringLiteral("txt_DEMO_UserCode")).text());
    if (with_command && !command.accepted) {
        f.dialogs.message(user_command_refusal(), platform::Buttons::Ok, QString(),
                          platform::Icon::Exclamation);
        return;
    }
    if (!format_supported(f, kDemoDownloadFormat)) return;
    if (with_command && !format_supported(f, kDemoCommandFormat)) return;

    // A serial number refused now is refused before the user program is
    // asked to jump into its loader.
    if (!auto_increase_before_job(f, true)) return;
    if (end_if_press_stopped(f)) return;
    if (with_command && !send_demo_user_command(f, command.bytes)) {
        // A failed start ends as every failed operation does.
        comStop_Download_click(f);
        end_demo_run(f, true);
        return;
    }
    // A Stop while the command went out ends the run before any connect.
    if (f.download.stop_requested) {
        end_demo_run(f, true);
        return;
    }
    for (;;) {
        const ChipEnd end = program_demo_chip(f);
        if (end != ChipEnd::Programmed) {
            // The log tells why: the build this press took is dealt with.
            f.download.press_builds.chip_failed(f.download.stop_hold.on());
            end_demo_run(f, end == ChipEnd::Failed);
            return;
        }
        if (!repeat) break;
        if (!demo_countdown(f)) {
            end_demo_run(f, false);
            return;
        }
    }
    end_demo_run(f, true);
}

void com_Demo_Stop_click(Form& f) {
    // A close that lets the queue leave ends at once, as with the other Stop.
    if (f.port.closing()) f.port.close();
    f.download.stop_requested = true;
    clear_demo_mode(f);
    give_window_back(f);
}

void wire_demo_events(Form& f) {
    using platform::Event;
    f.c(QStringLiteral("com_Demo_DownLoad")).on(Event::Click, [&f] {
        run_demo_download(f, false);
    });
    f.c(QStringLiteral("com_Demo_Re_DownLoad")).on(Event::Click, [&f] {
        run_demo_download(f, true);
    });
    f.c(QStringLiteral("comSendUserCode")).on(Event::Click, [&f] { comSendUserCode_click(f); });
}

}  // namespace vrq
