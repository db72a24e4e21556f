#pragma once
// Opening a project file chosen in a code or EEPROM open dialog.

#include <QString>

namespace vrq {

class Form;

// Reads and applies the project file at `path`. Not written yet: the open
// buttons already call it for a ".vrq" file, and for now it does nothing.
void load_project_file(Form& f, const QString& path);

}  // namespace vrq
