#include "download/connect_services.h"

#include "link/boot_frame.h"
#include "link/firmware_facts.h"
#include "link/option_services.h"
#include "link/port_control.h"
#include "options/option_states.h"
#include "platform/wait.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell/waits.h"

namespace vrq {

namespace {

QString MHz_text(double hz) {
    return QString::number(hz / 1000000.0, 'g', 15) + QStringLiteral("MHz.");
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
    if (!f.link.reply_ready) return;
    f.download.options_ok = true;
    int count = 0;
    const Bytes reply = copy_reply_frame(f.link, count);
    if (count > 11) set_firmware_version(f, reply[11]);
}

}  // namespace vrq
