#pragma once
// Runs the application's event loop from a test as the top-level loop does
// (not as one of the program's waits), until `done` holds or `timeout_ms`
// has passed. Returns `done()`.

#include <functional>

namespace testsupport {

bool pump_until(const std::function<bool()>& done, int timeout_ms);

}  // namespace testsupport
