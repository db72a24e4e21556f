#pragma once
// The per-user settings store: text values by section and key, for the
// application "VRQ_ISP", kept in an INI file. Tests give it a folder of
// their own.

#include <QString>
#include <memory>

class QSettings;

namespace platform {

class SettingsStore {
  public:
    // The user's configuration folder (~/.config/VRQ_ISP/VRQ_ISP.ini).
    SettingsStore();
    // An INI file "VRQ_ISP.ini" inside `folder`.
    explicit SettingsStore(const QString& folder);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    QString get(const QString& section, const QString& key, const QString& fallback) const;
    void put(const QString& section, const QString& key, const QString& value);
    // Writes pending values to the file and takes in what was changed in
    // it meanwhile (edited by hand, say): a key put here and not yet
    // written keeps the value put, every other key reads as the file has it.
    void sync();
    QString file_path() const;

  private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace platform
