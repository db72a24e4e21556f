#pragma once
// The file watcher (Timer12): a changed code file is reloaded and programmed
// again, or the self-defined command sent, once its writer has let go of it.

namespace vrq {

class Form;
struct CodeFileReload;

// One tick of the file watcher. With neither box ticked it does nothing;
// else it looks at the code file from a thread of its own for that file
// (the window waits for it only a moment: a file system that stops
// answering never holds the window up, and a look stuck on one file holds
// up no look at another; a look that takes longer is acted on as it ends,
// checked against the present then: one that started before the user's
// last Stop, or against another baseline, only notes what it saw, and the
// next look takes a copy it read only where it finds the file still as
// that read left it; no other look at the file starts meanwhile, and the
// log says once that the file system answers slowly, once that it does not
// answer, and once that it answers again). The first look takes the code
// file as the buffer's bytes were read from it (a build saved since is a
// change) and starts watching its folder for writes; every look follows
// the path again, so a link retargeted or a folder swapped or made anew
// moves the watch to the file the path names now, which counts as a change.
// A change is taken once its writers have let go of the file: no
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
// programs that very image without reading the file again. A press that
// came while the look read it (it waited for the look) is that job instead.
// A change a press programmed (its reload took it, or the watcher loaded it
// for the press), or whose load the user refused in the press's reload, is
// the press's: only a later write is a change (a close with no write since
// is none). Whether the file is still a given build is one rule
// (download/build.h): where events were lost (more came than the kernel
// keeps, the folder's watch was lost), its bytes tell. The file is
// never opened but to be read, and never so that it waits on another
// process; the kernel is asked about writers only while a change waits.
// The log tells once when the file goes missing, turns into a folder or
// cannot be read (with the system's reason), and once when it is back; once
// when it lies on a file system whose writers elsewhere cannot be seen; and
// once when a waiting build has been held back for a few seconds by
// another program holding the file open for writing. Every tick does
// nothing while an opened project holds the buffers.
void Timer12_timer(Form& f);

// Connects Timer12, the two watcher boxes (once one is ticked the watcher
// takes note of the code file as it is) and the Download page's Stop, which
// holds a change of the code file pending at the Stop until after the job.
void wire_file_watcher_events(Form& f);

// Whether a look of the watcher at the code file that may read a change
// runs on after the window stopped waiting for it: a press made now waits
// for it (shell/press.h), and for the load of the change it found.
bool watcher_reads_code_file(const Form& f);

// A press's reload (the reload box) has read the code file as `reload`
// tells: a build loaded that the watcher has not taken is claimed for the
// press (DownloadState::press_builds) while it runs; a build whose load the
// user refused (a bad check sum) is the user's answer for the watcher too.
void reloaded_for_press(Form& f, const CodeFileReload& reload);

}  // namespace vrq
