/*
 * Links the device under the given name inside a temporary folder; ok is false if the folder or
 * the link fails, and remove deletes only the link.
 */
#include "support/device_link.h"

#include <QFile>

#include "platform/settings_store.h"

namespace testsupport {

DeviceLink::DeviceLink(const QString& device, const QString& name) : path_(dir_.filePath(name)) {
    ok_ = dir_.isValid() && QFile::link(device, path_);
}

void DeviceLink::install(platform::SettingsStore& store, int comm_port) const {
    store.put(QStringLiteral("Ports"), QStringLiteral("COM%1").arg(comm_port), path_);
}

bool DeviceLink::remove() {
    return QFile::remove(path_);
}

}  // namespace testsupport
