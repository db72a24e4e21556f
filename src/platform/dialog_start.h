#pragma once
// Where an open or save dialog starts. The place the program remembers (the
// last code file, the last project's folder) may lie on a file system that
// has stopped answering, such as an sshfs whose server went away, often the
// very reason the user opens another file: it is looked at from a thread of
// its own, and where no answer comes within a quarter of a second the dialog
// starts in the home folder, so the window never waits with it.

#include <QString>

#include "platform/dialogs.h"
#include "platform/worker.h"

namespace platform {

class DialogStart {
  public:
    // Which name the dialog offers where the path is no folder.
    enum class Offer { KeptName, NameOfPath };

    // How long the window waits for a look before the dialog starts at home.
    int answer_wait_ms = 250;
    // How many looks may wait on silent file systems at once; beyond that a
    // dialog starts at home without a look.
    static constexpr std::size_t kMostHanging = 4;

    // Points `request` at `path` (a folder, or a file in its folder): a
    // folder is where the dialog starts; a file, or a name where nothing is
    // any more, starts it in the folder that holds it, offering its name
    // with Offer::NameOfPath and the request's own name otherwise. The home
    // folder, with the request's own name, where the file system gives no
    // answer in time or no path is remembered. The same look first makes
    // the folder `made_first` where it is missing.
    void point(FileDialogRequest& request, const QString& path, Offer offer,
               const QString& made_first = QString());

  private:
    // A look that did not end in time keeps its thread, and a look at
    // another place gets a thread of its own: one silent file system never
    // holds up a dialog that starts on another. One thread more than may
    // hang, for the looks that answer.
    WorkerLanes<NoTools> lanes_{kMostHanging + 1};
};

}  // namespace platform
