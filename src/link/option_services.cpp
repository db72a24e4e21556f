/*
 * encode_options and adjust_RC_frequency leave the form unchanged; build_RC_setting_frame only
 * empties the frame.
 */
#include "link/option_services.h"

namespace vrq {

void encode_options(Form&) {}

void adjust_RC_frequency(Form&, int) {}

void build_RC_setting_frame(Form&, Bytes& frame, int) {
    frame.clear();
}

}  // namespace vrq
