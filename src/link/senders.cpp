#include "link/senders.h"

#include <algorithm>

#include "link/boot_frame.h"
#include "link/port_control.h"
#include "platform/wait.h"
#include "shell/form.h"
#include "shell/waits.h"

namespace vrq {

namespace {

// How much longer than its time-out a command wait may last: the time-out
// is Timer1's, and this only guards against a timer that never fires.
constexpr int kReplyTimerSlackMs = 1000;

constexpr int kDemoFinish = 0xB1;

// An ISP DEMO command goes out once the port's output has gone and 20 ms
// have passed.
void pace_demo_command(Form& f) {
    if (f.port.out_buffer_count() > 0) {
        platform::wait_until([&f] { return f.port.out_buffer_count() <= 0; }, 500);
    }
    delay_ms(20);
}

void send_demo_and_wait(Form& f, int command, int timeout_ms) {
    reset_link(f);
    f.link.demo_reply_ready = false;
    f.port.discard_input();
    f.port.discard_output();
    send_demo_command(f, command);
    platform::wait_until([&f] { return f.download.stop_requested || f.link.demo_reply_ready; },
                         timeout_ms);
}

}  // namespace

bool send_timed_frame(Form& f, const Bytes& frame, int timeout_ms) {
    reset_link(f);
    // The flags are cleared before the frame goes, so a quick reply that
    // arrives while the frame drains is not lost.
    f.link.reply_timeout = false;
    f.link.reply_error = false;
    f.link.reply_ready = false;
    f.timers.Timer1.set_enabled(false);
    // Armed whether or not the frame went: a caller that waits on regardless
    // still ends at the time-out.
    const bool sent = write_frame(f, frame);
    if (!f.link.reply_ready && !f.link.reply_error)
        f.timers.Timer1.arm(std::clamp(timeout_ms, 1, 32767));
    return sent;
}

bool send_command_frame(Form& f, int command, int timeout_ms, int parameter) {
    const ModelRecord& model = f.chipdb.selected_model;
    const ChecksumKind kind = frame_checksum_kind(f.link.CRC_mode, model.checksum16);
    const auto code = command_frame_model_code(model.MCU_code, model.alt_MCU_code,
                                               f.link.chip_code_1, f.link.chip_code_2);
    return send_timed_frame(f, build_command_frame(command, model.series, parameter, code, kind),
                            timeout_ms);
}

bool wait_command_reply(Form& f, int timeout_ms) {
    platform::wait_until(
        [&f] {
            return f.link.reply_ready || f.link.reply_error || f.link.reply_timeout ||
                   f.download.stop_requested;
        },
        std::clamp(timeout_ms, 1, 32767) + kReplyTimerSlackMs);
    return f.link.reply_ready;
}

int send_short_command(Form& f, int command) {
    reset_MSComm(f);
    if (!f.port.is_open() && reopen_ISP_port(f) == -1) return -1;
    f.timers.Timer1.set_enabled(false);
    reset_link(f);
    const auto frame = build_short_command(command, f.chipdb.selected_model.checksum16);
    if (!frame) return -1;
    write_frame_after_stop(f, *frame);
    return 0;
}

void send_command_80_and_wait(Form& f, int timeout_ms) {
    reset_link(f);
    f.link.demo_reply_ready = false;
    f.port.discard_input();
    f.port.discard_output();
    const int timeout = timeout_ms < 1 ? 200 : timeout_ms;
    send_command_frame(f, 0x80, timeout, 0);
    platform::wait_until([&f] { return f.download.stop_requested || f.link.reply_ready; }, timeout);
}

void send_demo_command(Form& f, int command) {
    pace_demo_command(f);
    write_frame(f, build_demo_command(command));
}

void send_demo_finish(Form& f) {
    pace_demo_command(f);
    write_frame_after_stop(f, build_demo_command(kDemoFinish));
}

void send_demo_connect_and_wait(Form& f) {
    send_demo_and_wait(f, 0xB0, 200);
}

void send_demo_erase_and_wait(Form& f) {
    send_demo_and_wait(f, 0xB2, 5000);
}

void send_demo_read_model_and_wait(Form& f) {
    send_demo_and_wait(f, 0xB5, 2000);
}

}  // namespace vrq
