#pragma once
// Writing the finished image into a connected off-line board: the erase,
// the first part in 512-byte steps of block frames, and, unless the board's
// version and information flag say one part is enough, the second part
// (command 86h, a fresh synchronisation, then the data part or the upper
// code). Every frame carries a CRC-16 (CRC_mode) and is answered before the
// next one goes.
//
// The procedures return 0 for success and -1 for a failure or Stop.

#include <QString>
#include <cstdint>

#include "buffers/buffers_state.h"
#include "offline/board_image.h"

namespace vrq {

class Form;

// The board's version byte from its text ("17" -> 0x17); 0 for none.
int board_version_byte(const QString& board_version);
// Boards from version 1.7 on take the first part up to 0xF7FF, older ones
// up to 0xF3FF.
std::int32_t board_first_part_end(int version_byte);
// A second part follows unless the board is 1.5 or 1.7 and later with its
// information flag clear.
bool board_needs_second_part(int version_byte, bool board_info_flag);
// The last source address the board receives: the code part (source
// 0000h-ABFFh) alone when one part is enough; the second part adds the data
// part (up to CBFFh) or, with the information flag, the upper code (up to
// F7FFh).
std::int32_t board_source_reach(int version_byte, bool board_info_flag);

// The whole programming, with its log lines; on a failure it ends the job
// itself (Stop ending, or the port closed after a failed write).
void program_offline_board(Form& f, const FileBuffer& board_source);

// Command 84h (4000 ms) and command 86h (600 ms), up to six tries each;
// any reply with a good CRC counts.
int erase_offline_board(Form& f);
int prepare_board_second_part(Form& f);

// first..last (last included) from its 512-byte aligned start, in whole
// steps with six tries each and a tail with three, with the progress shown.
int write_board_range(Form& f, const BoardImage& image, std::int32_t first, std::int32_t last);
// One step cut into blocks of pc_block_size bytes; only the first carries
// the retry mark.
int write_board_blocks(Form& f, const BoardImage& image, std::int32_t first, std::int32_t last,
                       bool retry);
// One block frame; accepted when the board answers with code 80h.
int send_board_block(Form& f, const BoardImage& image, std::int32_t address, int count, bool retry);

}  // namespace vrq
