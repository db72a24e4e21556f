#pragma once
// The COM Tool page inside the buffer strip.

namespace vrq {

class Form;

// Places the COM Tool page over the buffer strip, shows it and brings it to
// the front.
void layout_COM_tool_page(Form& f);

}  // namespace vrq
