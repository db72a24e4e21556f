/*
 * Simulates a chip's flash during a download by installing handlers on the BootLoaderSim for erase
 * (84h), data blocks (00h first try, 30h retry), end of programming (69h) and exit (82h). Each
 * handler records what it was asked in a vector the test inspects, updates the flash image and its
 * written map, and builds its reply through answer(), which can add a line delay. Exit copies the
 * flash into the finished images and powers the chip off without answering.
 */
#include "sim/sim_download_commands.h"

#include <cmath>

namespace sim {

DownloadCommands::DownloadCommands(BootLoaderSim& chip, bool newer_loader)
    : chip_(chip), newer_(newer_loader), flash_(kFlashSize, 0xFF), written_(kFlashSize, false) {
    chip_.set_handler(0x84, [this](BootLoaderSim&, const ReceivedFrame& f) { return erase(f); });
    chip_.set_handler(0x00, [this](BootLoaderSim&, const ReceivedFrame& f) { return block(f); });
    chip_.set_handler(0x30, [this](BootLoaderSim&, const ReceivedFrame& f) { return block(f); });
    chip_.set_handler(0x69, [this](BootLoaderSim&, const ReceivedFrame& f) {
        ++end_commands_;
        return answer(f, end_reply_code, {});
    });
    chip_.set_handler(0x82, [this](BootLoaderSim& chip, const ReceivedFrame&) {
        ++exits_;
        // The image is copied here before on_exit runs, so a next chip's erase, which refills
        // flash_, leaves this record as it was.
        finished_.push_back(flash_);
        // The chip runs its new code and no longer listens.
        chip.power_off();
        if (on_exit) on_exit();
        return std::optional<Reply>();
    });
}

bool DownloadCommands::written(std::uint32_t address) const {
    return address < written_.size() && written_[address];
}

std::optional<Reply> DownloadCommands::answer(const ReceivedFrame& frame, std::uint8_t code,
                                              Bytes data) {
    Reply reply{code, std::move(data)};
    // Example with 10 bits per byte at 9600 baud, a 10-byte frame and a 5-byte reply:
    // 1000*10*15/9600 = 15.625 ms, so the delay is 15 and 0.625 is carried; the next such reply is
    // due 16.25, gets 16 and carries 0.25.
    if (bits_per_byte_ > 0 && chip_.chip_rate() > 0) {
        const std::size_t reply_size = chip_frame(code, reply.data, chip_.profile().sum16).size();
        const double ms = 1000.0 * bits_per_byte_ *
                          static_cast<double>(frame.raw.size() + reply_size) / chip_.chip_rate();
        wire_ms_ += ms;
        // Whole milliseconds per reply; the rest is carried to the next one.
        const double due = ms + carried_ms_;
        reply.delay_ms = static_cast<int>(std::floor(due));
        carried_ms_ = due - reply.delay_ms;
    }
    return reply;
}

std::optional<Reply> DownloadCommands::erase(const ReceivedFrame& frame) {
    const Bytes& d = frame.data;
    // Count plus six range bytes are needed; a shorter frame gets no reply at all.
    if (d.size() < 7) return std::nullopt;
    EraseRequest request;
    request.sector_count = d[0];
    request.frame_size = frame.raw.size();
    bool all_33 = true;
    for (int i = 1; i <= 6; ++i) all_33 = all_33 && d[static_cast<std::size_t>(i)] == 0x33;
    request.with_range = !all_33;
    if (request.with_range) {
        request.start = (std::uint32_t{d[1]} << 16) | (std::uint32_t{d[2]} << 8) | d[3];
        request.end = (std::uint32_t{d[4]} << 16) | (std::uint32_t{d[5]} << 8) | d[6];
    }
    erases_.push_back(request);
    if (on_erase) on_erase();
    // The whole flash is blanked whatever range was sent.
    std::fill(flash_.begin(), flash_.end(), 0xFF);
    std::fill(written_.begin(), written_.end(), false);
    if (newer_) return answer(frame, erase_reply_code, erase_reply_data);
    return answer(frame, 0x80, {});
}

std::optional<Reply> DownloadCommands::block(const ReceivedFrame& frame) {
    const Bytes& d = frame.data;
    if (d.size() < 6) return std::nullopt;
    const std::uint32_t address = (std::uint32_t{d[0]} << 24) | (std::uint32_t{d[1]} << 16) |
                                  (std::uint32_t{d[2]} << 8) | d[3];
    // Big-endian count; the frame must hold exactly 6 + count bytes, e.g. count 0100h needs 262
    // data bytes, otherwise no reply.
    const int count = (d[4] << 8) | d[5];
    if (d.size() != static_cast<std::size_t>(6 + count)) return std::nullopt;
    blocks_.push_back(BlockRequest{address, count, frame.command == 0x30});
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t byte = d[static_cast<std::size_t>(6 + i)];
        sum += byte;
        const std::size_t at = address + static_cast<std::size_t>(i);
        // Bytes past kFlashSize still count towards the echo but are not stored.
        if (at < flash_.size()) {
            flash_[at] = byte;
            written_[at] = true;
        }
    }
    if (on_block) on_block(blocks_.back());
    // Example: data 80h, 90h sums to 110h, echo 10h; a spoiled echo becomes 4Ah.
    std::uint8_t echo = static_cast<std::uint8_t>(sum & 0xFF);
    if (spoiled_echoes_ > 0) {
        --spoiled_echoes_;
        echo = static_cast<std::uint8_t>(echo ^ 0x5A);
    }
    return answer(frame, newer_ ? 0x00 : 0x80, {echo});
}

}  // namespace sim
