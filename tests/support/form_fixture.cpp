#include "support/form_fixture.h"

#include "shell/lifecycle.h"

namespace testsupport {

void FormHarness::create(bool load) {
    form = std::make_unique<vrq::Form>(settings, dialogs);
    if (load) vrq::form_load(*form);
}

}  // namespace testsupport
