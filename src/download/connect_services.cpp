/*
 * Takes a run from the handshake to a connected chip. connect_MCU handshakes, keeps the reply code
 * and sends older boot loaders extra 80h exchanges. Unless the handshake info gave the model code,
 * it then reads the option bytes through read_options and parse_options_reply. check_MCU_type
 * compares what the chip reported with the selected model, and only a match sets
 * download.connected. Every other exit goes through the Stop click or end_with_failure, and each
 * step reads what the one before it left in the form's link, download and options state.
 */
#include "download/connect_services.h"

#include "chipdb/chipdb_form.h"
#include "download/download_rules.h"
#include "download/stop.h"
#include "link/boot_frame.h"
#include "link/firmware_facts.h"
#include "link/handshake.h"
#include "link/port_control.h"
#include "link/senders.h"
#include "options/option_exchange.h"
#include "options/option_numbers.h"
#include "options/option_states.h"
#include "platform/wait.h"
#include "report/chip_report.h"
#include "report/test_option_page.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell/waits.h"

namespace vrq {

namespace {

// The number of command-80h exchanges after the handshake with a boot loader that is not marked
// newer.
constexpr int kOlderLoaderConfirmations = 5;
// connect_MCU calls read_options up to this many times, and each call sends up to kOptionReadTries
// frames with kOptionReplyMs for each, so at most 12 sends of up to 900 ms.
constexpr int kOptionReads = 4;
constexpr int kOptionReadTries = 3;
constexpr int kOptionReplyMs = 900;

const QString kTypeIncorrect = QStringLiteral(
    "MCU Type is incorrect. please select correct MCU type and open the file again.");

// 11059200 Hz becomes 11.0592, with MHz. appended.
QString MHz_text(double hz) {
    return number_text(hz / 1000000.0) + QStringLiteral("MHz.");
}

// Past the reply's count or its buffer this reads 0, so a short reply yields zeros.
int reply_byte(const Bytes& reply, int count, int index) {
    return index >= 0 && index < count && index < static_cast<int>(reply.size()) ? reply[index] : 0;
}

}  // namespace

void set_firmware_version(Form& f, int version_byte) {
    // The flag is cleared with each new version. report_MCU_clock reads it for loaders other than
    // B, C and D onward.
    f.link.chip_double_speed = false;
    f.link.firmware_version = firmware_version_text(version_byte & 0xFF);
}

void report_MCU_clock(Form& f) {
    const double clock = f.link.clock_doubled != 0 ? 2 * f.link.MCU_clock : f.link.MCU_clock;
    const QString& letter = f.link.firmware_letter;
    if (letter == QLatin1String("B")) {
        append_log(f, QStringLiteral("Internal MCU Clock:") + MHz_text(clock));
        return;
    }
    // This is a string comparison: D and every letter sorting after it log one plain clock line.
    // The remaining letters other than B log both an internal and an external clock.
    if (letter >= QLatin1String("D")) {
        append_log(f, QStringLiteral("MCU Clock:") + MHz_text(clock));
        return;
    }
    append_log(f, QStringLiteral("Internal MCU Clock:") + MHz_text(clock));
    bool halved = f.link.chip_double_speed;
    if (letter == QLatin1String("C")) {
        const int index = option_state_index(QStringLiteral("Double_speed_YES"));
        const auto& states = f.options.chip_option_states;
        // For letter C, the Double_speed_YES option state decides the halving instead of the link
        // flag, and an index outside the states leaves the clock unhalved. For example, 22.1184
        // MHz halved logs 11.0592 external.
        halved = index >= 0 && index < static_cast<int>(states.size()) &&
                 states[static_cast<std::size_t>(index)].toDouble() > 0;
    }
    append_log(f, QStringLiteral("External MCU Clock:") + MHz_text(halved ? clock / 2 : clock));
}

bool check_MCU_type(Form& f) {
    const ModelRecord& selected = f.chipdb.selected_model;
    ChipTypeFacts facts;
    facts.firmware_letter = f.link.firmware_letter;
    facts.chip_code = f.link.chip_code_1 + f.link.chip_code_2;
    facts.detected_model_name = f.link.detected_model_name;
    facts.detected_MCU_type = f.chipdb.detected_model.MCU_type;
    if (!f.link.detected_model_name.isEmpty())
        facts.detected_AP_end = f.chipdb.detected_model.AP_end;
    facts.chip_block_size = f.chipdb.chip_block_size;
    facts.pc_block_size = f.download.pc_block_size;
    facts.selected_series = selected.series;
    facts.selected_MCU_code = selected.MCU_code;
    facts.selected_alt_MCU_code = selected.alt_MCU_code;
    facts.selected_MCU_type = selected.MCU_type;
    facts.device_box_text = f.c(QStringLiteral("txtDevice")).text();
    if (chip_type_matches(facts)) return true;

    beep_times(3);
    append_log(f, kTypeIncorrect);
    // The loaded file is dropped, so the user must open it again, as the message asks.
    f.buffers.file_loaded = false;
    f.dialogs.message(kTypeIncorrect + QStringLiteral("\r\n"));
    return false;
}

void read_options(Form& f, int) {
    // Cleared first, so any exit without a decoded reply leaves it false for connect_MCU.
    f.download.options_ok = false;
    open_ISP_port(f);
    reset_link(f);
    const Bytes frame = build_boot_frame(
        0x50, {}, f.chipdb.selected_model.checksum16 ? ChecksumKind::Sum16 : ChecksumKind::Sum8);
    for (int attempt = 0; attempt < kOptionReadTries; ++attempt) {
        // A retry first empties both port buffers and waits 50 ms, dropping bytes left from the
        // try before.
        if (attempt > 0) {
            f.port.discard_input();
            f.port.discard_output();
            delay_ms(50);
        }
        f.link.ISP_receive_enabled = true;
        delay_ms(5);
        write_frame(f, frame);
        delay_ms(3);
        platform::wait_until([&f] { return f.download.stop_requested || f.link.reply_ready; },
                             kOptionReplyMs);
        if (f.link.reply_ready || f.download.stop_requested) break;
    }
    // The options are encoded even when no reply came, and parsing follows only when one did.
    encode_options(f);
    f.options.chip_option_bytes[16] = f.options.option_byte_table[16].value;
    if (f.link.reply_ready) parse_options_reply(f);
}

bool parse_options_reply(Form& f) {
    int count = 0;
    const Bytes reply = copy_reply_frame(f.link, count);
    // The data end before the checksum and the end byte.
    const int data_count = count - 1 - (f.chipdb.selected_model.checksum16 ? 2 : 1);
    const QString version = firmware_version_text(reply_byte(reply, count, 11));

    OptionPlacement placement;
    placement.detected_option_class = f.shell.detected_option_class;
    placement.selected_series = f.chipdb.selected_model.series;
    placement.firmware_letter = f.link.firmware_letter;
    placement.firmware_version = version;
    // Placing works on a copy, so a reply that cannot be placed leaves the chip's option bytes
    // untouched and clears reply_ready.
    ChipOptionBytes placed = f.options.chip_option_bytes;
    const std::optional<bool> decode =
        place_option_bytes(reply.data(), data_count, placement, placed);
    if (!decode) {
        f.link.reply_ready = false;
        return false;
    }
    f.download.options_ok = true;
    const int version_byte = reply_byte(reply, count, 11);
    set_firmware_version(f, version_byte);
    f.options.chip_option_bytes = placed;
    // Option states are decoded anew only when place_option_bytes returns true; otherwise the
    // earlier states stay.
    if (*decode) decode_option_states(f.options, f.chipdb.selected_model.series);
    encode_options(f);

    const ChipReportFacts chip{f.link.firmware_version, f.link.firmware_letter,
                               f.link.info_flags_valid};
    const int letter_byte = reply_byte(reply, count, 12);
    const int option_byte = reply_byte(reply, count, kFirstOptionReplyIndex);
    report_chip_info(f, chip, letter_byte, option_byte, f.link.chip_double_speed,
                     f.link.info_sync_flag);
    show_test_option_panel(f, chip, version_byte, letter_byte, option_byte, false);
    return true;
}

void connect_MCU(Form& f, bool read_only) {
    reset_test_option_panel(f);
    append_log(f, QStringLiteral("We are trying to connect to target MCU ... "));
    int newbaud = 0;
    if (handshake(f, newbaud, read_only) != kHandshakeOk) {
        comStop_Download_click(f);
        return;
    }
    // Byte 3 of the handshake reply is kept as the connection's reply code.
    f.download.connection_reply_code = f.link.reply_buffer[3];
    if (!f.chipdb.selected_model.newer_loader) {
        for (int i = 0; i < kOlderLoaderConfirmations; ++i) send_command_80_and_wait(f, 0);
    }
    if (read_only) {
        comStop_Download_click(f);
        return;
    }
    if (end_if_stopped(f)) return;
    // Options are read only when the handshake info lacked a model code; a read that leaves
    // options_ok false then ends with the failure message.
    if (!f.link.info_has_model_code) {
        for (int i = 0; i < kOptionReads; ++i) {
            read_options(f, 0);
            if (f.link.reply_ready || f.download.stop_requested) break;
        }
        if (end_if_stopped(f)) return;
        if (!f.download.options_ok) {
            end_with_failure(f, QStringLiteral("Connection failed. (End: "));
            return;
        }
    }
    append_log(f, QStringLiteral("Current Baud is: ") + QString::number(newbaud) +
                      QStringLiteral(" bps."));
    // The frames are written whole and the port paces them at the new rate,
    // so no byte pacing needs recomputing here.
    if (check_MCU_type(f)) {
        // Only a type match marks the download as connected, and a mismatch falls through to the
        // Stop click.
        f.download.connected = true;
        return;
    }
    comStop_Download_click(f);
}

}  // namespace vrq
