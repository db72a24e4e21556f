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

// More digits than any double holds: beyond every bound, never 0.
inline const QString kManyNines(400, QLatin1Char('9'));

}  // namespace testsupport
