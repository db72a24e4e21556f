#pragma once
// Serial-number fields: reading their settings from the page's texts,
// checking their position against the model, encoding a value in HEX,
// packed BCD or ASCII, placing it into a buffer and working out the next
// value. Pure: texts and records in, bytes and messages out.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "buffers/buffers_state.h"
#include "chipdb/model_record.h"

namespace vrq {

// The texts of one field's controls; `format` is the ticked option (0 HEX,
// 1 Decimal, 2 ASCII) or -1 when none is ticked.
struct AutoIncreaseTexts {
    QString address;
    QString byte_count;
    QString next_value;
    QString increment;
    int format = -1;
};

// Fills the record from the texts, each read the one way a box is read
// (read_box_integer): Bytes within 16 bits and Inc. within
// +-kLargestAutoIncreaseStep, held at the nearer bound beyond, with how each
// read. `valid`, `sel_start` and `sel_length` are left alone, and so is the
// format when none is ticked.
void read_auto_increase_texts(AutoIncrease& record, const AutoIncreaseTexts& texts);

// The highest address the field's last byte may take for the model.
std::int32_t auto_increase_limit(const AutoIncrease& record, const ModelRecord& model);

// Why the field's position does not fit its buffer, or nothing when it fits.
std::optional<QString> check_auto_increase_position(const AutoIncrease& record,
                                                    const ModelRecord& model);

// A refusal of a value: the text and, when it has one, the box's title.
struct ValueRefusal {
    QString text;
    QString title;
};

// The field's title: "Set Program Automatic Increment" for the code field,
// "Set EEPROM Automatic Increment" for the EEPROM field.
QString auto_increase_title(const AutoIncrease& record);

// The field's bytes for `next_value` in address order (the last byte holds
// the least significant part), or why the value cannot be written (a field
// of fewer than 1 byte holds none: "The number of bytes is too small.").
struct EncodedValue {
    std::vector<std::uint8_t> bytes;
    std::optional<ValueRefusal> refusal;
};
EncodedValue encode_auto_increase_value(const AutoIncrease& record, const QString& next_value);

// Writes the bytes so the last one lands at `address`; bytes outside the
// buffer are skipped. Returns the number written.
int place_auto_increase_bytes(FileBuffer& buffer, std::int32_t address,
                              const std::vector<std::uint8_t>& bytes);

// Remembers what the field is about to cover in the buffer's image, unless
// it covers that already. What it covered at another place of the same
// image goes back first, so a moved field leaves nothing behind.
void cover_auto_increase_field(AutoIncrease& record, FileBuffer& buffer);
// Puts back what the field covered, when `buffer` holds the image (or a
// copy of it) the bytes were kept from. True when bytes went back.
bool put_back_covered_bytes(const AutoIncrease& record, FileBuffer& buffer);
// For an image that came with a number of the field's own under it (a
// project saved with the field on): what the field covers counts as erased,
// FFh, since that number may be in a chip already.
void cover_auto_increase_field_as_erased(AutoIncrease& record, const FileBuffer& buffer);

// Next Value as the tick, the write and the advance all read the box: its
// text without the white space around it, so a pasted or stored "\t1006"
// (a tab, a no-break blank ...) is 1006 everywhere.
QString read_next_value(const QString& next_value_text);

// The largest number Next Value holds.
constexpr std::int64_t kLargestNextValue = 2147483647;

// The number a Next Value of digits alone holds ("" is 0), or nothing for
// one that is not such a number or lies beyond kLargestNextValue.
std::optional<std::int64_t> next_value_number(const QString& next_value);

// The largest step Inc. may take either way: the largest number Next Value
// holds. No Next Value can step by more.
constexpr std::int64_t kLargestAutoIncreaseStep = kLargestNextValue;

// An Inc. that is no number, 0 (empty too) or beyond
// kLargestAutoIncreaseStep either way would give every chip the same
// number, or leave none to step to: refused, with the field's title and
// what is wrong, as the page refuses its other bad values.
std::optional<ValueRefusal> check_auto_increase_step(const AutoIncrease& record);

// The field's bytes for its `next_value`, or why the tick and every press
// refuse the value or the step (the value first).
EncodedValue encode_auto_increase_field(const AutoIncrease& record);

// Why ISP Programming refuses a ticked field: its position for the model,
// then its value, then its step, with the messages the tick shows; nothing
// when the field may be programmed.
std::optional<ValueRefusal> auto_increase_refusal(const AutoIncrease& record,
                                                  const ModelRecord& model);

// The digits the next-value box shows after a chip: the record's Next
// Value plus its step, zero-padded to the format's width. A sum with more
// digits than the width keeps them all, so the write refuses it instead of
// the counter wrapping. Nothing when Next Value or the step is not a number
// within its bounds, or the sum lies below 0: there is no next number
// then.
std::optional<QString> advanced_next_value(const AutoIncrease& record);

// The next value padded as the advance pads it, so the first number of a
// field has the layout of every later one ("1006" in six ASCII bytes is
// "001006"), and without the white space around it. Never cut; a text that
// is not digits alone stays as it is.
QString padded_next_value(const QString& next_value_text, int byte_count, int format);

// 3, 6, 8 and 11 digits for 1 to 4 HEX bytes; 2 per byte in Decimal (up to
// 20 for 10 bytes); 1 in ASCII.
int advance_width(int byte_count, int format);

// The largest number a field of `format` and `byte_count` bytes holds, no
// more than kLargestNextValue; -1 for a field that holds none.
std::int64_t largest_field_number(int format, int byte_count);

}  // namespace vrq
