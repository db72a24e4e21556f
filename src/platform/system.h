#pragma once
// Beep, clock and files: the small services of the operating system.

#include <QByteArray>
#include <QString>
#include <Qt>

namespace platform {

// Sounds the system beep once. Tests count the beeps.
void beep();
int beep_count();
void reset_beep_count();

// The time of day as "hh:mm:ss".
QString time_of_day();
// A monotonic millisecond count.
qint64 tick_ms();

// The system's words for an errno value ("Permission denied"); safe to ask
// on any thread, as the file watcher's and the reload's threads do.
QString system_error_text(int error);

// How sure a write is to outlast a power cut.
enum class Durability {
    // The new file's data is on the disk before it takes the old one's
    // place, so a crash leaves the one or the other whole.
    Whole,
    // Its name too, once the write returns: the new file is the one a
    // restart finds.
    Lasting,
};

// Writes a whole file through a temporary file renamed into place, so a
// failed write never destroys the old file. A link is written through: the
// file it leads to is replaced. An existing file that may not be written
// (read-only) is left alone; the new one keeps its mode, and its owner
// where this user may give it (as root). Every step is checked, so a write
// that a full disk cuts short fails. On failure `error` says why.
bool write_file_atomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                           Durability durability = Durability::Whole);

// The file a path leads to: its links followed, of the file and of its
// folders, also where the file is not there yet. The path itself when it
// leads nowhere that can be named.
QString real_file_path(const QString& path);

// The folder beside the program, when it is writable; else the user's home.
QString program_folder();
// Tests put the program's folder elsewhere; an empty path gives the real one back.
void set_program_folder(const QString& folder);

// Shows `shape` as the mouse pointer over every window of the program for
// as long as it lives (nothing without a GUI application); the one created
// last wins until it goes.
class PointerOverride {
  public:
    explicit PointerOverride(Qt::CursorShape shape);
    ~PointerOverride();
    PointerOverride(const PointerOverride&) = delete;
    PointerOverride& operator=(const PointerOverride&) = delete;

  private:
    bool set_ = false;
};

}  // namespace platform
