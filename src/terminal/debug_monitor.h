#pragma once
// The register monitor's lists.

namespace vrq {

class Form;

// The SFR list of the applied series. The monitor's pages are never shown
// and its SFR tables come with the COM Tool's monitor; until then this
// leaves the lists as they are.
void fill_SFR_list(Form& f);

// 32 lines "00H " to "F8H " in steps of 8.
void fill_RAM_address_list(Form& f);
// 128 lines " 0000" to " 03F8" in steps of 8.
void fill_XRAM_address_list(Form& f);

}  // namespace vrq
