#pragma once
// Repaints while the window runs a job. A download changes the progress bar
// and the kilobyte count with every block, tens of times a second, and each
// repaint is drawn and handed to the window system on the thread that sends
// the frames: on an X display that is a wait for the server before the next
// frame can go. Nobody reads a bar faster than a film runs, so in a job the
// window is drawn at most every kRepaintEveryMs; the values themselves change
// at once, only their picture waits.
//
// Nor does a drawing in a job wait for a window system that has stopped
// answering. On an X display it goes out only once the server has answered
// a mark sent after the drawing fell due: the server has read every drawing
// before, and answered a moment ago. A drawing of a few kilobytes (the
// progress, the counts) fits on the connection whatever the server does
// next; a server that does not answer has the drawing held until it answers
// again, and then the latest is drawn. So is a tooltip, a window of its own,
// and so is a control shown or hidden: with the pointer in the window, Qt
// asks the server where the pointer is then, and waits for the answer. Only
// a drawing larger than the connection holds (some 50 KB: a new line in the
// log, the window greyed or given back) still waits, where the server stops
// in the moment between its answer and reading that drawing: Qt writes it to
// the server in pieces, each once the server has taken the one before.

#include <functional>

class QWidget;

namespace platform {

// 25 pictures a second.
constexpr int kRepaintEveryMs = 40;

// While `active` holds, `window` (the top-level widget) repaints at most
// every kRepaintEveryMs, and only once the window system has answered since:
// a repaint asked for sooner is drawn when both hold, with everything else
// that changed meanwhile, also where the job ended in between. A tooltip of
// its widgets shows once the window system has answered since it fell due,
// and so does a widget shown or hidden through set_widget_visible. Outside a
// job every repaint is drawn, and every tooltip shown, as it comes. Lives as
// long as `window`.
void pace_repaints_while(QWidget* window, std::function<bool()> active);

// Shows or hides `widget`: at once, except in a job of its window where the
// window system has not answered yet; then once it has, with the value last
// asked for. What the program reads of it meanwhile is its own record.
void set_widget_visible(QWidget* widget, bool visible);

}  // namespace platform
