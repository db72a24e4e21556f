#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <thread>

#include "platform/timer.h"
#include "platform/wait.h"
#include "support/event_pump.h"

using platform::Timer;

TEST(Wait, EndsWhenItsPredicateHolds) {
    bool flag = false;
    QTimer::singleShot(30, [&] { flag = true; });
    const testsupport::OwnTime clock;
    EXPECT_TRUE(platform::wait_until([&] { return flag; }, testsupport::kPeerWaitMs));
    EXPECT_LT(clock.ms(), 1000);
    EXPECT_EQ(platform::wait_depth(), 0);
}

TEST(Wait, EndsAtItsDeadline) {
    QElapsedTimer clock;
    clock.start();
    const testsupport::OwnTime own;
    EXPECT_FALSE(platform::wait_until([] { return false; }, 80));
    EXPECT_GE(clock.elapsed(), 80);
    EXPECT_LT(own.ms(), 1000);
}

// The program writes its command and then does not run for longer than the
// time-out (a busy machine); the peer answers at once. The answer was in by
// the time the wait looked at its time-out, so the wait ends answered.
TEST(Wait, AnAnswerInBeforeAStalledProgramLooksCountsAsAnAnswer) {
    int to_peer[2];
    int to_program[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, to_peer), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, to_program), 0);
    char byte = 0;
    QSocketNotifier peer(to_peer[1], QSocketNotifier::Read);
    QObject::connect(&peer, &QSocketNotifier::activated, [&] {
        if (read(to_peer[1], &byte, 1) == 1) {
            ASSERT_EQ(write(to_program[1], &byte, 1), 1);
        }
    });
    bool answered = false;
    QSocketNotifier program(to_program[0], QSocketNotifier::Read);
    QObject::connect(&program, &QSocketNotifier::activated,
                     [&] { answered = read(to_program[0], &byte, 1) == 1; });
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(write(to_peer[0], "C", 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    });

    EXPECT_TRUE(platform::wait_until([&] { return answered; }, 100));
    for (int fd : {to_peer[0], to_peer[1], to_program[0], to_program[1]}) close(fd);
}

// Events that keep coming (a timer of no interval) do not hold a wait past
// its time-out.
TEST(Wait, EndlessEventsDoNotHoldATimedOutWait) {
    QTimer busy;
    busy.start(0);
    const testsupport::OwnTime clock;
    EXPECT_FALSE(platform::wait_until([] { return false; }, 50));
    EXPECT_LT(clock.ms(), 2000);
}

// Returning at once: no event runs in it (every wait runs the event loop),
// however busy the machine.
TEST(Wait, ZeroOrNegativeDelayReturnsAtOnce) {
    EXPECT_FALSE(testsupport::runs_event_loop([] {
        platform::wait_ms(0);
        platform::wait_ms(-5);
    }));
    EXPECT_EQ(platform::wait_depth(), 0);
}

// A delay started inside another one ends first and leaves the outer
// delay its own full interval.
TEST(Wait, NestedWaitsKeepTheirOwnDeadlines) {
    QElapsedTimer clock;
    clock.start();
    const testsupport::OwnTime own;
    qint64 inner_end = -1;
    qint64 inner_end_own = -1;
    int depth_inside = 0;
    QTimer::singleShot(10, [&] {
        depth_inside = platform::wait_depth();
        platform::wait_ms(20);
        inner_end = clock.elapsed();
        inner_end_own = own.ms();
    });
    platform::wait_ms(600);
    const qint64 outer_end = clock.elapsed();
    EXPECT_EQ(depth_inside, 1);
    EXPECT_GE(inner_end, 30);
    EXPECT_LT(inner_end_own, 300)
        << "the inner wait ended at its own deadline, not the outer one's";
    EXPECT_GE(outer_end, 600);
}

