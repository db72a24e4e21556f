#pragma once
// The two tab strips show the page of their selected tab. A tab captioned
// "_no_" is withdrawn: it cannot be opened, and when the shown tab is
// withdrawn the strip goes back to its first tab.

#include <QString>

namespace vrq {

class Form;

extern const char* const kWithdrawnTab;  // "_no_"

// The lower strip: options, self-defined download, off-line board, option
// check, auto increment, ISP DEMO, buffer export, hardware help.
void TabStrip1_click(Form& f);
// The upper strip: code buffer, EEPROM buffer, COM Tool, project.
void TabStrip2_click(Form& f);

}  // namespace vrq
