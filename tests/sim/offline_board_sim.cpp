/*
 * Simulates the off-line programmer board over a pseudo-terminal. Readable data reaches
 * on_readable, which feeds take_byte one byte at a time. take_byte finds the frame start and
 * length, finish_frame checks the CRC and records the frame, and answer builds the reply, updates
 * the two memory parts and applies any fault taken from take_fault. rx_, part_ and powered_
 * persist between reads, so a frame may span several chunks, and power or part changes affect only
 * later frames.
 */
#include "sim/offline_board_sim.h"

#include <algorithm>

namespace sim {

namespace {

constexpr int kMemorySize = 0x10000;
constexpr int kShortestFrame = 7;    // 6Ah, length, command, CRC, 16h
constexpr int kLongestFrame = 4096;  // far beyond any block the board takes
constexpr std::uint8_t kFiller = 0xAA;

bool is_block(std::uint8_t command) {
    return command == 0x00 || command == 0x30;
}

// The commands the board answers; the sorter's frame and unknown ones it
// does not.
bool is_answered(std::uint8_t command) {
    switch (command) {
        case 0x80:
        case 0x0C:
        case 0x0E:
        case 0x84:
        case 0x86:
            return true;
        default:
            return is_block(command);
    }
}

// The address a block frame names: its data start 00 00, address, count.
int block_address(const Bytes& data) {
    // A data field shorter than four bytes gives kAny, so such a block matches only faults
    // injected without an address.
    return data.size() >= 4 ? data[2] << 8 | data[3] : OfflineBoardSim::kAny;
}

}  // namespace

std::uint16_t board_crc16(const std::uint8_t* data, std::size_t size) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

Bytes OfflineBoardSim::board_frame(std::uint8_t code, const Bytes& data) {
    const int length = static_cast<int>(data.size()) + kShortestFrame;
    Bytes frame;
    frame.reserve(static_cast<std::size_t>(length) + 2);
    for (const int byte : {0x46, 0xB9, 0x68, length >> 8, length & 0xFF, int{code}})
        frame.push_back(static_cast<std::uint8_t>(byte));
    for (const std::uint8_t byte : data) frame.push_back(byte);
    // The CRC covers the direction byte through the last data byte and is sent low byte first.
    const std::uint16_t crc = board_crc16(frame.data() + 2, frame.size() - 2);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    frame.push_back(0x16);
    return frame;
}

OfflineBoardSim::OfflineBoardSim(BoardProfile profile)
    : profile_(profile),
      part1_(kMemorySize, 0xFF),
      part2_(kMemorySize, 0xFF),
      written1_(kMemorySize, false),
      written2_(kMemorySize, false) {
    // Without a working pseudo-terminal, no read hooks are connected.
    if (pty_.ok()) {
        notifier_ = std::make_unique<QSocketNotifier>(pty_.master_fd(), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { on_readable(); });
        pty_.on_taken_ahead(this, [this] { on_readable(); });
    }
}

OfflineBoardSim::~OfflineBoardSim() = default;

void OfflineBoardSim::install(platform::SettingsStore& store, int comm_port) const {
    pty_.install(store, comm_port);
}

void OfflineBoardSim::inject(Fault fault, int command, int times, int address) {
    // A count of zero adds nothing, and a negative count stays in effect permanently.
    if (times != 0) faults_.push_back(FaultEntry{fault, command, times, address});
}

std::vector<BoardFrame> OfflineBoardSim::frames_with(std::uint8_t command) const {
    std::vector<BoardFrame> found;
    for (const BoardFrame& frame : frames_)
        if (frame.command == command) found.push_back(frame);
    return found;
}

bool OfflineBoardSim::written(int part, int address) const {
    if (address < 0 || address >= kMemorySize) return false;
    return part == 2 ? written2_[address] : written1_[address];
}

void OfflineBoardSim::on_readable() {
    for (const LineChunk& chunk : pty_.read_chunks()) {
        // Parity is updated per chunk, so a frame records the parity of the chunk that carried its
        // last byte.
        line_parity_ = chunk.line.parity;
        for (const char byte : chunk.bytes) take_byte(static_cast<std::uint8_t>(byte));
    }
}

void OfflineBoardSim::take_byte(std::uint8_t byte) {
    static const std::uint8_t kStart[] = {0x46, 0xB9, 0x6A};
    if (rx_.size() < 3) {
        if (byte == kStart[rx_.size()]) {
            rx_.push_back(byte);
            return;
        }
        const bool started = !rx_.empty();
        rx_.clear();
        // A broken start that is itself 46h begins a new frame. Any other stray byte counts as
        // filler only when it is AAh and nothing had started; otherwise it counts as noise. In
        // both cases it goes to on_outside_byte.
        if (started && byte == kStart[0]) {
            rx_.push_back(byte);
        } else {
            ++(byte == kFiller && !started ? filler_bytes_ : noise_bytes_);
            if (on_outside_byte) on_outside_byte(byte);
        }
        return;
    }
    rx_.push_back(byte);
    if (rx_.size() == 5) {
        rx_length_ = rx_[3] << 8 | rx_[4];
        // An impossible length drops all five bytes as noise, and the search for the next start
        // begins again.
        if (rx_length_ < kShortestFrame || rx_length_ > kLongestFrame) {
            noise_bytes_ += static_cast<int>(rx_.size());
            rx_.clear();
        }
        return;
    }
    // The frame is complete at the length plus the two uncounted start bytes; for example, a
    // length of 9 ends at the eleventh byte.
    if (rx_.size() > 5 && static_cast<int>(rx_.size()) == rx_length_ + 2) finish_frame();
}

void OfflineBoardSim::finish_frame() {
    BoardFrame frame;
    frame.raw = rx_;
    rx_.clear();
    const Bytes& raw = frame.raw;
    const std::size_t n = raw.size();
    // n - 5 leaves out the two leading bytes, the two CRC bytes and the end byte.
    const std::uint16_t crc = board_crc16(raw.data() + 2, n - 5);
    frame.good = raw[n - 1] == 0x16 && raw[n - 3] == (crc & 0xFF) && raw[n - 2] == (crc >> 8);
    frame.command = raw[5];
    frame.data.assign(raw.begin() + 6, raw.end() - 3);
    frame.powered = powered_;
    frame.line_parity = line_parity_;
    frame.part = part_;
    frames_.push_back(frame);
    if (on_frame) on_frame(frame);
    // Bad frames are recorded and shown to on_frame, but never answered.
    if (!frame.good) return;
    if (powered_) {
        answer(frame);
    } else {
        leave_unanswered(frame);
    }
}

void OfflineBoardSim::leave_unanswered(const BoardFrame& frame) {
    if (on_unanswered && is_answered(frame.command)) on_unanswered(frame);
}

bool OfflineBoardSim::take_fault(int command, int address, Fault& fault) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        // The first matching entry wins, so earlier injections take precedence.
        if (it->command != kAny && it->command != command) continue;
        if (it->address != kAny && it->address != address) continue;
        fault = it->fault;
        // A positive count is used up, and the entry is removed when it reaches zero. Returning at
        // once keeps the erase from disturbing the loop.
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        return true;
    }
    return false;
}

