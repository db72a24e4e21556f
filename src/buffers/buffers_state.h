#pragma once
// What the form knows about the code and EEPROM buffers, their loads and serial numbers.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "buffers/given_numbers.h"
#include "buffers/image_file.h"
#include "options/option_numbers.h"

namespace vrq {

// Where an image that a project file brought came from: the project file,
// and the file name the project recorded for the image.
struct ProjectImage {
    QString project;
    QString file_name;
};

// Buffer addresses from `low` to `high`; none when `low` lies above `high`.
struct AddressRange {
    std::int64_t low = 0;
    std::int64_t high = -1;
};

// One image and the bookkeeping of its last load.
struct FileBuffer {
    // "AP_FILE" for the code image, "Data_File" for the EEPROM image.
    QString kind;
    // Buffer address at which the last load began (its load offset).
    std::int32_t first_address = 0;
    // Highest buffer address of the last load after the model's range rules.
    std::int32_t last_address = 1023;
    // The range the buffer holds since it was last cleared, merged with the
    // serial-number field: what the hex view shows and the download programs.
    std::int32_t low_address = 0;
    std::int32_t high_address = 1023;
    std::vector<std::uint8_t> data;
    // Sum of the bytes the buffer holds after its last load (held_bytes_sum),
    // kept in step with hex-view edits. The box shows its low seven digits.
    std::uint32_t check_sum = 0;
    // Buffer address that receives the file's address 0.
    std::int32_t load_offset = 0;
    bool clear_before_load = true;
    bool loaded = false;
    // The last load's file lay wholly where the model's range rules cut or
    // clear: the buffer holds no byte of it, whatever an earlier file (Clear
    // Buffer before unticked) or a serial-number field put there. A fact of
    // that load, which only the next completed load or a reset (a model
    // applied, a project opened) changes: a range the buffer holds cannot
    // tell it.
    bool file_cleared_whole = false;
    // Counts the images the buffer has held: every load, reload, reset and
    // project's image starts a new one, so bytes kept from one image are
    // never put into another.
    std::uint32_t image_number = 0;
    // Set while the buffer holds an image that a project file brought. Only
    // a completed load and a reset end it, so unlocking the project's
    // options leaves the image the project's.
    std::optional<ProjectImage> project_image;

    FileBuffer(const char* buffer_kind, std::size_t size) : kind(buffer_kind), data(size, 0) {}
    // The code buffer, compared as every procedure compares it: upper-cased.
    bool is_code() const { return kind.toUpper() == QStringLiteral("AP_FILE"); }
    int last_index() const { return static_cast<int>(data.size()) - 1; }
};

// The sizes of the two buffers: indexes 0 to 0x12000 and 0 to 0x10000.
constexpr std::size_t kCodeBufferSize = 0x12000 + 1;
constexpr std::size_t kEEPROMBufferSize = 0x10000 + 1;

// One serial-number field.
struct AutoIncrease {
    enum Format : std::int16_t { Hex = 0, Decimal = 1, Ascii = 2 };

    // "AP_AUTO_INCREASE" for the code field, "Data_Auto_Increase" for the EEPROM field.
    QString kind;
    // Buffer address of the field's last (least significant) byte; negative
    // when the address box holds something that is not a hex number.
    std::int32_t address = 0;
    // The byte-count box's whole number, held at the nearer 16-bit bound
    // beyond them (which the checks refuse), and how the box read.
    std::int16_t byte_count = 0;
    BoxReading byte_count_reading = BoxReading::Empty;
    // The value the next write puts into the buffer, as decimal digits.
    QString next_value;
    // The increment box's whole number, held at the nearer bound beyond
    // +-2147483647 (which the checks refuse), and how the box read.
    std::int32_t increment = 0;
    BoxReading increment_reading = BoxReading::Empty;
    // The position passed the check while the box was ticked, and the value
    // it holds was written into the buffer.
    bool valid = false;
    // Where the field stands in the hex view's text.
    std::int32_t sel_start = 0;
    std::int32_t sel_length = 0;
    std::int16_t format = Decimal;

