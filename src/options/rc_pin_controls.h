#pragma once
// The internal-RC boxes and the two pin boxes beside the option panel.
//
// com_RC_frequency(5) holds the frequency the RC oscillator is trimmed to,
// com_RC_frequency(4) the low-voltage detector level of series 15 and 16;
// boxes 0 to 3, txt_RC_frequency and the pin boxes stay off screen and are
// kept only for the settings (and for the series-17 RC setting).

#include <QString>
#include <QStringList>

namespace vrq {

class Form;

// The fixed lists of the boxes, index 0 first.
// The 53 trimming targets of com_RC_frequency(5), in MHz, strictly ascending.
QStringList RC_target_frequencies();
// com_RC_frequency(0): twelve lower frequencies, then the targets from
// "4.5000" to "30.0000"; every entry ends with one blank.
QStringList RC_frequency_list_0();
// com_RC_frequency(1): the centre frequencies.
QStringList RC_centre_frequencies();
// com_RC_frequency(2) and (3): "0" to "7".
QStringList RC_step_list();
// com_RC_frequency(4) until a series-15/16 panel refills it: "0" to "15".
QStringList RC_level_slots();

// Gives the RC boxes their lists; the window does this once, when it is
// built, before any setting is loaded into them. No event runs.
void fill_RC_frequency_lists(Form& f);

// The trimming target is held between these limits (MHz).
constexpr double kLowestRCTarget = 4.5;
constexpr double kHighestRCTarget = 45.0;

// Arms the deferred save and derives com_RC_frequency(3) from the centre
// frequency box: 4 for "22.1184" and "33.0", else 3.
void sync_RC_frequency_combos(Form& f);

// com_RC_frequency LostFocus: the combos synced; for box 5 its target
// checked, at once, or once the port's close is over when one waits.
void com_RC_frequency_lost_focus(Form& f, int index);

// A target below 4.5 MHz or above 45 MHz in box 5 is replaced by the nearer
// limit after a beep and a message. Runs when the box loses the focus and
// again before a job uses the target. Once the window is closing it checks
// nothing and returns false: the text is then no target a job may take.
bool check_RC_target_frequency(Form& f);

// Warns when both pin boxes name the same pin; changes nothing.
void check_485_WDT_pin_clash(Form& f);

// Refills com_RC_frequency(4) with the six low-voltage levels of the applied
// series-15/16 model (by the 6th character of its name), highest first, and
// selects the first; for any other series the list is left empty.
void fill_low_voltage_levels(Form& f);

}  // namespace vrq
