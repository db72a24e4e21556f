#pragma once
// Reading a code or EEPROM file into a buffer: the choice between Intel HEX
// and raw binary, and the two loaders. Pure: the file's bytes come in, the
// buffer goes out; questions go through a callback.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "buffers/buffers_state.h"

namespace vrq {

// A load never ends below this address: a shorter file still fills the
// buffer up to it, and no model's areas end below it, so the range rules
// never cut a load back further.
constexpr std::int32_t kMinimumLastAddress = 511;

// True when the file name's suffix is ".hex", in any case ("app.HEX.bin" is not).
bool has_hex_suffix(const QString& path);
// True when the file's name, upper-cased, contains ".VRQ" ("line.VRQ",
// "line.vrq.bak"): a project file. The folders on the path do not count.
bool is_project_file_name(const QString& path);

// A file without a ".hex" suffix is read as Intel HEX when its first three
// lines begin with ":" (a file of fewer lines counts its last line again),
// with the line ends and byte-order mark that the HEX loader takes.
bool looks_like_hex(const QByteArray& head);

// Whether the file at `path` with the bytes `file` is read as Intel HEX:
// a ".hex" suffix, or HEX records on its first lines.
bool reads_as_hex(const QString& path, const QByteArray& file);

// Whether the file holds an end-of-file record that the HEX loader takes
// (type 01, no data, a good checksum, any address: ":00000001FF",
// ":00123401B9") on a line of its own, with the blanks and line ends the
// loader takes around it. A HEX file without one is cut short (or still
// being written).
bool has_hex_end_record(const QByteArray& file);

// Whether loading goes on after a record whose checksum is wrong (the user's answer).
using BadChecksumQuestion = std::function<bool(int line_number, const QString& line)>;
// Lets the window's events run now and then during a long load.
using YieldToEvents = std::function<void()>;

struct HexLoadResult {
    enum Status {
        Loaded,
        Stopped,    // the user would not load a file with a bad checksum
        Malformed,  // a line that is no Intel HEX record
        NoData,     // not one data byte before the end
    };
    Status status = Loaded;
    // Where a malformed line was found, the line as read and why it was refused.
    int line_number = 0;
    QString line;
    QString reason;
    // Highest buffer address a data byte of the file went to (stored or not).
    std::int64_t highest_address = 0;
    // The addresses a data byte of the file was stored at, in runs.
    std::vector<AddressRange> stored;
    int bad_checksums = 0;
};

// Loads Intel HEX records into `buffer` at `buffer.load_offset`. A byte is
// stored when its address is at most `store_limit` and inside the buffer;
// every data byte counts in `check_sum` and in the highest address. Data
// (00), end of file (01), extended segment (02) and extended linear (04)
// address records are honoured; start address records (03, 05) are skipped.
// Under a segment address or none, a record that reaches past offset FFFFh
// goes on at offset 0000h of the same segment; under a linear address it
// goes on above it.
// Every record's length byte and checksum are checked. The first bad
// checksum asks `ask`; a refusal stops the load. A malformed line stops the
// load at once, and a file without a data byte is no image. Lines end at
// CR LF, LF or CR; a leading UTF-8 byte-order mark is skipped. On `Loaded`,
// `first_address` is the load offset and `last_address` the highest
// address, at least 511; otherwise the buffer may hold part of the file and
// must be discarded by the caller.
HexLoadResult load_HEX_image(const QByteArray& file, FileBuffer& buffer, std::int32_t store_limit,
                             const BadChecksumQuestion& ask, const YieldToEvents& yield = {});

// Loads raw bytes into `buffer` from `buffer.load_offset` on. Reading ends
// at the buffer's last index: the first byte beyond it counts in the check
// sum but is not stored. `last_address` becomes the last stored address, at
// least 511. Returns the addresses the file's bytes were stored at.
AddressRange load_BIN_image(const QByteArray& file, FileBuffer& buffer);

// The sum of the bytes a buffer holds once a load has been fitted to the
// model: over the range the load and the loads merged before it cover, as
// the range rules left it. That is what the chip is programmed with, so a
// file cut or cleared by those rules, or laid over a longer one, is not
// shown with the sum of the file as read. 0 where the rules left nothing.
std::uint32_t held_bytes_sum(const FileBuffer& buffer);

}  // namespace vrq
