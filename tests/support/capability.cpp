/*
 * Reads this thread's capability sets with capget, changes one bit of the effective set and writes
 * all the sets back with capset, leaving the permitted set as it was.
 */
#include "support/capability.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

bool set_capability(int capability, bool on, bool* had) {
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;  // this thread
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    auto& word = data[CAP_TO_INDEX(capability)].effective;
    const __u32 bit = CAP_TO_MASK(capability);
    // had reports the earlier state even when capset then fails.
    if (had) *had = (word & bit) != 0;
    word = on ? (word | bit) : (word & ~bit);
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace testsupport