void OfflineBoardSim::answer(const BoardFrame& frame) {
    Fault fault = Fault::NoAnswer;
    const bool block = is_block(frame.command);
    const bool faulty =
        take_fault(block ? kBlock : frame.command, block ? block_address(frame.data) : kAny, fault);
    if (faulty && fault == Fault::NoAnswer) {
        leave_unanswered(frame);
        return;
    }
    const bool refused = faulty && fault == Fault::Refuse;

    std::uint8_t code = frame.command;
    Bytes data;
    switch (frame.command) {
        case 0x80:
            break;
        case 0x0C:
            data = {profile_.version};
            break;
        case 0x0E:
            code = profile_.info_code;
            data = {profile_.info_flag, profile_.capacity_kb};
            break;
        case 0x84:
            // A refused erase or part switch leaves memory and the current part unchanged and
            // answers 81h.
            if (refused) break;
            std::fill(part1_.begin(), part1_.end(), 0xFF);
            std::fill(part2_.begin(), part2_.end(), 0xFF);
            std::fill(written1_.begin(), written1_.end(), false);
            std::fill(written2_.begin(), written2_.end(), false);
            part_ = 1;
            ++erases_;
            break;
        case 0x86:
            if (!refused) part_ = 2;
            break;
        case 0x00:
        case 0x30: {
            code = 0x80;
            const Bytes& d = frame.data;
            const int address = d.size() >= 6 ? d[2] << 8 | d[3] : -1;
            const int count = d.size() >= 6 ? d[4] << 8 | d[5] : -1;
            // For example, data 00 00 12 34 00 02 followed by two bytes names address 1234h with
            // count 2 and is 8 bytes long, so it fits. A block that does not fit answers 81h and
            // is not listed in blocks.
            const bool fits = d.size() >= 6 && d[0] == 0 && d[1] == 0 && count >= 1 &&
                              static_cast<int>(d.size()) == 6 + count &&
                              address + count <= kMemorySize;
            if (!fits) {
                code = 0x81;
                break;
            }
            blocks_.push_back(BoardBlock{part_, frame.command, address, count});
            // Refused blocks are listed but not stored.
            if (refused) break;
            Bytes& memory = part_ == 2 ? part2_ : part1_;
            std::vector<bool>& marks = part_ == 2 ? written2_ : written1_;
            std::copy(d.begin() + 6, d.end(), memory.begin() + address);
            std::fill(marks.begin() + address, marks.begin() + address + count, true);
            break;
        }
        default:
            // Returning here sends no reply and does not call on_unanswered.
            return;  // the sorter's frame and anything unknown
    }
    if (refused) code = 0x81;
    Bytes reply = board_frame(code, data);
    // Flipping the CRC's low byte spoils the reply while its length and end byte stay correct.
    if (faulty && fault == Fault::BadCRC) reply[reply.size() - 3] ^= 0xFF;
    pty_.write(reply);
}

}  // namespace sim
