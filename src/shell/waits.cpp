/*
 * Both helpers hand their waiting to the platform's wait, so events keep running during each delay
 * and between beeps.
 */
#include "shell/waits.h"

#include "platform/system.h"
#include "platform/wait.h"

namespace vrq {

namespace {
constexpr int kBeepGapMs = 150;
}

void delay_ms(int ms) {
    platform::wait_ms(ms);
}

void beep_times(int count) {
    // A count of zero or less sounds no beep and returns at once.
    for (int i = 0; i < count; ++i) {
        platform::beep();
        platform::wait_ms(kBeepGapMs);
    }
}

}  // namespace vrq
