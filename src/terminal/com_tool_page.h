#pragma once
// The COM Tool page inside the buffer strip: its panes around the splitter
// between the receive area and the preset strings, the splitter itself
// (its pane width stored at once under "Frame24_Width"), and Shrink/Resume,
// which narrows the window to the COM Tool and gives the width back. Also
// the two register monitor pages of the same strip.

namespace vrq {

class Form;

// Lays the page out for the strip's current size, shows it and brings it
// to the front.
void layout_COM_tool_page(Form& f);

// The splitter: press, move (x in twips from the splitter's left edge),
// release.
void ImgSplitter_mouse_down(Form& f);
void ImgSplitter_mouse_move(Form& f, int x);
void ImgSplitter_mouse_up(Form& f);

// Shrink/Resume.
void comMastWindow_click(Form& f);

// The preset rows that do not all fit the pane scroll with the bar beside
// them (vscSpreadSend): its value is the first row shown. A row that gets
// the focus is scrolled into view.
void place_preset_rows(Form& f);
void show_preset_row(Form& f, int index);

// The register monitor's pages, "Frame21" (SFR and RAM) and "Frame22" (XRAM
// and EEPROM): their two lists share the page's width, their buttons sit
// below them.
void layout_monitor_page(Form& f, const char* page);

}  // namespace vrq
