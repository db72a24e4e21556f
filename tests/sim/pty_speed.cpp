// Reading a terminal's exact bit rate needs the kernel's termios2, whose
// header cannot share a translation unit with <termios.h>; so does watching
// the ioctls that set it.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <dlfcn.h>
#include <sys/ioctl.h>

#include <cstdarg>

#include "sim/pty_pair.h"

namespace sim {

int terminal_output_rate(int fd) {
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0) return 0;
    return static_cast<int>(settings.c_ospeed);
}

}  // namespace sim

// The termios ioctls (Qt sets rates outside the classic set with TCSETS2)
// tell the pairs first, as tcsetattr does (pty_pair.cpp).
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    switch (request) {
        case TCSETS:
        case TCSETSW:
        case TCSETSF:
        case TCSETS2:
        case TCSETSW2:
        case TCSETSF2:
            sim::PtyPair::before_settings_change(fd);
            break;
        default:
            break;
    }
    using Real = int (*)(int, unsigned long, ...);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "ioctl"));
    return real(fd, request, argument);
}
