#include "offline/board_link.h"

#include <algorithm>

#include "link/port_control.h"
#include "link/senders.h"
#include "shell/form.h"

namespace vrq {

bool board_exchange(Form& f, int command, int timeout_ms, int parameter, bool filler) {
    // The filler is the frame's tail: it goes with the frame or not at all.
    if (send_command_frame(f, command, timeout_ms, parameter) && filler)
        write_frame_after_stop(f, Bytes{0xAA});
    return wait_command_reply(f, timeout_ms);
}

bool exchange_until_answered(Form& f, int tries, int command, int timeout_ms, int parameter,
                             bool filler) {
    for (int i = 0; i < tries && !f.download.stop_requested; ++i) {
        if (board_exchange(f, command, timeout_ms, parameter, filler)) return true;
    }
    return false;
}

BoardReply board_reply(const Form& f) {
    BoardReply reply;
    if (!f.link.reply_ready) return reply;
    int count = 0;
    const Bytes frame = copy_reply_frame(f.link, count);
    // 68h, length, code, data, CRC (two bytes), 16h.
    const int length = std::min<int>(frame[2], count);
    if (length < 7) return reply;
    reply.code = frame[3];
    reply.data.assign(frame.begin() + 4, frame.begin() + (length - 3));
    return reply;
}

}  // namespace vrq
