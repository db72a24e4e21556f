#include "platform/settings_store.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

namespace {
const QString kApplication = QStringLiteral("VRQ_ISP");

QString default_folder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" +
           kApplication;
}

QString group_key(const QString& section, const QString& key) {
    return section + "/" + key;
}
}  // namespace

SettingsStore::SettingsStore() : SettingsStore(default_folder()) {}

SettingsStore::SettingsStore(const QString& folder) {
    QDir().mkpath(folder);
    settings_ =
        std::make_unique<QSettings>(folder + "/" + kApplication + ".ini", QSettings::IniFormat);
}

SettingsStore::~SettingsStore() {
    settings_->sync();
}

QString SettingsStore::get(const QString& section, const QString& key,
                           const QString& fallback) const {
    const QVariant value = settings_->value(group_key(section, key));
    if (!value.isValid()) return fallback;
    // A value written by hand as a comma list reads back as a list: join it.
    if (value.userType() == QMetaType::QStringList) return value.toStringList().join(",");
    return value.toString();
}

void SettingsStore::put(const QString& section, const QString& key, const QString& value) {
    settings_->setValue(group_key(section, key), value);
}

void SettingsStore::sync() {
    settings_->sync();
}

QString SettingsStore::file_path() const {
    return settings_->fileName();
}

}  // namespace platform
