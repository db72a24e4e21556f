#pragma once
// The project file (".VRQ"): its text, written and read without the window.
//
// A project file is single-byte text with CR LF line ends: "VER: 1.2", the
// 21 header lines of the general controls, the option lines of the model's
// series, "buffer_check_sum:  <sum>", "END", then the code image as one line
// of hex digit pairs with no line end of its own. When an EEPROM image was
// loaded, a line end follows and then "Data_File_Begin:",
// "data_buffer_check_sum:  <sum>", the EEPROM image line and
// "Data_File_End", each ending in CR LF. So a line end after the code image
// that is not followed by a whole EEPROM section marks a file cut short, and
// so does a code image of fewer than 512 bytes, which no load leaves. A cut
// right after the code image's digits, or inside the zero bytes that end it
// once 512 bytes are left, reads as a whole file: the format has no length
// and no mark of an EEPROM section before its line end. (The header's data
// check sum is no such mark: a file may carry one without an EEPROM section,
// saved after a byte of the EEPROM view was edited while no EEPROM file was
// loaded, or by a writer that kept the sum of an EEPROM image it refused.)
// Lines may also end in LF or a lone CR. Older files have no "VER" line and
// name their header lines after the controls they were read from. A file
// that an editor saved again as UTF-8 starts with a byte-order mark, which
// is skipped.
//
// Reading checks the whole file before the window is touched: a file whose
// model is unknown or whose images do not match their sums is refused as a
// whole, so nothing of it is ever applied.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace vrq {

class ChipTable;

// One "key: value" line of a project file.
struct KeyedLine {
    QString key;
    QString value;
};

// The option keys a project file can carry, in the order they are written.
const QStringList& project_option_keys();

// What a project file holds, as the window gives it.
struct ProjectContent {
    std::vector<KeyedLine> header;                    // the 21 general controls, in table order
    std::vector<KeyedLine> options;                   // the option lines of the model's series
    std::vector<std::uint8_t> code;                   // code bytes 0 .. high address
    std::optional<std::vector<std::uint8_t>> eeprom;  // EEPROM bytes 0 .. high address
};

// The file's bytes. Characters outside Latin-1 become "?", and a line break
// inside a value becomes a blank, so every value stays on its own line.
QByteArray project_file_text(const ProjectContent& content);

// The plain byte sum a check-sum line carries.
std::int64_t image_sum(const std::vector<std::uint8_t>& bytes);

// Decodes an image line: two hex digits per byte (either case), a single
// last digit standing for its own value. Nothing when the line is empty,
// holds anything but hex digits, or needs more than `capacity` bytes.
std::optional<std::vector<std::uint8_t>> decode_image_line(const QString& line,
                                                           std::size_t capacity);

// Splits header lines into keys and values: the key is the text before the
// first colon as it stands, the value the text after it without its outer
// blanks; a line without a colon keeps the key of the line before it and
// takes the whole line, trimmed, as its value. Stops before the first line
// whose upper case is "END"; `end_line` gets that line's number (or -1
// when there is none).
std::vector<KeyedLine> split_header(const QStringList& lines, int* end_line);

// An old project file's header in today's keys: its lines mapped through
// the key map of its model's series (one map for series 2, one for every
// other series), in map order. Only the rows some line of the file filled
// are given, so a line the file lacks never empties a control.
std::vector<KeyedLine> load_old_project_file(const std::vector<KeyedLine>& file_lines,
                                             const ChipTable& chip_table);

enum class ProjectFault {
    None,
    OldVersion,    // a "VER" line below 1.2 or not a number
    NoModel,       // no "MCU_Type" line
    UnknownModel,  // a model the chip table does not hold
    NoEnd,         // no "END" line, so no code image either
    Incomplete,    // cut short before the end of its code or EEPROM image
    CodeImage,     // the code image is missing, damaged or does not match its sum
    EEPROMImage,   // the same for the EEPROM image
};

// A project file read and checked.
struct ProjectRead {
    ProjectFault fault = ProjectFault::None;
    bool old_format = false;
    QString model;                // the "MCU_Type" value
    std::vector<KeyedLine> rows;  // the header rows to apply, in file order
    std::vector<std::uint8_t> code;
    std::optional<std::vector<std::uint8_t>> eeprom;
};

// Reads a whole project file. The images must fit buffers of `code_capacity`
// and `eeprom_capacity` bytes. `rows` holds every header row but "VER" and
// "MCU_Type".
ProjectRead read_project_file(const QByteArray& bytes, const ChipTable& chip_table,
                              std::size_t code_capacity, std::size_t eeprom_capacity);

}  // namespace vrq
