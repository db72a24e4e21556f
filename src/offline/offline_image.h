#pragma once
// The board job's image steps on the window: they read the model, the
// buffers, the count box, the auto-increment page and the hidden board
// controls, and build f.offline.board_image from the job's own source image.
// The code and EEPROM buffers are only read: the board's serial-number
// fields are blanked in the source image, never in the user's buffer.

#include <array>
#include <optional>

#include "buffers/buffers_state.h"
#include "offline/board_image.h"

namespace vrq {

class Form;

// The job's source image from the code buffer (and the EEPROM buffer when
// one is loaded).
void fill_board_source(Form& f, FileBuffer& board_source);

// The count box checked and written into the image as the count-limit
// bitmap: the count, or nothing after the refusal's message box (nothing
// written).
std::optional<int> write_count_limit(Form& f);

// The two serial-number fields as the board job reads them, code field
// first: one reading, checked and then written.
using BoardFields = std::array<BoardFieldSettings, 2>;

// Before anything goes to the board: every ticked serial-number field
// taken for this copy of the program and checked as ISP Programming checks
// it (its position, its value, its Inc., with the same messages), then
// against what the board can count for `count` chips (an Inc. of 1 to 255,
// a last chip's number that fits the field), and asked whether any of the
// numbers the board would give has been given out. Nothing after the
// refusal's message box (or the question's Cancel), with the job stopped
// ("Operation stopped. " and a beep, then the Stop ending).
std::optional<BoardFields> check_board_fields(Form& f, int count);

// The numbers the board gives its chips, recorded as given out before the
// board hears them; false, with the job stopped, where they cannot be.
bool record_board_serial_numbers(Form& f, const BoardFields& fields, int count);

// Both auto-increment descriptors of the checked fields. A field the board
// cannot take (its last number too big, or its bytes outside the image)
// shows why and ends the job through the Stop ending; the job sees that in
// its own Stop check. check_board_fields has refused such a field before
// the board was called.
void write_board_auto_increment(Form& f, FileBuffer& board_source, const BoardFields& fields,
                                int count);

// The header: model, flags, option bytes, segments, areas and its CRC.
// Lowers f.offline.board_capacity to the family's limit and warns when the
// image is larger than the board.
void build_board_header(Form& f, const FileBuffer& board_source);

// The CRC of every source page, with "we are  processing data, please
// wait..." in the log and the progress bar while it runs.
void build_page_CRC_table(Form& f, const FileBuffer& board_source);

// The code and data parts of the image from the source.
void copy_board_image(Form& f, const FileBuffer& board_source);

}  // namespace vrq
