#pragma once
// The data-block frames that carry the image to the chip, the echo each
// reply must carry, and how long the tool waits for it.
//
// BlockFrame (boot loader), n data bytes at address A:
//   46 B9 6A, length (2 bytes: n + 12, or n + 13 with the 16-bit sum),
//   command (00h first try, 30h retry), A (4 bytes), n (2 bytes), the bytes,
//   sum of the direction byte up to the last data byte (1 byte, or 2 bytes
//   high first), 16h. Echo: the sum of the data bytes modulo 256.
// DemoBlockFrame (a user program running the ISP DEMO loader):
//   5A A5, whole length (2 bytes: n + 14), command (B3h first, B4h retry),
//   A (4 bytes), n (2 bytes), the bytes, 16-bit sum of every byte before it
//   (high first), 16h. Echo: the sum of the data bytes as 16 bits.

#include <cstdint>
#include <vector>

#include "link/bytes.h"

namespace vrq {

// What the buffers hold where nothing was loaded; a block that reaches past
// the end of its image is padded with it.
constexpr std::uint8_t kBufferFillByte = 0x00;

struct BlockFrame {
    Bytes frame;
    int echo_sum = 0;
};

// The image bytes A .. A + n - 1; bytes outside the image read as the fill byte.
Bytes image_bytes(const std::vector<std::uint8_t>& image, std::int64_t address, int count);

BlockFrame build_block_frame(std::uint32_t address, int count, std::uint8_t command,
                             const std::vector<std::uint8_t>& image, bool checksum16);
BlockFrame build_demo_block_frame(std::uint32_t address, int count, std::uint8_t command,
                                  const std::vector<std::uint8_t>& image);

// The wait for a block's reply: by the chip's clock (4000 ms below 3 MHz down
// to 1000 ms from 12 MHz on), raised to a floor for slow links (5000 ms up
// to 1200 baud, 3000 to 2400, 2000 to 4800, 1500 to 9600).
int block_reply_timeout_ms(double MCU_clock, double baud);

// Whether a boot-loader reply (stored from its 68h byte, `count` bytes)
// accepts the block: newer boot loaders answer code 00h with the echo in
// byte 4; older ones code 80h with the echo in byte 4 or the short
// acknowledgement without data (68 00 06 80 sum 16).
bool block_reply_accepts(const std::uint8_t* reply, int count, bool newer_loader, int echo_sum);

// Whether a DemoFrame reply (stored from its 5Ah byte, `count` bytes) carries
// the echo in bytes 5 and 6 (high first); a frame too short to hold them
// there never does.
bool demo_block_reply_accepts(const std::uint8_t* reply, int count, int echo_sum);

}  // namespace vrq