    // The bytes the field covered in one image of its buffer before it
    // first wrote there: switching the field off puts them back, so no
    // number stays behind for chips programmed without the field.
    struct CoveredBytes {
        std::uint32_t image_number = 0;
        std::int32_t address = 0;  // where the last of them lies
        std::vector<std::uint8_t> bytes;
    };
    std::optional<CoveredBytes> covered;

    // The "next_value" and "Increase" keys as this copy of the program last
    // read or wrote them (nothing while the file has held none): another
    // copy that has numbered chips from the same settings since shows as a
    // different stored value, and a write of this copy's goes there only
    // while the file still holds it.
    std::optional<QString> stored_next_value;
    std::optional<QString> stored_increment;
    // Next Value was set in its box (typed, or opened from a project) since
    // the field was last judged: a value moved on in the file is no longer
    // the one to go on from.
    bool next_value_edited = false;
    // Its Next Value was judged since this copy took the serial numbers:
    // only such a field, ticked, has its Next Value stored.
    bool next_value_judged = false;
    // The record as this copy last read or wrote it (what every copy of it
    // held, with the numbers it gave out itself): joined with the files
    // whenever they are read, so that files put back or made anew lose none
    // of it. Nothing until it has read one. Whole while this copy has held
    // the serial numbers since: once it lets go, another copy may give
    // numbers out, and it holds numbers given out, but maybe not all.
    std::optional<FieldRecord> given_known;
    bool given_known_whole = false;
    // Numbers given out before that the user chose to give again: written
    // without asking while this copy holds the serial numbers and the field
    // stays ticked.
    GivenAgain given_again;
    // Numbers this copy took for a chip that did not take them and could
    // not give back: no chip holds them, and this copy may give them while
    // it holds the serial numbers.
    GivenRanges unheard;

    explicit AutoIncrease(const char* field_kind) : kind(field_kind) {}
    bool is_code() const { return kind.toUpper() == QStringLiteral("AP_AUTO_INCREASE"); }
};

struct BuffersState {
    FileBuffer code_file{"AP_FILE", kCodeBufferSize};
    FileBuffer EEPROM_file{"Data_File", kEEPROMBufferSize};
    AutoIncrease code_auto_increase{"AP_AUTO_INCREASE"};
    AutoIncrease data_auto_increase{"Data_Auto_Increase"};
    // The log has said that the settings lie where another copy's hold on
    // the serial numbers may not be seen.
    bool shared_settings_told = false;

    // Some file has been loaded since the last clear; Download and project
    // saving refuse to run without it.
    bool file_loaded = false;
    // The last code and EEPROM files that loaded, kept apart so a reload
    // never reads the EEPROM file into the code buffer.
    QString code_file_path;
    QString data_file_path;
    // The code file as it stood when its bytes now in the buffer were read:
    // the file watcher takes a file written since as a new build, however
    // soon after the load it first looks.
    std::optional<FileStamp> code_file_stamp;
    // The bytes read then: where the watcher's counts cannot tell whether
    // the file is still that build, they do.
    QByteArray code_file_bytes;
    // A load is running (it yields to the window's events while it reads);
    // a second one is refused, and a press waits for it (shell/press.h).
    bool load_running = false;
    // The user answered Yes to the edit question less than 20 s ago.
    bool buffer_edit_confirmed = false;
    // What each hex view (code, EEPROM) last drew: the window of the buffer
    // and the lines its box held then. A view made taller draws on from it.
    struct DrawnView {
        std::int64_t from = 0;
        std::int64_t to = -1;  // nothing drawn yet
        int lines = 0;
    };
    std::array<DrawnView, 2> drawn_views;
    // The text after "H" in each check-sum box, so an edit rewrites it alike.
    QString code_check_sum_suffix = QStringLiteral("H       ");
    QString data_check_sum_suffix = QStringLiteral("H       ");
};

}  // namespace vrq
