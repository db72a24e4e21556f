#include "options/option_exchange.h"

#include <QStringList>
#include <initializer_list>

#include "download/connect_services.h"
#include "download/stop.h"
#include "link/boot_frame.h"
#include "link/firmware_facts.h"
#include "link/port_control.h"
#include "options/option_numbers.h"
#include "options/option_reader.h"
#include "platform/control.h"
#include "platform/wait.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell/waits.h"

namespace vrq {

namespace {

constexpr std::uint8_t kSetOptionsCommand = 0x8D;

// Waits for one frame's reply, by group.
constexpr int kGroupAWaitMs = 50;
constexpr int kGroupBWaitMs = 500;
constexpr int kGroupCDWaitMs = 2500;
constexpr int kGroupATries = 3;
constexpr int kTriesPerPass = 2;
constexpr int kPasses = 2;

// Reply codes of groups C and D.
constexpr int kOptionsReplyCode = 0x50;  // newer boot loaders: the options themselves
constexpr int kWrittenCode = 0x80;       // older boot loaders: written
constexpr int kRepeatCode = 0x81;        // older boot loaders: send it again

// Boot loaders up to 3.6 get byte 3 as FFh; below 3.2 the read-back cannot
// be compared.
constexpr int kLastVersionWithoutByte3 = 36;
constexpr int kFirstComparableVersion = 32;

std::uint8_t low_byte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

ChecksumKind sum_kind(bool checksum16) {
    return checksum16 ? ChecksumKind::Sum16 : ChecksumKind::Sum8;
}

void append_clock(Bytes& data, std::uint32_t clock) {
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(low_byte(clock >> shift));
}

QString control_text(Form& f, const QString& name, int index) {
    const platform::Control* control = f.controls.find(name, index);
    return control ? control->text() : QString();
}

int control_list_index(Form& f, const QString& name, int index) {
    const platform::Control* control = f.controls.find(name, index);
    return control ? control->list_index() : -1;
}

QString row_control_text(Form& f, int series, const QString& key) {
    const std::optional<OptionControlRef> ref = option_row_control(f.options, series, key);
    return ref ? control_text(f, ref->control, ref->index) : QString();
}

bool stopped(const Form& f) {
    return f.download.stop_requested;
}

// After a Stop no option frame goes out, and the port the Stop closed stays
// closed: true then, the exchange ended as after a Stop in its waits.
bool stopped_before_frames(Form& f) {
    if (!stopped(f)) return false;
    report_set_options_failed(f);
    return true;
}

// One frame and its wait. The reply state is emptied first, so only a reply
// to this very frame ends the wait.
bool send_option_frame(Form& f, const Bytes& frame, int wait_ms) {
    reset_link(f);
    f.link.ISP_receive_enabled = true;
    delay_ms(5);
    write_frame(f, frame);
    delay_ms(3);
    platform::wait_until([&f] { return f.download.stop_requested || f.link.reply_ready; }, wait_ms);
    return f.link.reply_ready;
}

bool same_bytes(const ChipOptionBytes& chip, const OptionByteTable& sent,
                std::initializer_list<int> rows) {
    for (const int r : rows) {
        if (chip[static_cast<std::size_t>(r)] != sent[static_cast<std::size_t>(r)].value) {
            return false;
        }
    }
    return true;
}

bool six_clocks_chosen(Form& f) {
    const platform::Control* option = f.controls.find(QStringLiteral("Option0"), 0);
    return option && option->value() != 0;
}

void log_options_set(Form& f) {
    append_log(f, QStringLiteral("Setting options OK. "));
}

// Series 0: one byte, no encoding; any reply counts; the read-back is not
// compared.
void set_options_group_A(Form& f) {
    const bool six_clocks = six_clocks_chosen(f);
    const int byte = series_0_option_byte(f.c(QStringLiteral("txtDevice")).text(), six_clocks);
    if (stopped_before_frames(f)) return;
    open_ISP_port(f);
    const Bytes frame = build_set_options_frame_A(byte, f.chipdb.selected_model.checksum16);
    bool answered = false;
    for (int attempt = 0; attempt < kGroupATries && !answered && !stopped(f); ++attempt) {
        answered = send_option_frame(f, frame, kGroupAWaitMs);
    }
    if (answered) {
        read_options(f, 0);
        if (f.link.reply_ready) {
            f.download.options_ok = true;
            const QString done =
                six_clocks ? QStringLiteral("Lock Chip, set 6 Clocks OK.") : QString();
            append_log(f, end_time_line(done + QStringLiteral(" (End: ")));
            return;
        }
    }
    report_set_options_failed(f);
}

// Series 2 and 11 to 13: byte 1 decides; two passes, each ending in a
// read-back. Both read-backs differing is a failure.
void set_options_group_B(Form& f) {
    const OptionByteTable sent = f.options.option_byte_table;
    const int byte1 = sent[1].value;
    if (f.options.chip_option_bytes[1] == byte1) {
        f.download.options_ok = true;
        send_end_command(f);
        f.link.reply_ready = true;
        return;
    }
    if (stopped_before_frames(f)) return;
    reset_link(f);
    open_ISP_port(f);
    const LinkState& link = f.link;
    const bool double_speed = f.options.new_option_states[0] == QLatin1String("1");
    const Bytes frame =
        build_set_options_frame_B(byte1, double_speed ? link.other_speed_TH : link.new_baud_TH,
                                  double_speed ? link.other_speed_TL : link.new_baud_TL,
                                  sent[8].value, f.chipdb.selected_model.checksum16);
    for (int pass = 0; pass < kPasses && !stopped(f); ++pass) {
        bool answered = false;
        for (int attempt = 0; attempt < kTriesPerPass && !answered && !stopped(f); ++attempt) {
            answered = send_option_frame(f, frame, kGroupBWaitMs);
        }
        if (!answered) continue;
        read_options(f, 0);
        if (!f.link.reply_ready) break;
        if (f.options.chip_option_bytes[1] == byte1) {
            log_options_set(f);
            return;
        }
    }
    report_set_options_failed(f);
}

bool newer_layout(const Form& f) {
    return newer_option_order(f.link.firmware_letter, f.link.firmware_version);
}

// Series 3 to 10: whether the chip already holds the new bytes. A chip on
// its internal oscillator always gets the frame.
bool chip_holds_new_options(const Form& f) {
    const int series = f.chipdb.selected_model.series;
    const ChipOptionBytes& chip = f.options.chip_option_bytes;
    const OptionByteTable& table = f.options.option_byte_table;
    const int clock_source = series >= 7 ? chip[1] : chip[2];
    if ((clock_source & 0x02) == 0) return false;
    if (series >= 7 || newer_layout(f)) return same_bytes(chip, table, {0, 1, 2, 3, 8, 9});
    return same_bytes(chip, table, {2, 3, 8, 10, 11}) &&
           f.link.firmware_letter != QLatin1String("H");
}

// The read-back of series 3 to 10 against the bytes the panel encodes to
// now, not against the frame: an older boot loader is sent byte 3 as FFh,
// and a byte 3 chosen otherwise has not reached the chip.
bool read_back_matches(const Form& f) {
    const int series = f.chipdb.selected_model.series;
    const ChipOptionBytes& chip = f.options.chip_option_bytes;
    const OptionByteTable& wanted = f.options.option_byte_table;
    if (series >= 7) {
        // Bits 7 and 3 of byte 1 are the chip's own.
        return same_bytes(chip, wanted, {0, 2, 3, 8, 9}) &&
               (chip[1] | 0x88) == (wanted[1].value | 0x88);
    }
    if (newer_layout(f)) return same_bytes(chip, wanted, {0, 1, 2, 3, 8, 9});
    return same_bytes(chip, wanted, {2, 3, 8, 10, 11});
}

enum class FrameOutcome { Written, NotWritten, TooManyRepeats };

// The passes and tries of groups C and D. Written leaves reply_ready true
// with the counting reply in reply_buffer.
FrameOutcome send_options_frame_C_D(Form& f, const Bytes& frame) {
    const bool newer_loader = f.chipdb.selected_model.newer_loader;
    int repeats = 0;
    for (int pass = 0; pass < kPasses && !stopped(f); ++pass) {
        int tries_left = kTriesPerPass;
        while (tries_left > 0 && !stopped(f)) {
            --tries_left;
            if (!send_option_frame(f, frame, kGroupCDWaitMs)) continue;
            const int code = f.link.reply_buffer[3];
            if (newer_loader) {
                // Any other code ends the pass as well.
                f.link.reply_ready = code == kOptionsReplyCode;
                break;
            }
            f.link.reply_ready = false;
            if (code == kWrittenCode) {
                f.link.reply_ready = true;
                break;
            }
            if (code == kRepeatCode) {
                if (++repeats > kMaxOptionFrameRepeats) return FrameOutcome::TooManyRepeats;
                tries_left = 1;
            }
        }
        if (f.link.reply_ready) return FrameOutcome::Written;
    }
    return FrameOutcome::NotWritten;
}

// Series 3 to 10 and 15 to 17.
void set_options_group_C_D(Form& f, SetOptionsGroup group) {
    const ModelRecord& model = f.chipdb.selected_model;
    const int series = model.series;
    const bool rc_series = series >= 15 && series <= 17;
    if (!rc_series) {
        if (firmware_version_tenths(f.link.firmware_version) <= kLastVersionWithoutByte3) {
            f.options.option_byte_table[3].value = 255;
        }
        if (chip_holds_new_options(f)) {
            f.download.options_ok = true;
            f.link.reply_ready = true;
            return;
        }
    }

    const OptionByteTable& sent = f.options.option_byte_table;
    const std::uint32_t clock = option_frame_clock(f.link.MCU_clock);
    const Bytes frame = group == SetOptionsGroup::C
                            ? build_set_options_frame_C(series, sent, clock, model.checksum16)
                            : build_set_options_frame_D(sent, clock);
    if (stopped_before_frames(f)) return;
    reset_link(f);
    open_ISP_port(f);
    if (send_options_frame_C_D(f, frame) != FrameOutcome::Written) {
        report_set_options_failed(f);
        return;
    }

    if (model.newer_loader) {
        // The 50h reply carries the options: parse it in place.
        encode_options(f);
        f.options.chip_option_bytes[16] = f.options.option_byte_table[16].value;
        parse_options_reply(f);
    } else {
        read_options(f, 0);
    }
    if (!f.link.reply_ready) {
        report_set_options_failed(f);
        return;
    }

    // The read-back has re-encoded the panel: the chip must hold the bytes
    // the panel asks for, which need not be the frame's.
    if (rc_series) {
        // Bytes the encoder refuses cannot have been written.
        bool equal = encode_options(f);
        for (int r = 0; r < 16 && equal; ++r) {
            equal = f.options.chip_option_bytes[static_cast<std::size_t>(r)] ==
                    f.options.option_byte_table[static_cast<std::size_t>(r)].value;
        }
        if (equal) {
            log_options_set(f);
        } else {
            f.download.options_ok = false;
            report_set_options_failed(f);
        }
        return;
    }
    if (firmware_version_tenths(f.link.firmware_version) < kFirstComparableVersion) return;
    if (read_back_matches(f)) {
        log_options_set(f);
    } else {
        report_set_options_failed(f);
    }
}

}  // namespace

OptionPanelReadings read_option_panel(Form& f) {
    const int series = f.chipdb.selected_model.series;
    OptionPanelReadings panel;
    panel.wdt_prescaler_text = row_control_text(f, series, QStringLiteral("WDT_Prescalar"));
    panel.wake_up_count_text = row_control_text(f, series, QStringLiteral("RC30K_Divder"));
    const QString rc_box = QStringLiteral("com_RC_frequency");
    panel.low_voltage_index = control_list_index(f, rc_box, 4);
    panel.rc_centre_index = control_list_index(f, rc_box, 1);
    panel.rc_step_index = control_list_index(f, rc_box, 2);
    panel.rc_trim_text = control_text(f, QStringLiteral("txt_RC_frequency"), -1);
    return panel;
}

bool encode_options(Form& f) {
    // Read and encode without a wait in between.
    read_option_controls(f);
    const OptionEncoding outcome = encode_options(f.options, f.chipdb.selected_model.series,
                                                  f.shell.option_class, read_option_panel(f));
    f.options.encode_refusal = outcome.refused ? outcome.refusal : QString();
    return !outcome.refused;
}

void report_options_refused(Form& f) {
    beep_times(3);
    append_log(f, f.options.encode_refusal);
}

SetOptionsGroup set_options_group(int series) {
    switch (series) {
        case 0:
            return SetOptionsGroup::A;
        case 2:
        case 11:
        case 12:
        case 13:
            return SetOptionsGroup::B;
        case 3:
        case 4:
        case 5:
        case 6:
            return SetOptionsGroup::C;
        case 7:
        case 8:
        case 9:
        case 10:
        case 15:
        case 16:
        case 17:
            return SetOptionsGroup::D;
        default:
            return SetOptionsGroup::None;
    }
}

bool is_series_0_20h_model(const QString& device_text) {
    static const QStringList kNames = {"VRQ16M843HMK", "VRQ16M81HMK",   "VRQ16M82HMK",
                                       "VRQ16M89HMK",  "VRQ16RA843HMK", "VRQ16RA81HMK",
                                       "VRQ16RA82HMK", "VRQ16RA89HMK"};
    return kNames.contains(device_text);
}

int series_0_option_byte(const QString& device_text, bool six_clocks) {
    const int base = is_series_0_20h_model(device_text) ? 0x20 : 0x40;
    return six_clocks ? base | 0x08 : base;
}

std::uint32_t option_frame_clock(double clock_hz) {
    if (!(clock_hz > 0)) return 0;
    const double rounded = round_half_even(clock_hz);
    if (rounded >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(rounded);
}

Bytes build_set_options_frame_A(int option_byte, bool checksum16) {
    return build_boot_frame(kSetOptionsCommand, {low_byte(option_byte)}, sum_kind(checksum16));
}

Bytes build_set_options_frame_B(int byte1, int reload_TH, int reload_TL, int byte8,
                                bool checksum16) {
    return build_boot_frame(
        kSetOptionsCommand,
        {low_byte(byte1), low_byte(reload_TH), low_byte(reload_TL), low_byte(byte8)},
        sum_kind(checksum16));
}

Bytes build_set_options_frame_C(int series, const OptionByteTable& bytes, std::uint32_t clock,
                                bool checksum16) {
    auto at = [&bytes](int row) { return low_byte(bytes[static_cast<std::size_t>(row)].value); };
    Bytes data = {at(2), at(3), at(8), at(10), at(series == 6 ? 0 : 11)};
    append_clock(data, clock);
    for (int r = 0; r < 16; ++r) data.push_back(at(r));
    append_clock(data, clock);
    data.insert(data.end(), {0xFF, 0xFF, 0xFF});
    return build_boot_frame(kSetOptionsCommand, data, sum_kind(checksum16));
}

Bytes build_set_options_frame_D(const OptionByteTable& bytes, std::uint32_t clock) {
    Bytes data;
    for (int r = 0; r < 16; ++r) data.push_back(low_byte(bytes[static_cast<std::size_t>(r)].value));
    append_clock(data, clock);
    return build_boot_frame(kSetOptionsCommand, data, ChecksumKind::Sum16);
}

void set_chip_options(Form& f) {
    f.download.options_ok = false;
    const SetOptionsGroup group = set_options_group(f.chipdb.selected_model.series);
    if (group == SetOptionsGroup::None) return;
    if (group == SetOptionsGroup::A) {
        set_options_group_A(f);
        return;
    }
    // Bytes the encoder refuses are never sent.
    if (!encode_options(f)) {
        append_log(f, f.options.encode_refusal);
        report_set_options_failed(f);
        return;
    }
    if (group == SetOptionsGroup::B) {
        set_options_group_B(f);
    } else {
        set_options_group_C_D(f, group);
    }
}

void report_set_options_failed(Form& f) {
    f.link.reply_ready = false;
    // The user ended the exchange: the caller tells the Stop, and the chip is
    // not blamed.
    if (stopped(f)) return;
    beep_times(3);
    append_log(f, QStringLiteral("Setting options failed!"));
}

}  // namespace vrq
