#pragma once
// The serial numbers given out from one settings file, field by field: runs
// of numbers (the first, the last and the step between them), each kept in
// the encoding it was written with (HEX, packed BCD, ASCII digits). A
// serial number is given out once as the operator and the firmware read
// it: a number counts as given where a chip holds that number, in any
// format or width, or holds its bytes (zero bytes in front, and the zero
// digits an ASCII field pads with, count for nothing). A number given back
// is taken out again. The record is kept twice, in the lock file beside
// the settings and in the settings file itself, and the two are joined when
// read (with what this copy of the program has read and given itself), so
// that no single file lost, put back or damaged loses a number. A record
// may be known only in part: numbers may have been given out that it does
// not hold (a copy of it was damaged or lost). And the one question asked of
// every number before it is written: has it been given out? Pure: texts in
// and out.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vrq {

// first, first + step, ... up to last (last - first a multiple of step).
struct NumberRun {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t step = 1;

    bool holds(std::int64_t n) const { return n >= first && n <= last && (n - first) % step == 0; }
    bool operator==(const NumberRun& other) const {
        return first == other.first && last == other.last && step == other.step;
    }
};

// Numbers in runs, in order of their first numbers. Every question stays
// fast for a record of 100 000 runs of many steps: the runs that may hold
// a number, or meet a run of numbers asked about, are found by halving
// (an interval tree over the runs), whatever their steps, so a question
// costs by the runs that meet what is asked, not by every run held. A
// change tidies the runs in one pass over them.
class NumberRanges {
  public:
    NumberRanges() = default;
    explicit NumberRanges(std::vector<NumberRun> runs);

    bool empty() const { return runs_.empty(); }
    std::size_t size() const { return runs_.size(); }
    // In order of their first numbers.
    const std::vector<NumberRun>& runs() const { return runs_; }
    bool contains(std::int64_t n) const;
    // Adds `n`, which a copy counting by `step` (1 or more) gives out: next
    // to a run of that step (or a single number `step` away) it lengthens
    // it. False when it was in them already.
    bool add(std::int64_t n, std::int64_t step);
    void add(const NumberRun& run);
    // Takes `n` out again: a number given back.
    void remove(std::int64_t n);
    void join(const NumberRanges& other);
    // The runs that hold `n`.
    NumberRanges holding(std::int64_t n) const;
    // The lowest number of `numbers` (first up to last by a step of 1 or
    // more) that a run holds and that counts: `counts(x, step)` gives x
    // where x counts, else a number past x below which none of x, x +
    // step, x + 2 step ... counts. Nothing for none.
    using Counts = std::function<std::int64_t(std::int64_t x, std::int64_t step)>;
    std::optional<std::int64_t> first_held(const NumberRun& numbers, const Counts& counts) const;
    // Where a run holds `n` and every number after it counted by `step`
    // up to its last: the highest such last; nothing for none.
    std::optional<std::int64_t> held_on_to(std::int64_t n, std::int64_t step) const;
    // The lowest and the highest number of the runs; nothing for none.
    std::optional<std::int64_t> lowest() const;
    std::optional<std::int64_t> highest() const;

    // "100-102 498 1000-1045/5"; the empty text for none.
    QString text() const;
    // Nothing for a text that is no such list (the record is damaged).
    static std::optional<NumberRanges> from_text(QStringView text);

    bool operator==(const NumberRanges& other) const { return runs_ == other.runs_; }

  private:
    // Runs of one step and one remainder that meet become one, a run inside
    // a run of step 1 goes, a single number has step 1; then the tree.
    void normalise();
    std::int64_t build_reach(std::size_t begin, std::size_t end);
    // Calls `visit(run)` for the runs that reach `from` and start at `to`
    // or before, in order of their first numbers; `visit` may lower `to`.
    template <typename Visit>
    void walk(std::size_t begin, std::size_t end, std::int64_t from, std::int64_t& to,
              const Visit& visit) const;
    template <typename Visit>
    void for_each_holding(std::int64_t n, const Visit& visit) const;

    std::vector<NumberRun> runs_;
    // The interval tree, laid over `runs_`: the node of the runs from
    // `begin` to `end` is their middle one, and `reach_` there holds the
    // highest last number among them.
    std::vector<std::int64_t> reach_;
};

// How a field writes a number into a chip: its format, and for ASCII the
// digits (one a byte) it pads the number to. HEX and packed BCD put zero
// bytes in front, which do not tell two numbers apart.
struct Encoding {
    enum Kind : std::int8_t { Hex = 0, Decimal = 1, Ascii = 2 };  // as the format options
    Kind kind = Decimal;
    int digits = 0;  // Ascii alone

