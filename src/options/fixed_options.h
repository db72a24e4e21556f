#pragma once
// The Step 4 panel of a model whose options cannot be set: a greyed list of
// the settings the model always has, one line per option row.

#include <QString>
#include <QStringList>

namespace vrq {

class Form;

// The lines for a series and model name, line 0 first; none for a series
// that has no fixed-option list (only 5, 6, 7, 8, 9, 10 and 17 have one).
QStringList fixed_option_lines(int series, const QString& model_name);

// Top of line k of the series' list, in twips inside the Step 4 frame.
int fixed_option_line_top(int series, int line);

// Shows the lines on the option rows Picture2(0..7); a series without a list
// leaves the panel as the layout's reset left it.
void show_fixed_options(Form& f);

}  // namespace vrq
