/*
 * Builds the two data-block frames that carry image bytes to a boot loader or to a user program's
 * DEMO loader, and judges the replies to them. Each builder pads its block through image_bytes and
 * keeps the data's echo sum beside the frame, so the matching accepts function can compare it with
 * the reply.
 */
#include "download/block_frames.h"

#include "link/boot_frame.h"

namespace vrq {

namespace {

// Writes the low 16 bits, high byte first: 140 gives 00h 8Ch.
void put16(Bytes& out, int value) {
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void put32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

}  // namespace

// A non-positive count gives an empty block. With a 100-byte image, address 96 and count 8 give
// four image bytes, then four fill bytes; negative addresses read as fill too.
Bytes image_bytes(const std::vector<std::uint8_t>& image, std::int64_t address, int count) {
    Bytes bytes(static_cast<std::size_t>(count > 0 ? count : 0), kBufferFillByte);
    for (int i = 0; i < count; ++i) {
        const std::int64_t at = address + i;
        if (at >= 0 && at < static_cast<std::int64_t>(image.size()))
            bytes[static_cast<std::size_t>(i)] = image[static_cast<std::size_t>(at)];
    }
    return bytes;
}

BlockFrame build_block_frame(std::uint32_t address, int count, std::uint8_t command,
                             const std::vector<std::uint8_t>& image, bool checksum16) {
    BlockFrame out;
    const Bytes data = image_bytes(image, address, count);
    Bytes& f = out.frame;
    f = {0x46, 0xB9, 0x6A};
    // Counts from 6Ah to 16h: 6Ah, two length bytes, command, four address bytes, two count bytes,
    // n data bytes, a one-byte sum and 16h make n + 12, so 128 bytes give 140.
    put16(f, count + (checksum16 ? 13 : 12));
    f.push_back(command);
    put32(f, address);
    put16(f, count);
    f.insert(f.end(), data.begin(), data.end());
    std::uint32_t sum = 0;
    // Starting at index 2 leaves 46h B9h out of the sum.
    for (std::size_t i = 2; i < f.size(); ++i) sum += f[i];
    if (checksum16) {
        put16(f, static_cast<int>(sum % 65535));
    } else {
        f.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    }
    f.push_back(0x16);
    int echo = 0;
    for (const std::uint8_t b : data) echo += b;
    out.echo_sum = echo & 0xFF;
    return out;
}

BlockFrame build_demo_block_frame(std::uint32_t address, int count, std::uint8_t command,
                                  const std::vector<std::uint8_t>& image) {
    BlockFrame out;
    const Bytes data = image_bytes(image, address, count);
    Bytes& f = out.frame;
    f = {0x5A, 0xA5};
    // This length covers the whole frame, 5Ah A5h included: 128 data bytes give 142.
    put16(f, count + 14);
    f.push_back(command);
    put32(f, address);
    put16(f, count);
    f.insert(f.end(), data.begin(), data.end());
    std::uint32_t sum = 0;
    for (const std::uint8_t b : f) sum += b;
    put16(f, static_cast<int>(sum & 0xFFFF));
    f.push_back(0x16);
    int echo = 0;
    for (const std::uint8_t b : data) echo += b;
    out.echo_sum = echo & 0xFFFF;
    return out;
}

int block_reply_timeout_ms(double MCU_clock, double baud) {
    int interval = 1000;
    if (MCU_clock < 3000000) {
        interval = 4000;
    } else if (MCU_clock < 4000000) {
        interval = 3000;
    } else if (MCU_clock < 6000000) {
        interval = 2000;
    } else if (MCU_clock < 8000000) {
        interval = 1500;
    } else if (MCU_clock < 12000000) {
        interval = 1200;
    }
    int floor = 0;
    if (baud <= 1200) {
        floor = 5000;
    } else if (baud <= 2400) {
        floor = 3000;
    } else if (baud <= 4800) {
        floor = 2000;
    } else if (baud <= 9600) {
        floor = 1500;
    }
    // The larger value wins: 11059200 Hz at 2400 baud gives 3000 ms, and 24 MHz at 115200 baud
    // gives 1000.
    return interval > floor ? interval : floor;
}

bool block_reply_accepts(const std::uint8_t* reply, int count, bool newer_loader, int echo_sum) {
    if (!reply || count < 4) return false;
    const int code = reply[3];
    const bool has_echo = count > 4;
    if (newer_loader) return code == 0x00 && has_echo && reply[4] == (echo_sum & 0xFF);
    if (code != 0x80) return false;
    // Bytes 1 and 2 are the reply's length, and 00h 06h marks the short acknowledgement without an
    // echo.
    const bool short_ack = reply[1] == 0x00 && reply[2] == 0x06;
    return short_ack || (has_echo && reply[4] == (echo_sum & 0xFF));
}

bool demo_block_reply_accepts(const std::uint8_t* reply, int count, int echo_sum) {
    // Bytes 5 and 6 are read only after demo_frame_carries passes for index 6.
    if (!demo_frame_carries(reply, count, 6)) return false;
    return ((reply[5] << 8) | reply[6]) == (echo_sum & 0xFFFF);
}

}  // namespace vrq
