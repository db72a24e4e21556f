#pragma once
// The window's English texts, given once at start-up.

namespace vrq {

class Form;

// Captions of the step frames, pages and tabs, the hex views' tool tips and
// the sizes that go with the English texts. Needs set_COM_tool_texts to have
// filled the COM Tool's toggle texts first. A control or tab it names that
// the window lacks is a defect of the window's table and aborts.
void apply_english_captions(Form& f);

}  // namespace vrq
