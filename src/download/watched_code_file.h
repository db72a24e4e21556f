#pragma once
// What the file watcher knows of the code file that the window and the
// presses ask about: whether it is watched, whether the watcher reads a
// change a press waits for, and which build a press's reload claims.

namespace vrq {

class Form;
struct CodeFileReload;

// Whether the code file is watched: a watcher box is ticked and the buffers
// hold a code file, not an opened project's image.
bool code_file_watched(const Form& f);

// Whether the watcher reads a change of the code file that a press made now
// would wait for: a look that may read a change runs on after the window
// stopped waiting for it (or has ended, its end not heard yet), or the next
// look takes a copy read before. Once a press waits for such a read, a
// change the watcher has seen and not yet read whole (a writer came during
// the read, a writer still holds the file, the read failed) holds it too:
// the press waits for the build once it has settled. Nothing once the file
// is no longer watched (a model picked, the boxes off).
bool watcher_reads_code_file(const Form& f);

// Whether the watcher has a change of the code file that it has seen and
// not yet taken: the next looks read it once it has settled and its writers
// have let go (again where a writer came during the read, or the read
// failed).
bool change_waits(const Form& f);

// A press's reload (the reload box) has read the code file as `reload`
// tells: a build loaded that the watcher has not taken is claimed for the
// press (DownloadState::press_builds) while it runs; a build whose load the
// user refused (a bad check sum) is the user's answer for the watcher too.
void reloaded_for_press(Form& f, const CodeFileReload& reload);

}  // namespace vrq
