/*
 * Clears the device's permission bits and saves the old ones for the destructor. As root it also
 * opens the settings file and its folder to others and switches this thread's file-system identity
 * to kNobody; the destructor switches it back to 0 before it restores the mode.
 */
#include "support/no_access.h"

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>

#include "support/capability.h"

namespace testsupport {

namespace {

void chmod_path(const QString& path, mode_t mode) {
    ::chmod(QFile::encodeName(path).constData(), mode);
}

}  // namespace

NoAccess::NoAccess(const QString& device, const QString& settings_file) : device_(device) {
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) == 0) device_mode_ = st.st_mode & 07777;
    chmod_path(device, 0);
    if (::geteuid() != 0) return;
    chmod_path(QFileInfo(settings_file).absolutePath(), 0755);
    chmod_path(settings_file, 0644);
    // Per thread, and only this thread opens the port.
    ::setfsuid(kNobody);
    as_nobody_ = true;
}

NoAccess::~NoAccess() {
    if (as_nobody_) ::setfsuid(0);
    chmod_path(device_, device_mode_);
}

}  // namespace testsupport
