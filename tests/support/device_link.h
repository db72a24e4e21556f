#pragma once
// A device node under a name of its own, as udev makes one for a USB
// adapter (/dev/ttyUSB0, /dev/serial/by-id/...) and removes when the
// adapter is pulled: a symbolic link, in a folder of its own, to a
// simulated peer's pseudo-terminal. Its name can go while the peer stays.

#include <QString>
#include <QTemporaryDir>

namespace platform {
class SettingsStore;
}

namespace testsupport {

class DeviceLink {
  public:
    explicit DeviceLink(const QString& device, const QString& name = QStringLiteral("ttyUSB0"));
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    bool ok() const { return ok_; }
    const QString& path() const { return path_; }
    // Maps "COMn" to the link in the settings store (section "Ports").
    void install(platform::SettingsStore& store, int comm_port) const;
    // The node goes, as udev removes it when the adapter is pulled.
    bool remove();

  private:
    QTemporaryDir dir_;
    QString path_;
    bool ok_ = false;
};

}  // namespace testsupport
