#pragma once
// The image the off-line programmer board stores and later burns into chips
// on its own, and the job's source image it is built from. Pure: records and
// texts in, bytes out; the window's procedures around them are in
// offline_image.h.
//
// The image is a wire format, 0x10001 bytes in the board's address space:
//   0x2000-0x3FFF  data part: source bytes 0xAC00-0xCBFF
//   0x4000-0xEBFF  code part: source bytes 0x0000-0xABFF
//   0xEC00-0xECFF  header (model, flags, option bytes, segments, areas, the
//                  two auto-increment descriptors, header CRC)
//   0xED00-0xED3C  count limit, high part (one set bit per 2048 chips)
//   0xED40-0xED5F  FFh when an auto-increment field is enabled
//   0xEE00-0xEEFF  count limit, low part (one set bit per chip)
//   0xF000-0xF3FF  CRC of every 128-byte page of the source
//   0xF400-0xF5FF  FFh when an auto-increment field is enabled
// Multi-byte values are big-endian, addresses 24-bit; the CRCs are
// CRC-16/MODBUS stored low byte first. A value that does not fit its field
// is not stored (the field keeps what it held), and nothing is ever written
// outside the image.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "buffers/buffers_state.h"
#include "chipdb/model_record.h"
#include "link/bytes.h"
#include "options/options_state.h"

