#pragma once
// The serial numbers given out from one settings file, field by field: runs
// of numbers (the first, the last and the step between them), with a number
// given back taken out again. The record is kept twice, in the lock file
// beside the settings and in the settings file itself, and the two are
// joined when read (with what this copy of the program has read and given
// itself), so that no single file lost, put back or damaged loses a number.
// And the one question asked of every number before it is written: has it
// been given out? Pure: texts in and out.

#include <QByteArray>
#include <QString>
#include <cstdint>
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

class NumberRanges {
  public:
    NumberRanges() = default;
    explicit NumberRanges(std::vector<NumberRun> runs);

    bool empty() const { return runs_.empty(); }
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
    // The first number past every run for a count in `direction` (1 up:
    // above the highest; -1 down: below the lowest); nothing where that is
    // no Next Value (above kLargestNextValue, below 0), or for no runs.
    std::optional<std::int64_t> past_all(int direction) const;

    // "100-102 498 1000-1045/5"; the empty text for none.
    QString text() const;
    // Nothing for a text that is no such list (the record is damaged).
    static std::optional<NumberRanges> from_text(const QString& text);

    bool operator==(const NumberRanges& other) const { return runs_ == other.runs_; }

  private:
    // Runs of one step that meet become one, a run inside a run of step 1
    // goes, a single number has step 1.
    void normalise();

    std::vector<NumberRun> runs_;
};

// The record in the lock file.
struct GivenNumbers {
    struct Field {
        NumberRanges ranges;
        // Written anew after the record was found damaged, for a field
        // whose numbers no other copy of the record held: not known.
        bool damaged = false;
    };
    // By settings section ("Auto_Increase", "Data_Auto_Increase").
    std::map<QString, Field> fields;
    // The text is no record this program wrote whole (a byte changed, the
    // file cut short, a write cut short by a crash).
    bool damaged = false;
};

// The text kept in the lock file; an empty text is no record (a first
// start, or a lock file made anew). A record an earlier build wrote (for
// each field the Next Value stored last and the way Inc. counted) reads as
// every number below (counting up) or above (counting down) that Next
// Value given out.
QByteArray given_numbers_text(const GivenNumbers& given);
GivenNumbers read_given_numbers(const QByteArray& text);

// The key of the copy of a field's record in the settings file.
extern const char* const kGivenOutKey;

// One field's record, from every copy of it.
struct FieldGiven {
    NumberRanges ranges;
    // False where numbers may have been given out that no copy records:
    // the copies are damaged or gone, or the settings file holds a Next
    // Value with no record beside it (settings of an older build).
    bool known = true;
    // A copy that is damaged, which the others (if any) stand in for.
    bool lock_damaged = false;
    bool settings_damaged = false;
};

// Joins the lock file's record (`lock`), the settings file's copy of the
// field's (`settings`: its text, nothing for none), whether the settings
// file holds a Next Value for the field, and what this copy knows of it
// (`own`: nothing for nothing).
FieldGiven join_given(const GivenNumbers& lock, const QString& section,
                      const std::optional<QString>& settings, bool settings_next_value,
                      const std::optional<NumberRanges>& own);

// Numbers the user chose to give again: the runs a question named, or
// every number while which were given out is not known.
struct GivenAgain {
    NumberRanges ranges;
    bool not_known = false;
};

// The answer to "has any of `numbers` been given out?", asked of every
// number before it is written.
struct NumberCheck {
    enum class Kind { Free, GivenOut, NotKnown };
    Kind kind = Kind::Free;
    // GivenOut: the first of them given out, and the runs that hold it.
    std::int64_t number = 0;
    NumberRanges holding;
};
NumberCheck check_numbers(const FieldGiven& given, const NumberRun& numbers,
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
    // The way the copy's Inc. counts: 1 up, -1 down, 0 not at all.
    int direction = 0;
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
