#pragma once
// A headless main window on a settings store of its own, with scripted
// dialogs: the starting point of every test that drives the window.

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "shell/form.h"

namespace testsupport {

struct FormHarness {
    FormHarness() = default;
    // A second copy of the program: its own window on the settings folder
    // of another.
    explicit FormHarness(const QString& settings_folder) : settings(settings_folder) {}

    QTemporaryDir settings_dir;
    platform::SettingsStore settings{settings_dir.path()};
    platform::ScriptedDialogs dialogs;
    // Real message boxes instead (modal, each in its own event loop), for a
    // test that answers one with real input; set before create().
    bool real_boxes = false;
    platform::QtDialogs real_dialogs;
    std::unique_ptr<vrq::Form> form;

    // Creates the window; `load` runs its start-up as the program does.
    void create(bool load = true);
};

// Shows the window and has it painted. Its first paint loads the fonts and
// lays out every caption, seconds on a loaded machine: done here, it is not
// inside a job's wait that a test ends and times, nor in a protocol's wait.
void show_painted(vrq::Form& form);

// Presses a button of the window as the user does (a disabled one ignores
// it); then the simulated peers take what it sent them.
void press(vrq::Form& form, const QString& name, int index = -1);

// Fills a serial-number field of the auto-increment page (the EEPROM one
// with `eeprom`) and ticks it: its box is unticked first, so the tick takes
// these values even where it was ticked. `format` is the index of its
// format option (AutoIncrease::Hex, Decimal or Ascii).
void tick_serial_field(vrq::Form& form, bool eeprom, const QString& address, const QString& bytes,
                       const QString& next, const QString& inc, int format);
// The way a question about Next Value names it: untick the field's Enable,
// type Next Value anew in its box (though it may show that value already),
// tick Enable. The tick asks nothing now.
void set_next_value_anew(vrq::Form& form, platform::ScriptedDialogs& dialogs, bool eeprom,
                         const QString& next);
// The names of that field's box and of its four text boxes.
const char* serial_field_box(bool eeprom);
const char* serial_field_texts(bool eeprom);

// Runs `start` (a press or a tick that would start a job) of `form`, which
// must refuse the job before the code field's number is written: the
// boxes it shows are `refusal`, and the log says the number is not written.
void expect_serial_refusal(vrq::Form& form, platform::ScriptedDialogs& dialogs,
                           const std::function<void()>& start, const QStringList& refusal);

// The test programs' other role: another copy of the program in a process
// of its own, on the settings in `argv[2]`, with model `argv[3]` selected
// and the code serial-number field ticked as the settings give it. It
// prints "ticked" and the message the tick showed, if any, on one line,
// then runs until it is killed. Called by main() for "--other-copy".
int run_other_copy(int argc, char** argv);

}  // namespace testsupport
