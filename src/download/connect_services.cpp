#include "download/connect_services.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "chipdb/chip_lookup.h"
#include "link/boot_frame.h"
#include "link/firmware_facts.h"
#include "link/port_control.h"
#include "options/option_exchange.h"
#include "options/option_states.h"
#include "platform/wait.h"
#include "report/chip_report.h"
#include "report/test_option_page.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell/waits.h"

namespace vrq {

namespace {

QString MHz_text(double hz) {
    return QString::number(hz / 1000000.0, 'g', 15) + QStringLiteral("MHz.");
}

// Index of the first option byte of an options reply; the report reads it
// whatever the layout.
constexpr int kFirstOptionIndex = 13;

// Where an options reply's bytes go, by the selected series and the boot
// loader's layout.
struct OptionsPlacement {
    std::vector<std::pair<std::size_t, std::size_t>> bytes;  // chip byte <- reply index
    bool chip_byte_0_unused = false;                         // chip byte 0 := 255
    bool decode_states = false;
    int last_index = kFirstOptionIndex;  // the last reply index read
};

OptionsPlacement options_placement(const Form& f, const QString& version) {
    OptionsPlacement p;
    auto place = [&p](std::initializer_list<int> chip_bytes, int first_index) {
        int index = first_index;
        for (const int byte : chip_bytes) {
            p.bytes.emplace_back(static_cast<std::size_t>(byte), static_cast<std::size_t>(index));
            p.last_index = std::max(p.last_index, index);
            ++index;
        }
    };
    const int series = f.chipdb.selected_model.series;
    if (f.shell.detected_option_class == 4) {
        place({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 13);
        return p;
    }
    p.decode_states = true;
    if (is_series_11_to_13(series) || series == 2) {
        place({1}, 13);
    } else if (series == 0 || series == 1) {
        p.decode_states = false;
    } else if (series >= 7) {
        place({0, 1, 2, 3, 8, 9}, 13);
    } else if (newer_option_order(f.link.firmware_letter, version)) {
        place({0, 1, 2, 3, 8, 9}, 19);
    } else {
        place({2, 3, 8, 10, 11}, 13);
        p.chip_byte_0_unused = true;
    }
    return p;
}

}  // namespace

void set_firmware_version(Form& f, int version_byte) {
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
    if (letter >= QLatin1String("D")) {
        append_log(f, QStringLiteral("MCU Clock:") + MHz_text(clock));
        return;
    }
    append_log(f, QStringLiteral("Internal MCU Clock:") + MHz_text(clock));
    bool halved = f.link.chip_double_speed;
    if (letter == QLatin1String("C")) {
        const int index = option_state_index(QStringLiteral("Double_speed_YES"));
        const auto& states = f.options.chip_option_states;
        halved = index >= 0 && index < static_cast<int>(states.size()) &&
                 states[static_cast<std::size_t>(index)].toDouble() > 0;
    }
    append_log(f, QStringLiteral("External MCU Clock:") + MHz_text(halved ? clock / 2 : clock));
}

bool check_MCU_type(Form&) {
    return true;
}

void read_options(Form& f, int) {
    f.download.options_ok = false;
    open_ISP_port(f);
    reset_link(f);
    const Bytes frame = build_boot_frame(
        0x50, {}, f.chipdb.selected_model.checksum16 ? ChecksumKind::Sum16 : ChecksumKind::Sum8);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) {
            f.port.discard_input();
            f.port.discard_output();
            delay_ms(50);
        }
        f.link.ISP_receive_enabled = true;
        delay_ms(5);
        write_frame(f, frame);
        delay_ms(3);
        platform::wait_until([&f] { return f.download.stop_requested || f.link.reply_ready; }, 900);
        if (f.link.reply_ready || f.download.stop_requested) break;
    }
    encode_options(f);
    f.options.chip_option_bytes[16] = f.options.option_byte_table[16].value;
    if (f.link.reply_ready) parse_options_reply(f);
}

bool parse_options_reply(Form& f) {
    LinkState& link = f.link;
    const ModelRecord& model = f.chipdb.selected_model;
    const int held = std::clamp(link.reply_count, 0, kReplyBufferSize);
    // The data end before the checksum and the end byte.
    const int last_data = held - 2 - (model.checksum16 ? 2 : 1);
    const auto& reply = link.reply_buffer;
    if (last_data < kFirstOptionIndex) {
        link.reply_ready = false;
        return false;
    }
    const QString version = firmware_version_text(reply[11]);
    const OptionsPlacement placement = options_placement(f, version);
    if (last_data < placement.last_index) {
        link.reply_ready = false;
        return false;
    }

    f.download.options_ok = true;
    set_firmware_version(f, reply[11]);
    ChipOptionBytes& chip = f.options.chip_option_bytes;
    for (const auto& [byte, index] : placement.bytes) chip[byte] = reply[index];
    if (placement.chip_byte_0_unused) chip[0] = 255;
    if (placement.decode_states) decode_option_states(f.options, model.series);
    encode_options(f);

    const ChipReportFacts facts{link.firmware_version, link.firmware_letter, link.info_flags_valid};
    report_chip_info(f, facts, reply[12], reply[kFirstOptionIndex], link.chip_double_speed,
                     link.info_sync_flag);
    show_test_option_panel(f, facts, reply[11], reply[12], reply[kFirstOptionIndex], false);
    return true;
}

}  // namespace vrq
