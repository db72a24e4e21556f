#pragma once
// Delays and beeps that keep the window running while they wait.

namespace vrq {

// Waits `ms` milliseconds while every other event runs. Nothing shortens it:
// not Stop, not a reply, not another delay started meanwhile. 0 or less
// returns at once.
void delay_ms(int ms);

// Sounds `count` beeps, each followed by a 150 ms gap (the last one too):
// 2 for a warning, 3 for a failure.
void beep_times(int count);

}  // namespace vrq
