#pragma once
// The file watcher (Timer12): a changed code file is reloaded and programmed
// again, or the self-defined command sent, once its writer has let go of it.

namespace vrq {

class Form;

// One tick of the file watcher. With neither box ticked it does nothing;
// else it looks at the code file from a thread of its own (the window waits
// for it only a moment: a file system that stops answering never holds the
// window up; a look that takes longer starts nothing once it ends: the
// next look decides, and takes a copy the late one read only if it finds the
// file still as that read left it; no other look starts meanwhile, and the
// log says once that the file system does not answer, and once that it
// answers again). The first look takes the code
// file as it is and starts watching its folder for writes; every look
// follows the path again, so a link retargeted or a folder swapped or made
// anew moves the watch to the file the path names now, which counts as a
// change. A change is taken once its writers have let go of the file: no
// process of this computer holds it open for writing (where the kernel can
// tell; elsewhere its writer has closed it after writing) and a write was
// finished or the file renamed into place (as the folder's watch tells:
// this counts even when the file's time and size are the same as before;
// where the folder cannot be watched, a change of time or size counts, and
// the log says so once), once nothing about it has moved for a whole tick,
// never while it is empty (or holds only a byte-order mark), and a HEX file
// only with an end record. It is acted on once the window is idle: the file
// is read once, that copy checked (whole, and no writer came while it was
// read: asked again after the read, else the build waits again; a copy not
// worth taking is not read again until the file changes, where the watch
// sees every write, else at the next tick), loaded into the
// buffer, and the job started (ISP Programming, or the self-defined Send)
// programs that very image without reading the file again. The file is
// never opened but to be read, and never so that it waits on another
// process; the kernel is asked about writers only while a change waits.
// The log tells once when the file goes missing, turns into a folder or
// cannot be read (with the system's reason), and once when it is back; once
// when it lies on a file system whose writers elsewhere cannot be seen; and
// once when a waiting build has been held back for a few seconds by
// another program holding the file open for writing. Every tick does
// nothing while an opened project holds the buffers.
void Timer12_timer(Form& f);

// A watcher box clicked: once one is ticked, the watcher takes note of the
// code file as it is, so that a change made while both were off is taken
// at the first tick.
void watcher_box_click(Form& f);

// The reload before a job, when the reload box asks for it: the image the
// watcher loaded for the job it started is that job's reload; otherwise
// the code file this window has open is loaded (reload_code_file). False
// when it could not be; the job stops then.
bool reload_before_job(Form& f);

// The user stops a job: a change of the code file pending now (as the
// first look started from now on finds the file, however late the file
// system answers) is only reloaded after it; a write finished from now on
// is programmed as usual. With neither watcher box ticked it does nothing.
void hold_watched_change(Form& f);

}  // namespace vrq
