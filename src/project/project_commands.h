#pragma once
// The project page: Open and Save Project File, Lock Parameters and Options
// and Modify Parameters and Options. A project is also opened when a
// ".VRQ" file is chosen with the code or EEPROM open button.

#include <QString>

namespace vrq {

class Form;

// "VRQ_Project" in the program's folder (the home folder when the program's
// folder cannot be written).
QString project_folder();

// Save Project File: the model, the general controls, the options of the
// model's series and both images, written through a temporary file. Waits
// while a file loads.
void comSaveBatchFile_click(Form& f);

// Open Project File (button `index` of the two): the open dialog, then
// load_project_file. Waits while a file loads.
void comOpenBatchFile_click(Form& f, int index);

// Opens the project file at `path`. The whole file is read and checked
// first; a file that is refused shows its message and changes nothing, the
// project name box included (Save Project File must not offer to overwrite
// the refused file). Otherwise the project name box names the file, the
// model is applied as a tree pick applies it, the header and the options
// are restored, both images are put into their buffers and the options are
// locked. The window stays busy, and the project counts as a file that
// loads, for the whole load. Does nothing while an operation or another
// load runs.
void load_project_file(Form& f, const QString& path);

// Lock Parameters and Options: the locked idle state.
void comLockOptions_click(Form& f);
// Modify Parameters and Options: unlocked idle, no project lock any more.
void comUnlockOptions_click(Form& f);
// The end of a download and the Stop ending: the options locked again
// while an opened project holds them.
void relock_project_options(Form& f);

// Connects the project page's buttons.
void wire_project_events(Form& f);

}  // namespace vrq
