#pragma once
// The serial numbers given out from one settings file: for each field, the
// Next Value the copy of the program that numbered chips last stored there,
// and the direction its Inc. counted. The copy that holds the serial
// numbers keeps them in the lock file beside the settings (which no backup
// put back, no sync tool and no hand edit of the settings touches), so
// that a copy taking the numbers can tell a Next Value another copy moved
// on from one that was lost or set back, even where it never saw one
// itself. And the one judgement of a stored Next Value against all a copy
// knows. Pure: texts in and out.

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

namespace vrq {

struct GivenNumbers {
    struct Field {
        QString next_value;
        int direction = 0;  // the sign of the Inc. it was stored with
        // Written anew after the record was found damaged, by a copy that
        // did not number with this field: where its numbers stand is not
        // known.
        bool damaged = false;
    };
    // By settings section ("Auto_Increase", "Data_Auto_Increase").
    std::map<QString, Field> fields;
    // The text is no record this program wrote whole (a byte changed, the
    // file cut short, a write cut short by a crash): where the numbers
    // stand is not known.
    bool damaged = false;
};

// The text kept in the lock file; an empty text is no record (a first
// start, or a lock file made anew).
QByteArray given_numbers_text(const GivenNumbers& given);
GivenNumbers read_given_numbers(const QByteArray& text);

// The order of two Next Values of digits (a "-" in front for one below 0,
// white space around them): -1, 0 or 1 as `a` is below, equal to or above
// `b`, however many digits they have.
int compare_next_values(const QString& a, const QString& b);

// `stored` lies behind `last` for a count in `direction` (the other way, or
// anywhere else for a direction of 0): numbers from it on may be in chips.
bool next_value_behind(const QString& stored, const QString& last, int direction);

// A Next Value as a copy may store it: digits (of a number the field may
// not hold, where a full counter stops), or a number below 0, where a
// negative Inc. stops; white space around them, as a box holds it.
bool next_value_left_by_a_copy(const QString& stored);

// The way the Inc. stored beside a Next Value counts: 1 up, -1 down; 0 for
// none, for 0, and for a text that is no Inc. the program could store.
int stored_increment_direction(const std::optional<QString>& stored);

// All a copy knows about one field's Next Value when it takes the serial
// numbers, each read once.
struct NextValueFacts {
    // The settings file: why it could not be read (empty when it was), its
    // Next Value (nothing for none), the direction of the Inc. it holds
    // beside it (1 up, -1 down, 0 none or no number), and the line that runs
    // on over the lines after it and so hides Next Value (0 for none).
    QString file_unread;
    std::optional<QString> file;
    int file_direction = 0;
    int hidden_by_line = 0;
    // The record of the numbers given out: why it could not be read, that
    // it is damaged, and this field's entry (nothing where it has none).
    QString record_unread;
    bool record_damaged = false;
    std::optional<GivenNumbers::Field> recorded;
    // This copy: the Next Value it last read in the file or stored there
    // (nothing while the file held none), whether it stored it, and the
    // direction of its Inc. when it did.
    std::optional<QString> own;
    bool own_stored_here = false;
    int own_direction = 0;
    // The direction of the copy's Inc. now: 1 up, -1 down, 0 none.
    int direction = 0;
    // The user has set Next Value in its box since being asked about it,
    // and neither the file nor the record has changed since.
    bool set_by_user = false;
    // Another copy held the numbers when this copy last tried to take
    // them, and its box holds another value than the file (typed, or
    // opened from a project, meanwhile).
    bool box_set_while_held_elsewhere = false;
};

struct NextValueVerdict {
    enum class Kind {
        GoOn,              // from the box as it stands
        TakenOver,         // from the file's value, moved on since this copy read it
        Lost,              // asked: the file holds none (or no number) where numbers were given out
        SetBack,           // asked: the file's lies behind numbers given out
        Damaged,           // asked: the record is damaged
        AgainstDirection,  // asked: Inc. counts the other way than the numbers given out
        FileUnread,        // refused: the settings file cannot be read
        RecordUnread,      // refused: the lock file cannot be read
        Hidden,            // refused: a line of the settings file hides Next Value
    };
    Kind kind = Kind::GoOn;
    // TakenOver: the record shows that a copy of the program stored it (an
    // edit of the settings leaves the record as it was).
    bool by_another_copy = false;
    // TakenOver: the file's value. AgainstDirection: the value the numbers
    // given out count to, and their direction.
    QString value;
    int given_direction = 0;
    // AgainstDirection: the Next Value this copy stored itself counting the
    // way its Inc. counts now, where its own numbers that way stopped; empty
    // when it stored none so.
    QString own_counted_to;

    bool asks() const {
        return kind == Kind::Lost || kind == Kind::SetBack || kind == Kind::Damaged ||
               kind == Kind::AgainstDirection;
    }
    bool refuses() const {
        return kind == Kind::FileUnread || kind == Kind::RecordUnread || kind == Kind::Hidden;
    }
};

// Whether a copy may number chips from the stored Next Value, and from
// which: a value another copy (or an edit) moved on is taken over; one the
// file has lost, one behind a number given out that this copy knows of
// (the record, what it stored itself, what it saw in the file), a damaged
// record and an Inc. that counts against the numbers given out are asked
// about, until the user has set Next Value in its box; a file or record
// that cannot be read, or a line that hides Next Value, refuses it. The
// numbers given out count the way the record says; with no record of them
// (the lock file removed), the way of the Inc. the file holds beside Next
// Value, which a copy stores with it. With nothing known (a first start),
// the copy goes on from its own.
NextValueVerdict judge_next_value(const NextValueFacts& facts);

}  // namespace vrq
