/*
 * Opens the device and puts it in exclusive mode. Where this thread held CAP_SYS_ADMIN, it drops
 * it so the thread's own later opens are refused too. ok_ is set only when every step succeeded,
 * and the destructor gives back what was taken.
 */
#include "support/held_device.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QFile>

#include "support/capability.h"

namespace testsupport {

HeldExclusively::HeldExclusively(const QString& device) {
    fd_ = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0 || ::ioctl(fd_, TIOCEXCL) != 0) return;
    bool had = false;
    if (!set_capability(CAP_SYS_ADMIN, false, &had)) return;
    admin_dropped_ = had;
    ok_ = true;
}

HeldExclusively::~HeldExclusively() {
    if (admin_dropped_) set_capability(CAP_SYS_ADMIN, true);
    if (fd_ >= 0) {
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }
}

}  // namespace testsupport
