#pragma once
// A device another program has to itself: held open with TIOCEXCL and no
// lock file, as a terminal program may hold it, so the kernel refuses every
// other open with "Device or resource busy" (EBUSY). Root passes that check
// (CAP_SYS_ADMIN), so a test that runs as root gives up that capability on
// this thread, the one that opens the port, for as long as the object lives.

#include <QString>

namespace testsupport {

class HeldExclusively {
  public:
    explicit HeldExclusively(const QString& device);
    ~HeldExclusively();
    HeldExclusively(const HeldExclusively&) = delete;
    HeldExclusively& operator=(const HeldExclusively&) = delete;

    // The device is held and this thread's opens are refused.
    bool ok() const { return ok_; }

  private:
    int fd_ = -1;
    bool admin_dropped_ = false;
    bool ok_ = false;
};

}  // namespace testsupport
