#pragma once
// The receiver: every byte that arrives on the programming port goes through
// receive_bytes, chunk by chunk, as the port delivers it. It works in one of
// three modes, chosen by two switches of the receive state:
//   - demo_mode: ISP DEMO replies (DemoFrame, from 5Ah A5h on);
//   - debug_receive_mode: terminal bytes for the COM Tool, with the target's
//     debug frames (A5h 5Ah AAh ...) picked out of them;
//   - neither: boot-loader and board replies (BootFrame, stored from 68h on).
// It keeps all its state in ReceiveState, so a frame may arrive in any number
// of pieces, and it sets the wait flags the senders wait on.
//
// Lengths read from the wire are never trusted: a frame whose length cannot
// hold its checksum and end byte, or does not fit the buffer, is dropped at
// once, and nothing is judged before the length field itself has arrived.

#include <QtGlobal>
#include <array>
#include <cstdint>
#include <vector>

#include "link/bytes.h"

namespace vrq {

constexpr int kReplyBufferSize = 2101;  // reply_buffer indices 0..2100
constexpr int kRingArraySize = 245001;  // ring arrays, indices 0..245000
constexpr int kRingPositions = 245000;  // the ring uses positions 0..244999
constexpr int kMaxDebugFrame = 1099;    // longest debug frame kept, from AAh on
constexpr int kMinDebugFrame = 17;      // header up to R0 and the check byte
constexpr int kMinDemoFrame = 8;        // 5Ah A5h, length, code, sum, 16h

// What the COM Tool shows: a ring of the bytes received in terminal mode.
struct TerminalRing {
    std::vector<std::uint8_t> data = std::vector<std::uint8_t>(kRingArraySize);
    int read_position = 0;   // next byte to display (advanced by the display step)
    int write_position = 0;  // next free position (advanced by the receiver)
    qint64 received_count = 0;
    qint64 sent_count = 0;
    bool full() const;
};

// The capture of the first bytes received since the last clear, for Compare.
struct CompareRing {
    std::vector<std::uint8_t> data = std::vector<std::uint8_t>(kRingArraySize);
    int start_position = 0;
    int write_position = 0;
    bool full() const;
};

struct ReceiveState {
    // The frame being assembled, from its first kept byte (68h, 5Ah or AAh).
    std::array<std::uint8_t, kReplyBufferSize> reply_buffer{};
    // Bytes taken into the current frame (0: hunting); bytes beyond the
    // buffer are counted but not stored.
    int reply_count = 0;
    // The length field of the last frame whose length field arrived.
    int expected_length = 0;

    // Wait flags.
    bool reply_ready = false;       // a good boot-loader or board reply is held
    bool reply_error = false;       // a reply arrived with a wrong checksum
    bool reply_timeout = false;     // set by the reply timer, not by the receiver
    bool demo_reply_ready = false;  // a good DemoFrame is held

    // Switches that other parts set.
    bool demo_mode = false;
    bool debug_receive_mode = false;
    bool ISP_receive_enabled = false;  // boot-loader replies are kept only while set
    bool sync_hunt_mode = false;       // boot-loader replies must follow 46h B9h
    bool CRC_mode = false;             // board frames carry a CRC-16

    // Hunt flags: 46h then B9h (boot loader), A5h then 5Ah (debug frames).
    bool sync1_seen = false;
    bool sync2_seen = false;
    // How many more times the debug-frame timer may drop a started frame.
    int debug_retry_count = 0;
    // The last debug frame arrived damaged or did not fit its type, and no
    // repeat request has gone out for it yet. It outlives the read it came
    // in, so what follows it on the line cannot cancel the request.
    bool debug_repeat_owed = false;

    TerminalRing terminal_ring;
    CompareRing compare_ring;
};

enum class ReceiveEventKind {
    BootReply,             // good reply: reply_ready set
    BootReplyBadChecksum,  // complete reply, wrong checksum: reply_error set
    BootReplyDropped,      // bad end byte or impossible length: no flag
    DemoReply,             // good DemoFrame: demo_reply_ready set
    DemoReplyDropped,      // bad end byte, bad sum or impossible length: no flag
    TerminalBytes,         // a chunk received in terminal mode
    DebugFrame,            // good debug frame, for the register monitor
    DebugFrameBadCheck,    // complete debug frame with a wrong check byte (dropped)
    DebugFrameDropped,     // impossible length (outside 17..1099 bytes)
};

enum class DropReason { None, BadEndByte, BadLength, BadSum };

struct ReceiveEvent {
    ReceiveEventKind kind;
    // The frame from its first kept byte (68h, 5Ah or AAh), or the terminal
    // chunk. A good debug frame is only here: the receiver has already cleared
    // its first two bytes in reply_buffer and is hunting for the next one.
    Bytes bytes;
    DropReason reason = DropReason::None;
};

struct ReceiveResult {
    std::vector<ReceiveEvent> events;
    // A DemoFrame with a bad end byte: the port's buffers are to be emptied
    // (the receive state has already been reset).
    bool reset_link_requested = false;
    // Terminal mode only: whether TimerDebug is to run after this chunk (a
    // debug frame has begun, its AAh after A5h 5Ah, and is not yet handed
    // over, or a repeat request is owed), and that the display step
    // (TimerDebugDisplay) is to be switched on. A damaged frame is dropped at
    // once and the hunt goes on with the next byte, also within the chunk.
    bool debug_timer_on = false;
    bool display_timer_on = false;
};

// Takes one chunk of received bytes. `checksum16` is the selected model's
// 16-bit-sum flag (the board's CRC_mode wins over it).
ReceiveResult receive_bytes(ReceiveState& rx, const std::uint8_t* data, std::size_t size,
                            bool checksum16);
inline ReceiveResult receive_bytes(ReceiveState& rx, const Bytes& chunk, bool checksum16) {
    return receive_bytes(rx, chunk.data(), chunk.size(), checksum16);
}

// The receive part of reset_link: no frame held, no reply ready, the
// boot-loader hunt starts again. The bytes of the buffer stay.
void reset_receive_state(ReceiveState& rx);

// The receiver's clear step: no reply ready (either kind), nothing held, both
// hunt flags down.
void clear_receive_state(ReceiveState& rx);

// Whether a debug frame (from AAh on) has a length its type allows: an SFR
// run of at most 128 values, the 256 bytes of RAM, at most 1024 bytes of
// XRAM, a 512-byte EEPROM block; types 4 and above any length.
bool debug_frame_fits(const Bytes& frame);

// The retry tick's part: the debug frame in hand is dropped, the hunt starts
// again at A5h, and the repeat request now going out settles what was owed.
void drop_debug_frame(ReceiveState& rx);

enum class ReceiveMode { BootLoader, Demo, Terminal };

// The only way to change modes: a frame half assembled in one mode is never
// finished as a frame of the next, so every switch clears the receive state
// and the debug retries.
void set_receive_mode(ReceiveState& rx, ReceiveMode mode);
ReceiveMode receive_mode(const ReceiveState& rx);

// A copy of the whole reply buffer (2101 bytes); `count` := reply_count,
// limited to the buffer.
Bytes copy_reply_frame(const ReceiveState& rx, int& count);

}  // namespace vrq