// An inner wait that outlasts the outer deadline delays the outer return
// (the stack unwinds in order) but the outer wait ends right after it,
// without sleeping for an event that its deadline no longer brings.
TEST(Wait, OuterDeadlinePassedDuringAnInnerWaitEndsTheOuterWait) {
    QElapsedTimer clock;
    clock.start();
    const testsupport::OwnTime own;
    QTimer::singleShot(10, [&] { platform::wait_ms(40); });
    QTimer late_event;  // wakes a broken outer wait, so the test fails instead of hanging
    late_event.setSingleShot(true);
    late_event.start(3000);
    platform::wait_ms(20);
    EXPECT_GE(clock.elapsed(), 50);
    EXPECT_LT(own.ms(), 500);
}

TEST(Wait, DeferredActionRunsAfterTheOutermostWait) {
    std::vector<std::string> order;
    platform::when_no_wait([&] { order.push_back("immediate"); });
    QTimer::singleShot(10, [&] {
        platform::when_no_wait([&] { order.push_back("deferred"); });
        order.push_back("inside");
    });
    platform::wait_ms(40);
    order.push_back("returned");
    // A wait started now would hold the action back too: only the top-level
    // event loop runs it.
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"immediate", "inside", "returned", "deferred"}));
}

TEST(TimerTest, OneShotDisablesItselfBeforeItsHandler) {
    Timer t("T", 20, Timer::OneShot);
    bool enabled_in_handler = true;
    int runs = 0;
    t.on_timer([&] {
        enabled_in_handler = t.enabled();
        ++runs;
    });
    t.set_enabled(true);
    EXPECT_TRUE(t.enabled());
    platform::wait_until([&] { return !t.enabled(); }, testsupport::kPeerWaitMs);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(enabled_in_handler);
    platform::wait_ms(60);
    EXPECT_EQ(runs, 1);
}

TEST(TimerTest, RepeatingRunsUntilDisabledAndArmRestarts) {
    Timer t("T", 15, Timer::Repeating, true);
    int runs = 0;
    t.on_timer([&] { ++runs; });
    platform::wait_until([&] { return runs >= 3; }, testsupport::kPeerWaitMs);
    EXPECT_GE(runs, 3);
    t.set_enabled(false);
    const int seen = runs;
    platform::wait_ms(50);
    EXPECT_EQ(runs, seen);

    Timer once("U", 1000, Timer::OneShot);
    once.arm(30);
    EXPECT_EQ(once.interval(), 30);
    const testsupport::OwnTime clock;
    platform::wait_until([&] { return !once.enabled(); }, testsupport::kPeerWaitMs);
    EXPECT_LT(clock.ms(), 500);
}

TEST(TimerTest, FireRunsTheHandlerAtOnce) {
    Timer t("T", 20000, Timer::OneShot);
    bool ran = false;
    t.on_timer([&] { ran = true; });
    t.arm();
    t.fire();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(t.enabled());
}

// An expiry fired by hand stands for the interval on the timer's clock,
// which every copy reads (the file watcher's thread times a build's quiet
// second on it); once held, the clock moves by the hand alone.
TEST(TimerTest, AnExpiryFiredByHandStandsForItsIntervalOnItsClock) {
    Timer t("T", 1000, Timer::Repeating);
    int runs = 0;
    t.on_timer([&] { ++runs; });
    const platform::TimerClock copy = t.clock();
    const std::int64_t start = copy.now_ms();
    t.fire();
    EXPECT_GE(copy.now_ms() - start, 1000);
    EXPECT_EQ(runs, 1);

    t.hold_clock();
    const std::int64_t held = copy.now_ms();
    const QDeadlineTimer later(5);
    while (!later.hasExpired()) {
    }
    EXPECT_EQ(copy.now_ms(), held) << "the system's time does not move a held clock";
    t.pass(600);
    EXPECT_EQ(copy.now_ms(), held + 600);
    t.fire_after(300);
    EXPECT_EQ(copy.now_ms(), held + 900);
    t.fire();
    EXPECT_EQ(copy.now_ms(), held + 1900);
    EXPECT_EQ(runs, 3);
}
