#pragma once
// A device this process may not open, as for a user outside its group: the
// kernel refuses the open with "Permission denied". The device's mode is
// cleared; tests that run as root (whom no mode stops) also move this
// thread's file-system identity to "nobody" for as long as the object lives,
// so the refusal is the kernel's own there too. The settings folder is made
// readable for that identity, since every open reads the settings file.

#include <QString>

namespace testsupport {

class NoAccess {
  public:
    NoAccess(const QString& device, const QString& settings_file);
    ~NoAccess();
    NoAccess(const NoAccess&) = delete;
    NoAccess& operator=(const NoAccess&) = delete;

  private:
    QString device_;
    unsigned device_mode_ = 0;
    bool as_nobody_ = false;
};

}  // namespace testsupport
