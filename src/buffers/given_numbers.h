#pragma once
// The serial numbers given out from one settings file: for each field, the
// Next Value the copy of the program that numbered chips last stored there,
// and the direction its Inc. counted. The copy that holds the serial
// numbers keeps them in the lock file beside the settings (which no backup
// put back, no sync tool and no hand edit of the settings touches), so
// that a copy taking the numbers can tell a Next Value another copy moved
// on from one that was lost or set back, even where it never saw one
// itself. Pure: texts in and out.

#include <QByteArray>
#include <QString>
#include <map>

namespace vrq {

struct GivenNumbers {
    struct Field {
        QString next_value;
        int direction = 0;  // the sign of the Inc. it was stored with
    };
    // By settings section ("Auto_Increase", "Data_Auto_Increase").
    std::map<QString, Field> fields;
    // The text is no record this program wrote whole (a write cut short by
    // a crash): where the numbers stand is not known.
    bool damaged = false;
};

// The text kept in the lock file; an empty text is no record (a first
// start, or a lock file of an earlier build).
QByteArray given_numbers_text(const GivenNumbers& given);
GivenNumbers read_given_numbers(const QByteArray& text);

// The order of two Next Values of digits (a "-" in front for one below 0,
// white space around them): -1, 0 or 1 as `a` is below, equal to or above
// `b`, however many digits they have.
int compare_next_values(const QString& a, const QString& b);

// `stored` lies behind `last` for a count in `direction` (the other way, or
// anywhere else for a direction of 0): numbers from it on may be in chips.
bool next_value_behind(const QString& stored, const QString& last, int direction);

}  // namespace vrq