    bool operator<(const Encoding& other) const {
        return kind != other.kind ? kind < other.kind : digits < other.digits;
    }
    bool operator==(const Encoding& other) const {
        return kind == other.kind && digits == other.digits;
    }
    bool operator!=(const Encoding& other) const { return !(*this == other); }
};
// The encoding of a field of `format` (0 HEX, 1 Decimal, 2 ASCII) and
// `byte_count` bytes.
Encoding field_encoding(int format, int byte_count);

// The bytes a chip holds for `n` written in `encoding`, without the zero
// bytes in front: at most 10.
struct ChipBytes {
    std::array<std::uint8_t, 10> bytes{};
    int size = 0;
    bool operator==(const ChipBytes& other) const;
    // Read as a number, most significant byte first.
    bool operator<(const ChipBytes& other) const;
};
// Nothing for a number the encoding cannot write (below 0, beyond the
// largest Next Value, more digits than an ASCII field's).
std::optional<ChipBytes> chip_bytes(Encoding encoding, std::int64_t n);
// The number `encoding` writes as `bytes`; nothing for none.
std::optional<std::int64_t> number_of_bytes(Encoding encoding, const ChipBytes& bytes);

// The numbers given out, by the encoding they were written with; every
// question takes a number as a field of `encoding` writes it, and answers
// by the rule above, whatever encodings the runs were written with.
class GivenRanges {
  public:
    bool empty() const { return ranges_.empty(); }
    // The runs of every encoding.
    std::size_t size() const;
    const std::map<Encoding, NumberRanges>& by_encoding() const { return ranges_; }
    // Whether `n`, written in `encoding`, has been given out.
    bool contains(Encoding encoding, std::int64_t n) const;
    // The runs, of every encoding, that make it given out.
    GivenRanges holding(Encoding encoding, std::int64_t n) const;
    // The lowest of `numbers` (first up to last by a step of 1 or more),
    // written in `encoding`, that has been given out and that `except` (a
    // choice to give numbers again) does not hold; nothing for none.
    std::optional<std::int64_t> first_given(Encoding encoding, const NumberRun& numbers,
                                            const GivenRanges& except) const;
    // `n` where this does not hold `n` (written in `encoding`); else a
    // number past `n` below which it holds every one of n, n + step, n + 2
    // step ...
    std::int64_t next_not_held(Encoding encoding, std::int64_t n, std::int64_t step) const;
    // Whether the runs of `encoding` itself hold `n`: a number recorded as
    // that field wrote it.
    bool recorded(Encoding encoding, std::int64_t n) const;
    bool add(Encoding encoding, std::int64_t n, std::int64_t step);
    void add(Encoding encoding, const NumberRun& run);
    // Takes `n` out of the runs of its own encoding: a number given back.
    void remove(Encoding encoding, std::int64_t n);
    void join(const GivenRanges& other);
    // The first number up to `largest` (a field's largest) that `encoding`
    // writes past every number given out and past the bytes of every run
    // that such a number could share, the way counted (1 up: above the
    // highest; -1 down: below the lowest); nothing where no number is, or
    // for no runs.
    std::optional<std::int64_t> past_all(Encoding encoding, int direction,
                                         std::int64_t largest) const;

    // "decimal 100-102 498 hex 1000-1045/5 ascii6 12"; the empty text for
    // none.
    QString text() const;
    // Nothing for a text that is no such list. Runs before any encoding's
    // name (a record of an earlier build) are in `untagged`.
    static std::optional<GivenRanges> from_text(QStringView text, Encoding untagged);

    bool operator==(const GivenRanges& other) const { return ranges_ == other.ranges_; }

  private:
    std::map<Encoding, NumberRanges> ranges_;  // none empty
};

// One copy of a field's record.
struct FieldRecord {
    GivenRanges ranges;
    // False where numbers may have been given out that no run holds: a copy
    // of the record was found damaged or lost with no other to stand in,
    // and the user chose to number on. It stays so: only the numbers given
    // out since are known.
    bool known = true;

    // The ranges' text, after "unknown" where not known.
    QString text() const;
    static std::optional<FieldRecord> from_text(QStringView text, Encoding untagged);
    bool operator==(const FieldRecord& other) const {
        return known == other.known && ranges == other.ranges;
    }
};

// The record in the lock file.
struct GivenNumbers {
    struct Field {
        FieldRecord record;
        // Its lines are no record (a list that cannot be read).
        bool damaged = false;
    };
    // By settings section ("Auto_Increase", "Data_Auto_Increase").
    std::map<QString, Field> fields;
    // The text is no record this program wrote whole (a byte changed, the
    // file cut short, a write cut short by a crash).
    bool damaged = false;
};

