#pragma once
// Texts of the serial-number fields that tests in several folders expect.

#include <QChar>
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

// More digits than any double holds: beyond every bound, never 0.
inline const QString kManyNines(400, QLatin1Char('9'));

}  // namespace testsupport
