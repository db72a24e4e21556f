#pragma once
// The application's event loop as a test drives and watches it.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

namespace testsupport {

// The deadline of a wait that ends as soon as its condition holds (a peer's
// frame, a log line, a state): a right program never waits it out, so it only
// bounds a broken path and must be generous for a loaded machine (under the
// sanitizers, with other builds beside it, a step can take many times its
// usual time). Waits that assert that nothing happens within a time stay
// short and say why.
constexpr int kPeerWaitMs = 60000;

// The same for a whole job (a press or a tick that programs one chip or a
// few): far beyond a slow sanitized run of it, and below ctest's own time-out
// of a test (300 s), which would end the test without saying where it hung.
constexpr int kJobWaitMs = 180000;

// Runs the application's event loop from a test as the top-level loop does
// (not as one of the program's waits), until `done` holds or `timeout_ms`
// has passed. `done` is looked at after events and every 5 ms besides, so a
// condition another thread or process makes true is seen without an event.
// Returns `done()`.
bool pump_until(const std::function<bool()>& done, int timeout_ms);

// Runs `action` once, inside whatever wait is running then, as soon as
// `ready` holds (looked at every 5 ms): a step that must come after the
// program has done something, however loaded the machine is. Gives up
// after `give_up_ms` and runs `action` anyway, so a test never hangs.
void when(QObject* context, std::function<bool()> ready, std::function<void()> action,
          int give_up_ms = kPeerWaitMs);

// Whether `action` ran the event loop: every wait does, so an event posted
// before it runs inside. Unlike a time, a busy machine does not change it.
bool runs_event_loop(const std::function<void()>& action);

// The same for an `action` that must not wait at all (a press refused while
// a job runs returns at once): should it wait after all, `end_the_wait`
// (a Stop) runs inside each wait it enters, so a broken path fails at once
// instead of waiting for a chip or a board that never answers it.
bool runs_event_loop(const std::function<void()>& action,
                     const std::function<void()>& end_the_wait);

// How long `action` took, in milliseconds.
qint64 elapsed_ms(const std::function<void()>& action);

// The time the calling thread has taken since the clock was started or
// restarted: the time passed, less the time it was ready to run but waited
// for a processor, so a machine busy with other work does not lengthen it.
// Its sleeps count (a wait for a timer, a file system or a peer): a bound
// on this time judges the program, not the machine. Where the scheduler
// does not tell, the time passed. For upper bounds; a lower bound (a wait
// that must last its time) is the clock's (elapsed_ms).
class OwnTime {
  public:
    OwnTime() { restart(); }
    void restart();
    qint64 ms() const;

  private:
    qint64 wall_ns_ = 0;
    qint64 queued_ns_ = 0;
};

// How long `action` took on the calling thread's own time (OwnTime).
qint64 own_ms(const std::function<void()>& action);

// The longest time the application went without serving its events, from
// its making on, in its own time (OwnTime): a timer due every 20 ms
// measures the time between its runs.
class LongestEventGap {
  public:
    LongestEventGap();
    qint64 ms() const { return longest_; }

  private:
    QTimer meter_;
    OwnTime since_last_;
    qint64 longest_ = 0;
};

}  // namespace testsupport
