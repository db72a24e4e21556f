#pragma once
// The window's timers that have an event of their own, with their intervals
// at creation. Only Timer12 (the file watcher) runs from the start; a
// one-shot timer switches itself off before its handler runs.
//
// Waits need no timer here: every wait keeps its own deadline
// (platform::wait_until), so delays, beep gaps, protocol waits and the
// countdown seconds do not share a timer that one wait could end for another.

#include "platform/timer.h"

namespace vrq {

struct FormTimers {
    using T = platform::Timer;
    T Timer1{"Timer1", 1000, T::OneShot};            // reply time-out of a command frame
    T Timer3{"Timer3", 500, T::OneShot};             // deferred settings save
    T Timer4{"Timer4", 500, T::OneShot};             // unload after a failed write while closing
    T Timer9{"Timer9", 4000, T::OneShot};            // connection hints
    T Timer11{"Timer11", 20000, T::OneShot};         // end of a hex-edit confirmation
    T Timer12{"Timer12", 1000, T::Repeating, true};  // file watcher
    T TimerUnload{"TimerUnload", 500, T::OneShot};
    T TimerDebug{"TimerDebug", 1000, T::OneShot};  // debug-frame retry
    T TimerDebugDisplay{"TimerDebugDisplay", 35, T::OneShot};
    T TimerDebugAutoSend{"TimerDebugAutoSend", 1000, T::Repeating};
    T TimerSpreadAutoSend{"TimerSpreadAutoSend", 1000, T::Repeating};
};

}  // namespace vrq
