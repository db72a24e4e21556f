#include "link/handshake.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

#include "chipdb/chip_lookup.h"
#include "chipdb/chipdb_form.h"
#include "download/connect_services.h"
#include "download/link_limits.h"
#include "download/stop.h"
#include "link/baud.h"
#include "link/baud_negotiation.h"
#include "link/info_frame.h"
#include "link/port_control.h"
#include "link/senders.h"
#include "link/sync.h"
#include "options/option_exchange.h"
#include "options/option_states.h"
#include "options/rc_exchange.h"
#include "options/rc_report.h"
#include "options/rc_trim.h"
#include "report/chip_report.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell/model_selection.h"
#include "shell/waits.h"

namespace vrq {

namespace {

constexpr int kHintDelayMs = 4000;
constexpr int kLinkCheckTimeoutMs = 300;
constexpr int kNewRateReplyMs = 2900;

const QString kFailedNoBlank = QStringLiteral("Connection failed.(End: ");
const QString kFailed = QStringLiteral("Connection failed. (End: ");

// The number a text starts with ("38400,e,8,1" gives 38400); 0 for none.
double leading_number(const QString& text) {
    const QString trimmed = text.trimmed();
    int end = 0;
    while (end < trimmed.size() && (trimmed[end].isDigit() || trimmed[end] == QLatin1Char('.')))
        ++end;
    return trimmed.left(end).toDouble();
}

void fail_with_line(Form& f, int beeps, const QString& text) {
    beep_times(beeps);
    append_log(f, end_time_line(text));
}

// Opens the port at the starting rate with the model's parity. Returns
// false (with `result` set) when the handshake is to end here.
bool open_port_at_starting_rate(Form& f, int& result) {
    const ModelRecord& model = f.chipdb.selected_model;
    f.link.serial_even_parity = model.even_parity;
    const double start = leading_number(f.c(QStringLiteral("cobBaudMin")).text());
    f.link.current_baud = QString::number(static_cast<qint64>(start));
    result = kHandshakeFailed;
    f.download.connected = false;

    reset_link(f);
    close_ISP_port(f);
    if (f.port.is_open()) f.port.close();

    // A port number or a rate the port refuses ends the handshake silently.
    if (!f.port.set_comm_port(chosen_comm_port(f))) return false;
    f.link.reply_ready = false;
    f.link.serial_parity_on = model.use_parity;
    if (start <= 0 || !setMSCommSettings(f, f.link.current_baud)) return false;

    if (!f.port.open()) {
        beep_times(3);
        log_open_port_failed(f);
        return false;
    }
    f.port.discard_input();
    f.port.discard_output();
    show_port_open(f);
    f.link.sync_hunt_mode = false;
    f.timers.Timer9.arm(kHintDelayMs);
    return true;
}

// The chip's clock from the frame's counts. A count sum or rate that gives
// no sensible clock is a failed measurement: the clock is 0 (never the
// previous chip's), so the rate negotiation finds no rate.
void measure_clock(Form& f, const InfoFrame& info) {
    const auto clock = measure_MCU_clock(info, f.shell.series_15_to_17,
                                         static_cast<int>(leading_number(f.link.current_baud)),
                                         set_fquency_CA(f.link.current_baud));
    if (clock) {
        f.link.MCU_clock = static_cast<double>(*clock);
    } else {
        f.link.MCU_clock = 0;
        append_log(f, QStringLiteral("MCU clock measurement failed."));
    }
}

// Identification, firmware and options from a frame with L > 24. Returns
// false when the handshake is to end with -1, true to go on; sets `done`
// when the read-only handshake has all it wants.
bool take_chip_facts(Form& f, const InfoFrame& info, bool read_only, bool& done) {
    LinkState& link = f.link;
    link.chip_code_1 = info.chip_code_1();
    // A one-byte code has no second byte: none of an earlier chip's stays.
    link.chip_code_2 = info.chip_code_2();
    link.info_has_model_code = true;

    const ChipTable& table = f.chipdb.chip_table;
    if (info.has_model_lookup) {
        if (const auto row = lookup_MCU_by_code(table, link.chip_code_1 + link.chip_code_2))
            link.detected_model_name = row->MCU_type;
    }
    link.chip_code_ext = info.chip_code_ext();
    if (!link.chip_code_ext.isEmpty()) {
        if (const auto row = lookup_MCU_by_code(table, link.chip_code_ext))
            link.detected_model_name = row->MCU_type;
    }
    if (!link.detected_model_name.isEmpty()) {
        if (!lookup_MCU_by_type(f, link.detected_model_name, f.chipdb.detected_model)) return false;
        set_detected_option_class(f);
    }

    link.firmware_letter = info.firmware_letter();
    set_firmware_version(f, info.version);

    encode_options(f);
    fill_chip_option_bytes(info, f.shell.detected_option_class,
                           f.options.option_byte_table[16].value, f.options.chip_option_bytes);
    const int series = f.chipdb.selected_model.series;
    decode_option_states(f.options, series);
    const int held = std::clamp(link.reply_count, 0, kReplyBufferSize);
    if (enable_disp_RC_frequency(0, link.firmware_version, link.reply_buffer.data(), held)) {
        // The factory frequencies are not shown; the report leaves room.
        const int breaks = factory_RC_frequency_line_breaks(link.reply_buffer.data(), held);
        for (int i = 0; i < breaks; ++i) append_log_text(f, QStringLiteral("\r\n"));
    }
    if (series == 15 || series == 16) info.copy_baud_setup(link.baud_setup_bytes);

    const ChipReportFacts chip{link.firmware_version, link.firmware_letter, link.info_flags_valid};
    report_chip_info(f, chip, info.letter, info.option_byte, link.chip_double_speed,
                     link.info_sync_flag);
    show_test_option_panel(f, chip, info.version, info.letter, info.option_byte, false);
    report_MCU_clock(f);

    if (info.id_read_error(link.serial_parity_on)) {
        append_log(f, QStringLiteral("YXO read MCU ID is error!"));
        beep_times(3);
        return false;
    }
    if (read_only) {
        f.download.options_ok = true;
        done = true;
        return true;
    }
    if (info.has_model_lookup && !check_MCU_type(f)) return false;
    return true;
}

void take_flags(Form& f, const InfoFrame& info) {
    LinkState& link = f.link;
    link.info_flags_valid = false;
    if (!info.has_flags) return;
    link.info_sync_flag = info.sync_flag();
    link.sync_hunt_mode = link.info_sync_flag;
    link.firmware_size_limit = info.flags_size_limit();
    static const QStringList kNoSizeLimit = {"VRQ16M88ST+", "VRQ16RJ88ST+", "VRQ16M34ST+",
                                             "VRQ16RJ34ST+"};
    if (kNoSizeLimit.contains(f.c(QStringLiteral("txtDevice")).text())) {
        link.firmware_size_limit = 0;
    }
    link.info_flags_valid = true;
    link.clock_doubled = info.clock_doubled();
}

// Test Option with a frame that carried no options: read them.
int read_options_instead(Form& f) {
    f.port.discard_input();
    f.port.discard_output();
    append_log(f, QStringLiteral("We are Reading options."));
    for (int attempt = 0; attempt < 4; ++attempt) {
        read_options(f, 0);
        if (f.link.reply_ready || f.download.stop_requested) break;
    }
    if (check_stopped(f)) return kHandshakeFailed;
    if (f.download.options_ok) return kHandshakeOk;
    fail_with_line(f, 3, kFailed);
    return kHandshakeFailed;
}

// The newer boot loaders answer 50h with code 8Fh when the link works.
bool link_check(Form& f) {
    bool answered = false;
    for (int attempt = 0; attempt < 3 && !answered && !f.download.stop_requested; ++attempt) {
        send_command_frame(f, 0x50, kLinkCheckTimeoutMs, 0);
        answered = wait_command_reply(f, kLinkCheckTimeoutMs);
        if (!answered && !f.download.stop_requested) delay_ms(200);
    }
    if (check_stopped(f)) return false;
    if (!answered) {
        fail_with_line(f, 2, kFailedNoBlank);
        f.link.reply_ready = false;
        return false;
    }
    if (f.link.reply_buffer[3] != 0x8F) {
        fail_with_line(f, 2, kFailed);
        f.link.reply_ready = false;
        return false;
    }
    return true;
}

// After a wait that may have told the chip's silence: a Stop is told as
// one (check_stopped), unless the silence was told already, which is the
// connection's one ending.
bool stopped_before_an_ending(Form& f) {
    return !f.link.silence_told && check_stopped(f);
}

void success_tail(Form& f) {
    f.link.reconnect_time_text = elapsed_time_text(f);
    append_log_text(f, f.link.reconnect_time_text + QStringLiteral(" )"));
}

// Series 15 and 16 after trimming: the internal-RC setting frame moves the
// chip to the top rate.
int move_by_RC_setting(Form& f, int& newbaud) {
    delay_ms(30);
    Bytes frame;
    build_RC_setting_frame(f, frame, 12);
    write_frame(f, frame);
    delay_ms(3);
    const QString top = get_max_baud(f);
    if (leading_number(f.link.current_baud) != leading_number(top)) {
        f.port.close();
        f.link.serial_parity_on = f.chipdb.selected_model.use_parity;
        setMSCommSettings(f, top);
        f.port.open();
    }
    wait_reply(f, kNewRateReplyMs);
    if (check_stopped(f)) return kHandshakeFailed;
    newbaud = static_cast<int>(leading_number(f.port.settings().left(6)));
    if (f.link.reply_ready) {
        success_tail(f);
        return kHandshakeOk;
    }
    report_connection_failed(f);
    return kHandshakeNoAnswer;
}

// Every other series: choose a rate, test it (three tries, at most four
// passes, each pass one candidate lower), then set it.
int negotiate_rate(Form& f, int& newbaud) {
    const int series = f.chipdb.selected_model.series;
    const ReloadKind kind = reload_kind_for_series(series);
    const int top_rate = static_cast<int>(leading_number(get_max_baud(f)));
    const std::int64_t clock = std::llround(f.link.MCU_clock);

    int limit = 100;
    int passes = 0;
    std::optional<BaudChoice> agreed;
    while (!agreed && limit > 0 && passes < 4) {
        const std::optional<BaudChoice> choice = calculate_baud(clock, limit, top_rate, kind);
        ++passes;
        if (!f.port.is_open()) f.port.open();
        // No candidate fits: there is no reload to test, so no pass is made.
        if (!choice) break;
        if (choice->divisor <= 1) limit = 0;
        const ReloadPair reload = baud_reload(*choice, kind);
        reset_link(f);
        bool success = false;
        for (int attempt = 0; attempt < 3 && !success && !f.download.stop_requested; ++attempt) {
            delay_ms(50);
            success = test_new_baud(f, QString::number(choice->rate), reload.TH, reload.TL);
        }
        if (check_stopped(f)) return kHandshakeFailed;
        if (success) {
            agreed = choice;
        } else {
            limit = std::max(0, limit - 1);
        }
    }
    if (check_stopped(f)) return kHandshakeFailed;
    if (!agreed) {
        fail_with_line(f, 3, kFailed);
        return kHandshakeFailed;
    }

    const ReloadPair reload = baud_reload(*agreed, kind);
    f.link.new_baud_TL = reload.TL;
    f.link.new_baud_TH = reload.TH;
    reset_link(f);
    delay_ms(50);
    bool set = false;
    for (int attempt = 0; attempt < 3 && !set && !f.download.stop_requested; ++attempt) {
        delay_ms(50);
        set = set_new_baud(f, QString::number(agreed->rate), reload.TH, reload.TL);
    }
    if (check_stopped(f)) return kHandshakeFailed;
    reset_link(f);
    if (!set) {
        fail_with_line(f, 3, kFailed);
        return kHandshakeFailed;
    }
    newbaud = agreed->rate;
    set_other_speed_reload(f);
    success_tail(f);
    return kHandshakeOk;
}

}  // namespace

int handshake(Form& f, int& newbaud, bool ReadChipLock_just) {
    int result = kHandshakeFailed;
    f.link.silence_told = false;
    if (!open_port_at_starting_rate(f, result)) return result;

    if (f.shell.link_class == 4) {
        sync_boot_loader_ack80(f);
    } else {
        sync_boot_loader(f);
    }
    if (stopped_before_an_ending(f)) return kHandshakeFailed;
    if (!f.link.reply_ready) {
        report_failure_and_close_port(f);
        return kHandshakeNoAnswer;
    }
    f.port.discard_input();
    f.port.discard_output();
    f.link.serial_parity_on = f.chipdb.selected_model.use_parity;
    setMSCommSettings(f, f.link.current_baud);
    f.timers.Timer9.set_enabled(false);

    const int held = std::clamp(f.link.reply_count, 0, kReplyBufferSize);
    const InfoFrame info =
        parse_info_frame(f.link.reply_buffer.data(), static_cast<std::size_t>(held));
    measure_clock(f, info);
    f.link.info_has_model_code = false;
    f.link.chip_double_speed = false;
    f.link.detected_model_name.clear();

    if (info.has_identity) {
        bool done = false;
        if (!take_chip_facts(f, info, ReadChipLock_just, done)) return kHandshakeFailed;
        if (done) return kHandshakeOk;
    }
    take_flags(f, info);
    if (ReadChipLock_just) return read_options_instead(f);

    // The download path.
    append_log(f, QStringLiteral("We are trying to connect to target MCU again..."));
    f.download.start_time = QDateTime::currentDateTime();
    send_extern_WDT_address(f);
    if (f.chipdb.selected_model.newer_loader && !link_check(f)) return kHandshakeFailed;

    // The internal-RC trimming of series 15 and 16 is the option bytes'
    // exchange; it leaves reply_ready true when its last exchange was answered.
    if (f.options.RC_adjust_mode) {
        // The target is the one the box shows now that the chip has answered:
        // the wait for its power lasts as long as the operator takes, and a
        // target corrected meanwhile is the one this chip is trimmed to. A
        // text typed without leaving the box gets the box's own check here;
        // its message runs the window, so a Stop meanwhile ends the chip.
        if (!take_target_RC_frequency(f) || check_stopped(f)) return kHandshakeFailed;
        adjust_RC_frequency(f, 11);
        if (stopped_before_an_ending(f)) return kHandshakeFailed;
    }
    if (!f.link.reply_ready) return kHandshakeFailed;

    const int series = f.chipdb.selected_model.series;
    if ((series == 15 || series == 16) && f.options.RC_adjust_mode) {
        return move_by_RC_setting(f, newbaud);
    }
    return negotiate_rate(f, newbaud);
}

}  // namespace vrq
