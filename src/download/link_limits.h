#pragma once
// Limits and timing the link shares with the download flow.

#include <QString>

namespace vrq {

class Form;

// The highest baud rate the link may use, as text: the trimmed text of
// cobBaudMax; for series 15 to 17 held to 38400 with the 12 MHz download
// clock and to 57600 with the 24 MHz one.
QString get_max_baud(const Form& f);

// The time since f.download.start_time as "[mm:ss]" (minutes modulo 100).
QString elapsed_time_text(const Form& f);
// The same for a count of whole seconds.
QString elapsed_time_text(qint64 seconds);

}  // namespace vrq
