#pragma once
// The chip's flash and the boot-loader commands of a download, as the chip
// sees them, attached to a BootLoaderSim through its command handlers:
//
//   84h erase: count, range (3 + 3 bytes, or six 33h), long-form padding.
//       Newer boot loaders answer code 00h (optionally with the factory
//       serial number in the data), older ones code 80h. The flash is
//       blanked (FFh) and the request recorded.
//   00h / 30h data block (first try / retry): address (4 bytes), count (2),
//       the bytes. Written into the flash; answered with the sum of the data
//       bytes modulo 256 as the first data byte, under code 00h (newer) or
//       80h (older).
//   69h end of programming (newer boot loaders): code 8Dh.
//   82h (short form behind FEh bytes): the chip leaves its boot loader and
//       starts the programmed code; no answer. The flash is kept as the
//       chip's finished image.
//
// Replies can be paced as a real line would: each reply leaves only after
// the frame it answers has arrived bit by bit and takes its own bytes' time,
// both at the chip's rate.

#include <cstdint>
#include <functional>
#include <vector>

#include "sim/boot_loader_sim.h"

namespace sim {

class DownloadCommands {
  public:
    static constexpr std::size_t kFlashSize = 0x20000;

    DownloadCommands(BootLoaderSim& chip, bool newer_loader);

    struct EraseRequest {
        int sector_count = 0;
        bool with_range = false;  // false: the six 33h bytes
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        std::size_t frame_size = 0;
    };
    struct BlockRequest {
        std::uint32_t address = 0;
        int count = 0;
        bool retry = false;
    };

    // ---- What the chip holds and was asked ------------------------------
    const std::vector<std::uint8_t>& flash() const { return flash_; }
    // Whether a byte was programmed since the last erase.
    bool written(std::uint32_t address) const;
    const std::vector<EraseRequest>& erases() const { return erases_; }
    const std::vector<BlockRequest>& blocks() const { return blocks_; }
    int end_commands() const { return end_commands_; }  // 69h
    int exits() const { return exits_; }                // 82h
    // The flash of every chip that left its boot loader, in order.
    const std::vector<std::vector<std::uint8_t>>& finished_chips() const { return finished_; }

    // ---- How the chip behaves -------------------------------------------
    // The next `times` block replies carry a wrong echo.
    void spoil_echoes(int times) { spoiled_echoes_ = times; }
    std::uint8_t end_reply_code = 0x8D;
    std::uint8_t erase_reply_code = 0x00;  // newer boot loaders
    Bytes erase_reply_data;                // e.g. the factory serial number
    // Runs when an erase request has arrived.
    std::function<void()> on_erase;
    // Runs when a block has been taken into the flash.
    std::function<void(const BlockRequest&)> on_block;
    // Runs when the chip has left its boot loader (82h): the next chip can
    // be powered on from here.
    std::function<void()> on_exit;

    // Pacing at the chip's rate with this many bits per byte (0: off).
    void set_pacing(int bits_per_byte) { bits_per_byte_ = bits_per_byte; }
    // The line time of the paced exchanges so far, in ms.
    double paced_wire_ms() const { return wire_ms_; }

  private:
    std::optional<Reply> answer(const ReceivedFrame& frame, std::uint8_t code, Bytes data);
    std::optional<Reply> erase(const ReceivedFrame& frame);
    std::optional<Reply> block(const ReceivedFrame& frame);

    BootLoaderSim& chip_;
    bool newer_;
    std::vector<std::uint8_t> flash_;
    std::vector<bool> written_;
    std::vector<EraseRequest> erases_;
    std::vector<BlockRequest> blocks_;
    std::vector<std::vector<std::uint8_t>> finished_;
    int end_commands_ = 0;
    int exits_ = 0;
    int spoiled_echoes_ = 0;
    int bits_per_byte_ = 0;
    double wire_ms_ = 0;
    double carried_ms_ = 0;
};

}  // namespace sim
