#pragma once
// The window's timers with their intervals at creation. Only Timer12 (the
// file watcher) runs from the start; the one-shot ones switch themselves off
// before their handler runs, so a wait can watch their Enabled state.

#include "platform/timer.h"

namespace vrq {

struct FormTimers {
    using T = platform::Timer;
    T Timer1{"Timer1", 1000, T::OneShot};  // reply time-out of a command frame
    T Timer2{"Timer2", 500, T::OneShot};   // off-line board block writes
    T Timer3{"Timer3", 500, T::OneShot};   // deferred settings save
    T Timer4{"Timer4", 500, T::OneShot};   // unload after a failed write while closing
    T Timer5{"Timer5", 2000, T::OneShot};  // never enabled
    T Timer6{"Timer6", 200, T::OneShot};   // delays
    T Timer7{"Timer7", 200, T::OneShot};   // protocol waits
    T Timer8{"Timer8", 200, T::OneShot};   // protocol waits of the baud change
    T Timer9{"Timer9", 4000, T::OneShot};  // connection hints
    T Timer10{"Timer10", 1000, T::OneShot};  // one second of a re-download countdown
    T Timer11{"Timer11", 20000, T::OneShot};  // end of a hex-edit confirmation
    T Timer12{"Timer12", 1000, T::Repeating, true};  // file watcher
    T Timer_beep{"Timer_beep", 150, T::OneShot};
    T TimerUnload{"TimerUnload", 500, T::OneShot};
    T TimerDebug{"TimerDebug", 1000, T::OneShot};
    T TimerDebugDisplay{"TimerDebugDisplay", 35, T::OneShot};
    T TimerDebugAutoSend{"TimerDebugAutoSend", 1000, T::Repeating};
    T TimerSpreadAutoSend{"TimerSpreadAutoSend", 1000, T::Repeating};
};

}  // namespace vrq
