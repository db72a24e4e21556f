#pragma once
// The per-user settings store: text values by section and key, for the
// application "VRQ_ISP", kept in an INI file. Tests give it a folder of
// their own.
//
// The file is read and written here, with Qt's INI format; QSettings only
// translates between the text and the values. QSettings itself would not do:
// it keeps a value it failed to write and writes it at some later sync
// (over what another copy of the program stored meanwhile), shares that
// value with every other QSettings of the file in the process, keeps its
// status at the first error for good, and takes a file cut short by a full
// disk as written.

#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>

class QTemporaryDir;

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
    // The file's value as last read or written, leaving aside what was put
    // since; nothing when the file has no such key or could not be read.
    std::optional<QString> stored(const QString& section, const QString& key) const;
    void put(const QString& section, const QString& key, const QString& value);
    // Reads the file anew and writes into it the values put since the last
    // sync: a key put here keeps the value put, every other key reads as the
    // file has it now (edited by hand, or by another copy of the program).
    // False when the file could not be read or written (a read-only file, a
    // full disk, a folder that is gone): error() says why, and the values put
    // are dropped, so that every key reads as the file holds it.
    bool sync();
    // Reads the file anew, writing nothing: values put and not yet written
    // keep the value put.
    void reload();
    QString error() const { return error_; }

    // The file as named.
    QString file_path() const { return path_; }
    // The file the settings are written to: a link followed.
    QString real_file_path() const;

  private:
    using Values = std::map<QString, QVariant>;
    // Reads the file into `values_`; false (error_ set) when it cannot be read.
    bool read_file(QByteArray& bytes);
    std::optional<Values> decode(const QByteArray& bytes);
    std::optional<QByteArray> encode(const Values& values);
    QString scratch_file();

    QString path_;
    Values values_;                   // as the file held them when last read or written
    bool readable_ = false;           // the last read of the file succeeded
    std::map<QString, QString> put_;  // put since the last sync
    QString error_;
    std::unique_ptr<QTemporaryDir> scratch_;
    int scratch_count_ = 0;
};

}  // namespace platform