// The text kept in the lock file; an empty text is no record (a first
// start, or a lock file made anew).
QByteArray given_numbers_text(const GivenNumbers& given);
// A record an earlier build wrote (runs with no encoding named; or for each
// field the Next Value stored last and the way Inc. counted, which reads as
// every number below (counting up) or above (counting down) that Next
// Value given out) is in the encoding `untagged` gives the field's section
// (Decimal where it gives none).
GivenNumbers read_given_numbers(const QByteArray& text,
                                const std::map<QString, Encoding>& untagged = {});

// The key of the copy of a field's record in the settings file.
extern const char* const kGivenOutKey;

// What the settings file holds of one field, as far as its record goes.
struct SettingsCopy {
    // Every line that names the field's record, in the file's order.
    std::vector<QString> given_out;
    // Beside it: with no record, an earlier build's settings, read as its
    // lock file is (Inc. tells the way the numbers went).
    std::optional<QString> next_value;
    std::optional<QString> increment;
    // The field's format and length as the file holds them: the encoding of
    // an earlier build's numbers.
    Encoding encoding;
};

// One field's record, from every copy of it.
struct FieldGiven {
    GivenRanges ranges;
    // False where numbers may have been given out that no copy records.
    bool known = true;
    // Why not: a copy that is damaged, which the others (if any) stand in
    // for; a copy that says so; a Next Value with no record and no Inc. to
    // tell which way the numbers before it went.
    bool lock_damaged = false;
    bool settings_damaged = false;
    bool marked_not_known = false;
    bool no_way = false;
    // The copy in the lock file, or in the settings file, is not the joined
    // record (it is damaged, or not the record, or gone while the record
    // holds anything): to be written anew.
    bool lock_lacks = false;
    bool settings_lacks = false;

    FieldRecord record() const { return {ranges, known}; }
};

// Joins the lock file's record (`lock`), the settings file's copy of the
// field's (`settings`), and what this copy knows of it (`own`: nothing for
// nothing; not `own_whole` where other copies may have given numbers out
// since, so that it holds numbers given out, but maybe not all).
FieldGiven join_given(const GivenNumbers& lock, const QString& section,
                      const SettingsCopy& settings, const std::optional<FieldRecord>& own,
                      bool own_whole = true);

// Numbers the user chose to give again: the runs a question about numbers
// given out named, and the numbers a question about a record not known
// named (the one asked about and those after it).
struct GivenAgain {
    GivenRanges ranges;
    GivenRanges not_known;
};

// The answer to "has any of `numbers`, written in `encoding`, been given
// out?", asked of every number before it is written.
struct NumberCheck {
    enum class Kind { Free, GivenOut, NotKnown };
    Kind kind = Kind::Free;
    // The first of them given out, or not known to be free; GivenOut: the
    // runs that hold it.
    std::int64_t number = 0;
    GivenRanges holding;
};
NumberCheck check_numbers(const FieldGiven& given, Encoding encoding, const NumberRun& numbers,
                          const GivenAgain& again);

// All a copy knows about one field's Next Value when it takes the serial
// numbers, each read once.
struct NextValueFacts {
    // The settings file: why it could not be read (empty when it was), its
    // Next Value (nothing for none), and, where it holds none, the line
    // that runs on over the lines after it and so hides Next Value (0 for
    // none).
    QString file_unread;
    std::optional<QString> file;
    int hidden_by_line = 0;
    // Why the lock file's record could not be read.
    QString record_unread;
    // The Next Value this copy last read in the file or wrote there
    // (nothing while the file held none), its box now, and whether that was
    // set (typed, or opened from a project) since the field was last judged.
    std::optional<QString> own;
    QString box;
    bool box_set = false;
    // The way the copy's Inc. counts: 1 up, -1 down, 0 not at all; and how
    // the field writes its numbers.
    int direction = 0;
    Encoding encoding;
    // The field's record.
    FieldGiven given;
};

struct NextValueVerdict {
    enum class Kind {
        GoOn,          // from the box as it stands
        TakenOver,     // from the file's value, moved on since this copy read it
        FileUnread,    // refused: the settings file cannot be read
        RecordUnread,  // refused: the lock file cannot be read
        Hidden,        // refused: a line of the settings file hides Next Value
    };
    Kind kind = Kind::GoOn;
    QString value;  // TakenOver: the file's value
};

// Where a copy takes the numbers from: the box, or, where the box was not
// set since and the file's Next Value has changed since the copy read it,
// moving on past the box (counting the copy's way) to a number not given
// out, the file's value (another copy numbered chips, or an edit). A file
// or record that cannot be read, or a line that hides Next Value, refuses
// it. Whether the number is given out is asked after, whatever set it.
NextValueVerdict judge_next_value(const NextValueFacts& facts);

}  // namespace vrq
