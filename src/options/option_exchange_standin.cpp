// Stand-in until the set-options exchange exists: every write counts as done.
#include "options/option_exchange.h"
#include "shell/form.h"

namespace vrq {

void set_chip_options(Form& f) {
    f.link.reply_ready = true;
}

}  // namespace vrq
