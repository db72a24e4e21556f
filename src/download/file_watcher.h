#pragma once
// The file watcher (Timer12): a changed code file is reloaded and programmed
// again, or the self-defined command sent, once its writer has let go of it.
// What the window and the presses ask of it is in watched_code_file.h.

namespace vrq {

class Form;

// One tick of the file watcher. With neither box ticked it does nothing;
// else it looks at the code file from a thread of its own for that file
// (the window waits for it only a moment: a file system that stops
// answering never holds the window up, and a look stuck on one file holds
// up no look at another; a look that takes longer is acted on as it ends,
// checked against the present then: one that started before the user's last
// Stop, or against another baseline, or that ends with both boxes unticked,
// only notes what it saw, and the next look takes a copy it read only where
// the counts show the file still as that read left it; no other look at the
// file starts meanwhile, and the log says once a spell that the file system
// answers slowly (a look that waited for it, not for a busy processor; the
// spell ends with a look that hardly waited), once that it does not answer
// (no answer for a while: a read that goes on is no silence), and once that
// it answers again). The first look takes the code file as the buffer's
// bytes were read from it and starts watching its folder for writes; the
// next look reads the file, and its bytes tell whether it is still that
// build (a build saved since is a change, whatever its time and size). Every
// look follows the path again, so a link retargeted or a folder swapped or
// made anew moves the watch to the file the path names now, which counts as
// a change.
// A change is taken once its writers have let go of the file: no
// process of this computer holds it open for writing (where the kernel can
// tell; elsewhere its writer has closed it after writing) and a write was
// finished or the file renamed into place (as the folder's watch tells:
// this counts even when the file's time and size are the same as before;
// where the folder cannot be watched, a change of time or size counts, and
// the log says so once), once nothing about it has moved for a second since
// a look first saw it so (the look that ends a slow read may see a write
// that has only just come: the second counts from there, not from a tick),
// never while it is empty (or holds only a byte-order mark), and a HEX file
// only with an end record. It is acted on once the window is idle: the file
// is read once, that copy checked (whole, and no writer came while it was
// read: asked again after the read, else the build waits again; a read that
// failed leaves the build waiting too, its reason told once; a copy not
// worth taking is not read again until the file changes, where the watch
// sees every write, else at the next tick), loaded into the buffer, and the
// job started (ISP Programming, or the self-defined Send) programs that
// very image without reading the file again. A press that came while the
// look read it (it waited for the look) is that job instead, and runs only
// on that build once it has loaded, or is dropped with a line.
// A change a press dealt with (its reload took it, or the watcher loaded it
// for the press, and a chip was programmed with it or failed on it), or
// whose load the user refused in the press's reload, is the press's: only a
// later write is a change (a close with no write since is none). Whether
// the file is still a given build is one rule (download/build.h): where
// events were lost (more came than the kernel keeps, the folder's watch was
// lost), its bytes tell. The file is never opened but to be read, and never
// so that it waits on another process; the kernel is asked about writers
// only while a change waits, or at a Stop.
// The log tells once when the file goes missing, turns into a folder or
// cannot be read (with the system's reason), and once when it is back (not
// after a read that failed of a file that was there); once when it lies on
// a file system whose writers elsewhere cannot be seen; and
// once when a waiting build has been held back for a few seconds by
// another program holding the file open for writing. Every tick does
// nothing while an opened project holds the buffers.
void Timer12_timer(Form& f);

// Connects Timer12 and the two watcher boxes: once one is ticked the
// watcher takes note of the code file as it is; once both are off, a press
// that waited for the watcher's read is dropped, and a build read meanwhile
// waits for a box ticked again: the watcher's job asks for the boxes as it
// would start, not as its read began.
void wire_file_watcher_events(Form& f);

// The user's Stop, on either page, while a job runs or a press waits for
// the watcher's read: the Stop's mark is set (DownloadState::stop_hold),
// and the code file as it stands at the click (the change waiting, being
// read or being loaded: known by the writes its folder's watch has counted
// by now, however late the file system answers the looks; the first look
// started from now on reads its bytes where no writer holds it) is only
// reloaded after it, unless a press that programs a chip comes first; a
// write seen from now on is programmed as usual, and so is a file the path
// names in a folder swapped in or made anew since (the watched folder's own
// departure came after the click). Where the counts cannot tell (events
// lost, the folder not watched), the file as that first look finds it is
// held. No build is held while the file is not watched.
void hold_watched_change(Form& f);

}  // namespace vrq
