#pragma once
// Where an open or save dialog starts. The place the program remembers (the
// last code file, the last project's folder) may lie on a file system that
// has stopped answering, such as an sshfs whose server went away, often the
// very reason the user opens another file: it is looked at from a thread of
// that place's own, and where no answer comes within a quarter of a second
// the dialog starts in the home folder, so the window never waits with it.

#include <QString>

#include "platform/dialogs.h"
#include "platform/worker.h"

namespace platform {

class DialogStart {
  public:
    // Which name the dialog offers where the path is no folder.
    enum class Offer { KeptName, NameOfPath };

    // How long the window waits for a place before the dialog starts at home
    // (for a folder being made, how long it waits for the next answer).
    int answer_wait_ms = 250;

    // Points `request` at `path` (a folder, or a file in its folder): a
    // folder is where the dialog starts; a file, or a name where nothing is
    // any more, starts it in the folder that holds it, offering its name
    // with Offer::NameOfPath and the request's own name otherwise. The home
    // folder, with the request's own name, where the file system gives no
    // answer in time or no path is remembered.
    void point(FileDialogRequest& request, const QString& path, Offer offer);
    // Makes the folder `folder` where it is missing, from the thread of that
    // place, a folder of its path at a time: the window waits for it as long
    // as answers come, none longer apart than a look is waited for (a slow
    // file system is no silent one), and a dialog pointed there then starts
    // in it. A file system that does not answer leaves the folder unmade,
    // and the place silent to the next look: false then (earlier work there
    // still waits, or this one went that long without an answer), and the
    // caller says so.
    bool make_folder(const QString& folder);

  private:
    // A look that did not end in time keeps its thread, and a look at
    // another place gets a thread of its own: one silent file system never
    // holds up a dialog that starts on another, however many are silent.
    FileWork<> places_;
};

}  // namespace platform
