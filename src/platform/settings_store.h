#pragma once
// The per-user settings store: text values by section and key, for the
// application "VRQ_ISP", kept in an INI file in the format QSettings writes.
// Tests give it a folder of their own.
//
// The file is read and written here, in memory (IniText), needing nothing
// outside its folder. QSettings itself would not do: it keeps a value it
// failed to write and writes it at some later sync (over what another copy
// of the program stored meanwhile), shares that value with every other
// QSettings of the file in the process, keeps its status at the first error
// for good, takes a file cut short by a full disk as written, and writes
// every line anew.

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/ini_text.h"
#include "platform/system.h"

namespace platform {

class SettingsStore {
  public:
    // The user's configuration folder (~/.config/VRQ_ISP/VRQ_ISP.ini).
    SettingsStore();
    // An INI file "VRQ_ISP.ini" inside `folder`.
    explicit SettingsStore(const QString& folder);
    // Writes what was put and not yet written.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The value put since the last sync, else the file's as last read.
    QString get(const QString& section, const QString& key, const QString& fallback) const;
    // What the file held under a key when it was last read or written,
    // leaving aside what was put since: a value, none, or not known because
    // the file could not be read (error() says why).
    struct Stored {
        enum class State { Value, None, Unreadable };
        State state = State::None;
        QString value;
        // The value; nothing for none, and where it is not known.
        std::optional<QString> text() const {
            return state == State::Value ? std::optional<QString>(value) : std::nullopt;
        }
    };
    Stored stored(const QString& section, const QString& key) const;
    // Every value the file held under a key when it was last read or
    // written, in the file's order: more than one where the file names the
    // key twice; none where it held none, or could not be read.
    std::vector<QString> stored_values(const QString& section, const QString& key) const;
    // The line of the file, as last read, that runs on over the lines after
    // it (a quote left open, a backslash at its end) and so hides the key's
    // line, which would hold a value without it; 0 when none does.
    int line_that_hides(const QString& section, const QString& key) const;
    void put(const QString& section, const QString& key, const QString& value);
    // Reads the file anew and writes into it the values put since the last
    // sync: a key put here keeps the value put, every other line stays as
    // the file has it now (edited by hand, or by another copy of the
    // program). The write is kept only when the new text reads back with
    // every value as put and every other as it was. False when the file
    // could not be read or written (a read-only file, a full disk, a folder
    // that cannot be made, a file of more than one name, a line that runs
    // on over the lines after it, a file that could not be read at the
    // start): error() says why, and the values put are dropped, so that
    // every key reads as the file holds it.
    bool sync();
    enum class Written { Yes, Refused, Failed };
    // The same, while no other program writes the file, and only when
    // `still_so` holds once the file has been read anew (stored() gives its
    // values then, and what it puts is written with the rest): Refused,
    // with nothing written and the values put dropped, otherwise.
    Written sync_if(const std::function<bool()>& still_so, Durability durability);
    // Reads the file anew, writing nothing: values put and not yet written
    // keep the value put.
    void reload();
    QString error() const { return error_; }
    // error() tells why the file could not be read (else why it could not
    // be written).
    bool read_failed() const { return read_failed_; }
    // Why the file could not be read when the store was made; empty when it
    // was read (or was not there yet). Such a store never writes the file:
    // what the program shows then are fallbacks, not the file's settings.
    QString unread_at_start() const { return unread_at_start_; }

    // The file as named.
    QString file_path() const { return path_; }
    // The file the settings are written to: a link followed.
    QString real_file_path() const;

  private:
    // Reads the whole file into `values_` and gives its text; nothing
    // (error_ set) when it cannot be read. A file not there yet is empty.
    std::optional<IniText> read_file();
    // A write that failed for `why`: the file is read anew, and error()
    // tells why the write failed.
    Written write_failed(const QString& why);

    QString path_;
    IniText text_;                       // the file as last read or written
    std::map<QString, QString> values_;  // as the file held them when last read or written
    bool readable_ = false;              // the last read of the file succeeded
    std::map<std::pair<QString, QString>, QString> put_;  // put since the last sync
    QString error_;
    bool read_failed_ = false;
    QString unread_at_start_;
};

}  // namespace platform
