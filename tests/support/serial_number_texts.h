#pragma once
// Texts of the serial-number fields that tests in several folders expect.

#include <QChar>
#include <QDir>
#include <QString>

namespace testsupport {

// The refusal of a tick or a job while another copy of the program numbers
// chips from the same settings.
inline const QString kAnotherCopy = QStringLiteral(
    "Another copy of the program numbers chips from these settings: its serial-number fields are "
    "ticked. Untick them there, or close that copy, to number chips here.");

// The log line of a job refused before the code field's number is written.
inline const QString kCodeSerialNotWritten = QStringLiteral(
    "Auto increment (code file): the serial number is not written. Operation stopped.");

// The message of a copy that takes the serial numbers over from another.
inline QString taken_over(const char* code_next) {
    return QStringLiteral(
               "Another copy of the program has changed Next Value in these settings since this "
               "copy read them. Next Value goes on from the value it left: code file %1.")
        .arg(QLatin1String(code_next));
}

// The message of a copy that takes over a Next Value the settings file
// `file` holds, moved on by an edit or by a copy of the program that left
// no record of it; `taken` names the field and the value.
inline QString moved_on(const QString& file, const QString& taken) {
    return QStringLiteral(
               "Next Value in the settings file %1 has changed since this copy read it (an edit, "
               "or another copy of the program). Next Value goes on from the value the file "
               "holds: %2.")
        .arg(file, taken);
}

// Why the next serial number of a field is not known: the settings file
// has lost Next Value, or holds one behind the numbers given out; or the
// record of the numbers given out, in the lock file, is damaged.
enum class NotKnown { SettingsLost, RecordDamaged };

// The box of a take refused because the next serial number of `field`
// ("code file", "EEPROM file") is not known, for the reason `why` found in
// the file at `path` (the settings file, or the lock file): it asks to set
// Next Value.
inline QString next_value_not_known(NotKnown why, const QString& path, const QString& field) {
    const QString file = QDir::toNativeSeparators(path);
    const QString cause =
        why == NotKnown::SettingsLost
            ? QStringLiteral(
                  "The settings file %1 does not hold the Next Value stored last (%2): "
                  "it has been removed or changed, or an older copy of the file put "
                  "back, so the next serial number is not known and chips may hold "
                  "the numbers it would give.")
                  .arg(file, field)
            : QStringLiteral(
                  "The lock file %1, which holds the record of the serial numbers "
                  "given out, is damaged (it is not as this program wrote it: a byte "
                  "changed, or the file cut short), so the next serial number of the "
                  "%2 is not known and chips may hold the numbers Next Value would "
                  "give.")
                  .arg(file, field);
    return cause + QStringLiteral(
                       " Untick Enable, check Next Value and set it in its box, then tick Enable "
                       "again: chips are numbered once it is set.");
}

// The box of a take refused because Inc. `inc` of `field` counts `way`
// ("up", "down"), against the numbers given out from the settings file
// `file`, which count the other way to `given` (Next Value stored last);
// `own`, where this copy's own numbers counting `way` stopped, if it knows.
inline QString against_the_numbers_given_out(const QString& inc, const QString& field,
                                             const QString& way, const QString& file,
                                             const QString& given, const QString& own = {}) {
    const QString other =
        way == QStringLiteral("up") ? QStringLiteral("down") : QStringLiteral("up");
    const QString own_end =
        own.isEmpty()
            ? QString()
            : QStringLiteral(" Counting %1, this copy itself went as far as Next Value %2.")
                  .arg(way, own);
    return QStringLiteral(
               "Inc. %1 of the %2 counts %3, but the serial numbers given out from the settings "
               "file %4 count %5, to Next Value %6: counting %3 would give chips numbers already "
               "given out.%7 Untick Enable, then set Inc. to count %5, or set Next Value in its "
               "box to a number from which no number counting %3 has been given out, and tick "
               "Enable again.")
        .arg(inc, field, way, file, other, given, own_end);
}

// More digits than any double holds: beyond every bound, never 0.
inline const QString kManyNines(400, QLatin1Char('9'));

}  // namespace testsupport
