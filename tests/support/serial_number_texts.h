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

// The message of a copy that takes over a Next Value the settings file
// `file` holds, moved on by an edit or by another copy of the program;
// `taken` names the field and the value.
inline QString moved_on(const QString& file, const QString& taken) {
    return QStringLiteral(
               "Next Value in the settings file %1 has changed since this copy read it (an edit, "
               "or another copy of the program). Next Value goes on from the value the file "
               "holds: %2.")
        .arg(QDir::toNativeSeparators(file), taken);
}

// The caption of the one button of the question below that goes on.
inline const QString kGiveAgain = QStringLiteral("Give these numbers again");

inline const QString kGiveAgainOrCancel = QStringLiteral(
    " Give these numbers again only where no chip holds them any more; Cancel numbers no chip.");

// The question before a number given out is written: `asked` names it
// ("Next Value 0100 of the code file"), `holding` the numbers given out
// around it, `ranges` all the numbers of the field given out from the
// settings file `file`; counting `way` ("up", "down"), Next Value `past`
// is past all of them (empty: none is).
struct GivenOut {
    QString asked;
    QString holding;
    QString ranges;
    QString way = QStringLiteral("up");
    QString past;
    QString field = QStringLiteral("code file");
};
inline QString given_out_question(const QString& file, const GivenOut& g) {
    const QString hint =
        g.past.isEmpty()
            ? QStringLiteral(" Counting %1, no Next Value the field can hold is past all of them.")
                  .arg(g.way)
            : QStringLiteral(" Counting %1, Next Value %2 is past all of them.").arg(g.way, g.past);
    return QStringLiteral(
               "%1 has been given out before, among the numbers %2. The serial numbers "
               "of the %3 given out from the settings file %4 are %5.")
               .arg(g.asked, g.holding, g.field, QDir::toNativeSeparators(file), g.ranges) +
           hint + kGiveAgainOrCancel;
}

// Why the numbers given out are not known, in the question below.
inline QString no_record_kept() {
    return QStringLiteral(
        "the settings file holds a Next Value, but no record of the numbers given out (the "
        "settings of an older build, or the record removed)");
}
inline QString lock_record_damaged(const QString& lock) {
    return QStringLiteral(
               "the record of them in the lock file %1 is damaged (it is not as this program "
               "wrote it: a byte changed, or the file cut short)")
        .arg(QDir::toNativeSeparators(lock));
}

// Why they are not known where the record says so, since a copy of it was
// found damaged or lost: numbers given out since are in it, but maybe not
// all.
inline QString record_marked_not_known() {
    return QStringLiteral(
        "its record of them has said so since a copy of that record was found damaged or lost");
}

// The question before a number is written where which numbers of `field`
// were given out from the settings file `file` is not known, for the
// reason `why`; `asked` names the number.
inline QString not_known_question(const QString& file, const QString& field, const QString& why,
                                  const QString& asked) {
    return QStringLiteral(
               "Which serial numbers of the %1 have been given out from the settings "
               "file %2 is not known: %3. Chips may hold %4 and the numbers after it.")
               .arg(field, QDir::toNativeSeparators(file), why, asked) +
           kGiveAgainOrCancel;
}

// More digits than any double holds: beyond every bound, never 0.
inline const QString kManyNines(400, QLatin1Char('9'));

}  // namespace testsupport
