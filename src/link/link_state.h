#pragma once
// What the form knows about the serial link and the boot-loader protocol.
//
// The receive state (reply_buffer, reply_count, the wait flags, the receive
// switches, the hunt flags and the COM Tool's rings) is the base, so its
// fields read as f.link.reply_ready, f.link.reply_buffer ... and the receiver
// works on f.link directly.

#include <QString>
#include <array>

#include "link/receiver.h"

namespace vrq {

struct LinkState : ReceiveState {
    // ---- The line -------------------------------------------------------
    // The programming link uses a parity bit, and then even (true) or odd.
    bool serial_parity_on = false;
    bool serial_even_parity = true;
    // The starting rate of the link (cobBaudMin when the handshake began), as
    // digits; it stays the starting rate after the link has moved.
    QString current_baud;

    // ---- What the information frame told --------------------------------
    // The chip's clock in Hz as measured from the frame (0 after a failed
    // measurement, never the previous chip's value).
    double MCU_clock = 0;
    // The model name the chip's code names; empty when it names none.
    QString detected_model_name;
    QString chip_code_1;               // byte 23, two upper-case hex digits
    QString chip_code_2;               // byte 24 of a two-byte code, else empty
    QString chip_code_ext;             // bytes 55..56 as four hex digits, or empty
    QString firmware_version;          // "5.8"; empty for version 0.0
    QString firmware_letter;           // one character
    bool info_has_model_code = false;  // the frame carried the model code
    bool info_flags_valid = false;     // the frame carried the flags byte
    bool info_sync_flag = false;       // flags bit 7
    int firmware_size_limit = 0;       // code bytes an older boot loader accepts
    int clock_doubled = 0;             // flags And 20h: 0 or 32
    // The chip runs its double-speed option (set by the chip report).
    bool chip_double_speed = false;
    // Payload of the internal-RC setting frame (series 15 and 16).
    std::array<int, 7> baud_setup_bytes{};
    // The chip's serial number from the erase reply (14 hex digits).
    QString factory_serial_number;

    // ---- The negotiated rate --------------------------------------------
    // Reload pair for single speed, and for double speed; sent again with
    // the option bytes after programming.
    int new_baud_TH = 0;
    int new_baud_TL = 0;
    int other_speed_TH = 0;
    int other_speed_TL = 0;
    // "[mm:ss]": how long the move to the faster rate took.
    QString reconnect_time_text;
    // The chip's silence after a frame of this connection was told as a
    // failed connection: that is the connection's ending, and a Stop that
    // came while it was told adds no second one.
    bool silence_told = false;
    // The log line that tells what the next frame does, appended as that
    // frame goes out (tell_with_next_frame).
    QString line_with_next_frame;
};

}  // namespace vrq
