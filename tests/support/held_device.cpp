#include "support/held_device.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>

namespace testsupport {

namespace {

// Turns CAP_SYS_ADMIN on or off in this thread's effective set (it stays
// permitted, so it can be taken back). `had` tells whether it was on.
bool set_admin(bool on, bool* had = nullptr) {
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;  // this thread
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    auto& word = data[CAP_TO_INDEX(CAP_SYS_ADMIN)].effective;
    const __u32 bit = CAP_TO_MASK(CAP_SYS_ADMIN);
    if (had) *had = (word & bit) != 0;
    word = on ? (word | bit) : (word & ~bit);
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

HeldExclusively::HeldExclusively(const QString& device) {
    fd_ = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0 || ::ioctl(fd_, TIOCEXCL) != 0) return;
    bool had = false;
    if (!set_admin(false, &had)) return;
    admin_dropped_ = had;
    ok_ = true;
}

HeldExclusively::~HeldExclusively() {
    if (admin_dropped_) set_admin(true);
    if (fd_ >= 0) {
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }
}

}  // namespace testsupport
