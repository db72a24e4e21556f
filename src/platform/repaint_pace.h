#pragma once
// Repaints while the window runs a job. A download changes the progress bar
// and the kilobyte count with every block, tens of times a second, and each
// repaint is drawn and handed to the window system on the thread that sends
// the frames: on an X display that is a wait for the server before the next
// frame can go. Nobody reads a bar faster than a film runs, so in a job the
// window is drawn at most every kRepaintEveryMs; the values themselves change
// at once, only their picture waits.

#include <functional>

class QWidget;

namespace platform {

// 25 pictures a second.
constexpr int kRepaintEveryMs = 40;

// While `active` holds, `window` (the top-level widget) repaints at most
// every kRepaintEveryMs: a repaint asked for sooner is drawn when that time
// is up, with everything else that changed meanwhile, also where the job
// ended in between. Outside a job every repaint is drawn as it comes. Lives
// as long as `window`.
void pace_repaints_while(QWidget* window, std::function<bool()> active);

}  // namespace platform
