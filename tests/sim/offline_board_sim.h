#pragma once
// A simulated off-line programmer board behind a pseudo-terminal, written
// from the board's side of its protocol and apart from the program's frame
// and CRC code.
//
// Every frame in both directions is a BootFrame with a CRC-16/MODBUS (low
// byte first) over the bytes from the direction byte to the last data byte:
//   PC to board:  46 B9 6A  len_hi len_lo  command  data...  crc_lo crc_hi  16
//   board to PC:  46 B9 68  len_hi len_lo  code     data...  crc_lo crc_hi  16
// The length counts from the direction byte to the end byte.
//
// What the board does while switched on:
//   80h  power-on / synchronisation      answers 80h
//   0Ch  version                         answers 0Ch with its version byte
//   0Eh  board information               answers (0Eh) with its flag and its
//                                        capacity in KB
//   84h  erase                           both parts to FFh, answers 84h
//   86h  open the second part            later blocks go to part 2, answers 86h
//   00h / 30h  block (30h: repeated)     00 00, address, count (16 bits
//                                        each), the bytes; stored, answers 80h
// F0h (the sorter's start frame) and the AAh byte after a power-on frame are
// recorded and not answered. Switched off it records and answers nothing.
//
// Everything received is recorded: frames with the line parity they came
// at, the blocks and the memory of each part. Answers can be withheld,
// spoiled or refused (81h) on request, also for the blocks at one address
// only; a hook sees every frame before the board answers it, and another
// every frame the board leaves unanswered, so a test can end the PC's wait
// there instead of sitting out its time-out.

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "sim/boot_wire.h"
#include "sim/pty_pair.h"

namespace platform {
class SettingsStore;
}

namespace sim {

// CRC-16/MODBUS, bit by bit.
std::uint16_t board_crc16(const std::uint8_t* data, std::size_t size);

struct BoardProfile {
    std::uint8_t version = 0x17;  // 1.7
    std::uint8_t info_flag = 0x00;
    std::uint8_t capacity_kb = 64;
    std::uint8_t info_code = 0x0E;  // the code of the information reply
};

struct BoardFrame {
    std::uint8_t command = 0;
    Bytes data;            // between the command and the CRC
    Bytes raw;             // the whole frame from 46h
    bool good = false;     // length, CRC and end byte right
    bool powered = false;  // the board was on when it came
    Parity line_parity = Parity::None;
    int part = 1;
};

struct BoardBlock {
    int part = 1;
    std::uint8_t command = 0;  // 00h, or 30h for the first block of a repeated step
    int address = 0;
    int count = 0;
};

class OfflineBoardSim : public QObject {
  public:
    explicit OfflineBoardSim(BoardProfile profile = {});
    ~OfflineBoardSim() override;

    bool ok() const { return pty_.ok(); }
    const QString& device_path() const { return pty_.slave_path(); }
    // Maps "COMn" to this board in the settings store (section "Ports").
    void install(platform::SettingsStore& store, int comm_port) const;

    BoardProfile& profile() { return profile_; }
    void power_on() { powered_ = true; }
    void power_off() { powered_ = false; }
    bool powered() const { return powered_; }

    // Misbehaviour for the next `times` answers to `command` (kBlock for the
    // block frames, kAny for every frame); `times` < 0: always. With an
    // `address`, only the blocks that start there count.
    static constexpr int kAny = -1;
    static constexpr int kBlock = 0x100;
    enum class Fault { NoAnswer, BadCRC, Refuse };
    void inject(Fault fault, int command, int times = 1, int address = kAny);

    // Sees every frame after it was recorded and before it is answered.
    std::function<void(const BoardFrame&)> on_frame;
    // Sees every frame the board would answer when switched on and without
    // a fault, but leaves unanswered.
    std::function<void(const BoardFrame&)> on_unanswered;
    // Sees every byte received outside a frame (the AAh after a power-on frame).
    std::function<void(std::uint8_t)> on_outside_byte;

    const std::vector<BoardFrame>& frames() const { return frames_; }
    std::vector<BoardFrame> frames_with(std::uint8_t command) const;
    const std::vector<BoardBlock>& blocks() const { return blocks_; }
    int filler_bytes() const { return filler_bytes_; }
    int noise_bytes() const { return noise_bytes_; }
    int erases() const { return erases_; }

    // The board's memory as written, by part (1, or 2 after 86h); FFh where
    // nothing was written since the last erase.
    const Bytes& memory(int part) const { return part == 2 ? part2_ : part1_; }
    bool written(int part, int address) const;

    // A board frame as the board sends it.
    static Bytes board_frame(std::uint8_t code, const Bytes& data);

  private:
    void on_readable();
    void take_byte(std::uint8_t byte);
    void finish_frame();
    void answer(const BoardFrame& frame);
    void leave_unanswered(const BoardFrame& frame);
    bool take_fault(int command, int address, Fault& fault);

    PtyPair pty_;
    std::unique_ptr<QSocketNotifier> notifier_;
    BoardProfile profile_;
    bool powered_ = false;
    int part_ = 1;

    // The frame being received: raw bytes from 46h, and the length once known.
    Bytes rx_;
    int rx_length_ = 0;
    Parity line_parity_ = Parity::None;  // as the frame's last byte was sent

    struct FaultEntry {
        Fault fault;
        int command;
        int times;
        int address;
    };
    std::vector<FaultEntry> faults_;

    std::vector<BoardFrame> frames_;
    std::vector<BoardBlock> blocks_;
    int filler_bytes_ = 0;
    int noise_bytes_ = 0;
    int erases_ = 0;
    Bytes part1_;
    Bytes part2_;
    std::vector<bool> written1_;
    std::vector<bool> written2_;
};

}  // namespace sim
