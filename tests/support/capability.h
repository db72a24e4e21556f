#pragma once
// Turns one capability of this thread's effective set on or off; it stays
// permitted, so it can be taken back. Tests that run as root give one up for
// a while, so that the kernel refuses them what it refuses other users.

namespace testsupport {

// "nobody": whose file-system identity a test run as root takes on where
// the kernel must refuse it what it refuses other users.
inline constexpr unsigned kNobody = 65534;

// False when the capability could not be changed; `had` tells whether it
// was on before.
bool set_capability(int capability, bool on, bool* had = nullptr);

}  // namespace testsupport
