#pragma once
// Runs the application's event loop from a test as the top-level loop does
// (not as one of the program's waits), until `done` holds or `timeout_ms`
// has passed. Returns `done()`.

#include <QObject>
#include <functional>

namespace testsupport {

bool pump_until(const std::function<bool()>& done, int timeout_ms);

// Runs `action` once, inside whatever wait is running then, as soon as
// `ready` holds (looked at every 5 ms): a step that must come after the
// program has done something, however loaded the machine is. Gives up
// after `give_up_ms` and runs `action` anyway, so a test never hangs.
void when(QObject* context, std::function<bool()> ready, std::function<void()> action,
          int give_up_ms = 10000);

}  // namespace testsupport
