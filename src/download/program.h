#pragma once
// Programming the image into the chip: the ranges of the code (and EEPROM)
// image, the walk over them in chip blocks with four tries per block, the
// data-block frames with their echo check, and the closing exchange of the
// newer boot loaders. The outcome is in program_ok.

#include <cstdint>
#include <vector>

namespace vrq {

class Form;

using Image = std::vector<std::uint8_t>;

// "Programming... ( Begin: hh:mm:ss )", every range, then "Program OK " and
// "Verify  OK ( Total: [mm:ss] )" and the closing exchange (69h, answered
// 8Dh). program_ok is set only when every block was taken and the chip
// confirmed the end; a failure has been logged (or, after Stop, the stop
// line).
void program_code(Form& f);

// Walks first_address .. last_address (rounded up to a whole chip block, and
// at least up to 639) block by block; 0 when every block was programmed,
// -1 when one failed four times or Stop was pressed.
int program_range(Form& f, bool split_blocks, const Image& image, std::int32_t first_address,
                  std::int32_t last_address, bool check_size_limit);

// One chip block: one frame, or frames of pc_block_size bytes when
// `split_blocks`. 0 when every frame was taken, -1 otherwise.
int program_block(Form& f, bool split_blocks, std::int32_t first_address, std::int32_t last_address,
                  bool is_retry, const Image& image);

// One data-block frame (boot-loader form, or ISP DEMO form while demo_mode),
// its reply and echo check. 0 when taken, -1 otherwise.
int send_block(Form& f, std::int32_t address, int count, bool is_retry, const Image& image);

}  // namespace vrq