namespace vrq {

using BoardImage = std::vector<std::uint8_t>;

constexpr std::int32_t kBoardImageLast = 0x10000;  // both images: indices 0..0x10000
constexpr std::int32_t kBoardHeader = 0xEC00;
constexpr std::int32_t kBoardCodePart = 0x4000;
constexpr std::int32_t kBoardDataPart = 0x2000;
// Where the source lands: bytes 0000h-ABFFh in the code part, AC00h-CBFFh
// in the data part, and AC00h-F7FFh as the upper code of a second part.
constexpr std::int32_t kSourceUpperCode = 0xAC00;
constexpr std::int32_t kSourceDataPartLast = 0xCBFF;
constexpr std::int32_t kSourceUpperCodeLast = 0xF7FF;

// All zero, indices 0..0x10000.
BoardImage blank_board_image();
// The job's source image: a code buffer of indices 0..0x10000, all zero.
FileBuffer blank_board_source();

// `value` big-endian into `width` bytes from `at`; nothing when it is
// negative or too large for the width, or when the field leaves the image.
void put_board_value(BoardImage& image, std::int64_t at, int width, std::int64_t value);

// ---- Source image ------------------------------------------------------------

// The last source address that a code-only image of the model keeps.
std::int32_t board_source_top(const ModelRecord& model);

// Fills the source image from the code buffer and, when one is loaded, the
// EEPROM buffer placed at the model's EEPROM start. Copies stop at the
// source's end; `high_address` is the image's last address.
void fill_board_source_image(FileBuffer& source, const FileBuffer& code_file,
                             const FileBuffer& EEPROM_file, const ModelRecord& model);

// ---- Count limit -------------------------------------------------------------

constexpr int kMaxBoardCount = 1000000;

// The count box's number (a whole number, blanks ignored; 0 for any other
// text) and, when the board may not take it, the refusal.
struct BoardCount {
    int count = 0;
    QString refusal;  // empty when 1..1000000
};
BoardCount read_board_count(const QString& text);

// The two thermometer codes of `count` chips at 0xED00 and 0xEE00.
void write_count_bitmap(BoardImage& image, int count);

// ---- Auto-increment descriptors ---------------------------------------------

// One serial-number field as the window read it from the auto-increment
// page (read_auto_increase_controls): the board takes its address, bytes,
// Next Value and Inc. from that one reading, as the tick and every press do.
struct BoardFieldSettings {
    AutoIncrease record{"AP_AUTO_INCREASE"};  // "Data_Auto_Increase" for the EEPROM field
    bool enabled = false;                     // its enable box
    int format = -1;                          // ticked option: 0 HEX, 1 decimal, 2 ASCII, -1 none
};

enum class BoardFieldOutcome { Written, TooBig, OutsideImage };

// The descriptor keeps Inc. in one byte, and the board counts upwards.
constexpr int kLargestBoardStep = 255;

// Why the board may not take an enabled field, beyond the checks ISP
// Programming makes (run those first): an Inc. its byte cannot hold (1 to
// 255), a last number past 2147483648 (next value + Inc. x count), a last
// chip's number (next value + Inc. x (count - 1)) the field cannot hold, or
// a field outside the source. Nothing for an unticked field.
std::optional<QString> board_field_refusal(const BoardFieldSettings& field,
                                           std::int32_t EEPROM_start, int count);

// Writes the field's descriptor (0xEC80 code, 0xECDC data) and, when it is
// enabled, its next value and the FFh blanking of the field in the source.
// `EEPROM_start` is added to the data field's addresses; `count` is the
// board's chip count. An enabled field whose last number would pass
// 2147483648, or that lies outside the source, is refused: then nothing of
// its next value or blanking is written.
BoardFieldOutcome write_board_field(BoardImage& image, FileBuffer& source,
                                    const BoardFieldSettings& field, std::int32_t EEPROM_start,
                                    int count);

// The refusal texts.
QString board_field_too_big_text(bool data_field);
QString board_field_outside_text(bool data_field);

// 0xED40-0xED5F and 0xF400-0xF5FF := FFh (some field is enabled).
void mark_board_auto_increment(BoardImage& image);

// ---- Header ------------------------------------------------------------------

// The bytes of the model's family a board may hold (0 for none).
std::int32_t family_storage_limit(const ModelRecord& model);

// The board's capacity lowered to what the model's family can hold.
std::int32_t board_capacity_for(const ModelRecord& model, std::int32_t reported_capacity);

// The last source address the board is given: the image's last address, or
// the last byte of `board_capacity` (lowered as above) when the image is
// larger. The rest only gets the size warning.
std::int32_t board_code_last(std::int32_t image_last, std::int32_t board_capacity);

struct BoardHeaderInputs {
    ModelRecord model;
    QString model_name;               // the model box's text
    int chip_block_size = 512;        // the chip's programming block
    QString pin_count_text;           // the hidden pin-count box
    std::array<bool, 3> staples{};    // che_staple 1..3 ticked
    OptionByteTable option_bytes{};   // after encode_options
    std::int32_t image_last = 0;      // the source's high_address
    std::int32_t board_capacity = 0;  // bytes, as the board reported them
};

struct BoardHeaderResult {
    std::int32_t board_capacity = 0;  // lowered to the family's limit
    bool too_big = false;             // the image does not fit the board
};

// Writes every header byte except the two descriptors and their next
// values, then the header CRC over 0xEC00-0xECFD.
BoardHeaderResult write_board_header(BoardImage& image, const BoardHeaderInputs& in);

// The header CRC again (after a descriptor changed).
void write_header_CRC(BoardImage& image);

// "The maximum size of downloading code and data is 61K, The exceeding part
// won't be downloaded."
QString board_too_big_text(std::int32_t board_capacity);

// ---- Page CRCs and the copy ---------------------------------------------------

// CRC of each 128-byte page of source bytes 0x0000-0xFFFF at 0xF000 + 2k.
void write_page_CRC_table(BoardImage& image, const FileBuffer& source);

// Source 0x0000-0xABFF to 0x4000, source 0xAC00-0xCBFF to 0x2000.
void place_board_source(BoardImage& image, const FileBuffer& source);

// Source 0xAC00-0xF7FF to 0x4000-0x8BFF: the upper code for a board that
// takes it in a second part.
void place_board_upper_code(BoardImage& image, const FileBuffer& source);

// ---- Frames ----------------------------------------------------------------------

// The fixed start frame for an automatic sorter, sent first on every connect.
const Bytes& sorter_start_frame();

// One block of the image: 46 B9 6A, length (count + 13), 00 or 30h (the
// first block of a repeated step), 00 00, address and count (16 bits each),
// the bytes, CRC-16 of everything from 6Ah on (low byte first), 16h. Empty
// when the block does not lie inside the image or count is not 1..65522.
Bytes build_board_block_frame(const BoardImage& image, std::int32_t address, int count, bool retry);

}  // namespace vrq
