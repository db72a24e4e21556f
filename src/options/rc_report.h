#pragma once
// The RC frequency reports after a trimmed download and during the
// connection, as texts and decisions; the caller appends the lines to the log
// (each after a line break, caret to the end) and sounds the beeps.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "options/options_state.h"

namespace vrq {

// An error of this many 0.01 % or more, either way, warns of the blind zone.
constexpr int kRcErrorWarningLimit = 26;

struct RcFrequencyReport {
    QStringList lines;  // each appended after a line break
    int beeps = 0;      // beep_times count; 0 for none
    bool ok = false;    // no warning: the chip counts as a success
};

// report_next_RC_frequency: the frequency the chosen entry gives from the
// chip's next start and its error, with the blind-zone warning (three beeps,
// not ok) when the error is 0.26 % or more. Without a chosen entry the run
// has no trimmed setting: one line says that trimming failed, three beeps,
// not ok.
RcFrequencyReport report_next_RC_frequency(const RcTrimState& rc);

// The line written when no RC setting was chosen.
QString rc_trimming_failed_line();

// enable_disp_RC_frequency: index 0 (information frame): firmware_version is
// "6.3" or later as a text and the reply's length byte (position 2) is above
// 56; index 1 (erase reply): the same with a length byte above 13; any other
// index false. A reply that does not hold position 2 gives false.
bool enable_disp_RC_frequency(int index, const QString& firmware_version, const std::uint8_t* reply,
                              int reply_count);

// report_factory_RC_frequency: the number of line breaks to append (0 or 2).
// Two when the information frame's factory RC frequency (positions 46..49)
// and last-download RC frequency (50..53), 32-bit signed, high byte first,
// are both 2,000,000 Hz or more; none when either is lower or the reply does
// not hold both fields. Neither frequency is shown.
int factory_RC_frequency_line_breaks(const std::uint8_t* reply, int reply_count);

}  // namespace vrq
