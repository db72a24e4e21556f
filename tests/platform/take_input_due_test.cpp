// What taking the input due asks of the window system (a stand-in for its
// connection): a click it holds is taken, after a stall too, while a frame
// where no input waits costs no round trip, a silent window system costs
// one limit until it answers in time, marks stop a second after the last
// input taken, and a mark number never sent ends no wait.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/system.h"
#include "platform/wait.h"
#include "platform/window_system.h"
#include "support/event_pump.h"
#include "support/user_input.h"

namespace {

// A slow link to the display: 50 ms each way.
constexpr int kSlowRoundTripMs = 100;
// Longer than a tenth of a second and a few such round trips.
constexpr int kStallMs = 600;

// A window with a Stop button that counts its clicks.
class Stop {
  public:
    Stop() : button_(new QPushButton("Stop", &window_)) {
        window_.resize(100, 50);
        button_->setGeometry(0, 0, 100, 50);
        QObject::connect(button_, &QPushButton::clicked, [this] { ++clicks_; });
        window_.show();
    }
    QWidget* button() const { return button_; }
    int clicks() const { return clicks_; }

  private:
    QWidget window_;
    QPushButton* button_;
    int clicks_ = 0;
};

qint64 ms_taken(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.elapsed();
}

// Marks of numbers the program never sent, every 2 ms, as long as it lives.
class NumbersNeverSent {
  public:
    NumbersNeverSent() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (const quint32 ahead : {1u, 2u, 100u, 0x7FFFFFFFu})
                platform::mark_came_back(next_ += ahead);
        });
        timer_.start(2);
    }

  private:
    QTimer timer_;
    quint32 next_ = 1000;
};

struct HeldClick {
    const char* label;
    bool seen;  // bytes on the connection show it
    int stall_ms;
    bool forged_numbers;
};

void PrintTo(const HeldClick& row, std::ostream* out) {
    *out << row.label;
}

class TakeInputDue : public ::testing::TestWithParam<HeldClick> {};

TEST_P(TakeInputDue, TakesTheClickTheWindowSystemHolds) {
    const HeldClick& row = GetParam();
    Stop stop;
    testsupport::WindowSystemStandIn window_system(10000, 20);
    platform::take_input_due();
    platform::wait_ms(100);  // the marks come and go: the program's proof is fresh
    std::unique_ptr<NumbersNeverSent> forger;
    if (row.forged_numbers) forger = std::make_unique<NumbersNeverSent>();

    if (row.seen) {
        window_system.click(stop.button());
    } else {
        window_system.click_unseen(stop.button());
    }
    QThread::msleep(row.stall_ms);
    platform::take_input_due();
    EXPECT_EQ(stop.clicks(), 1);
}

INSTANTIATE_TEST_SUITE_P(Clicks, TakeInputDue,
                         ::testing::Values(HeldClick{"SeenOnTheConnection", true, 0, false},
                                           HeldClick{"UnseenAfterAStall", false, kStallMs, false},
                                           HeldClick{"UnseenAfterAStallWithNumbersNeverSent", false,
                                                     kStallMs, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// Frames with no input coming: the marks go on meanwhile, over a slow link
// and through a job's protocol waits too, and no frame waits for one.
struct Frames {
    const char* label;
    int round_trip_ms;
    int apart_ms;
    int count;
};

void PrintTo(const Frames& row, std::ostream* out) {
    *out << row.label;
}

class FramesWithNoInput : public ::testing::TestWithParam<Frames> {};

TEST_P(FramesWithNoInput, WaitForNoRoundTrip) {
    const Frames& row = GetParam();
    testsupport::WindowSystemStandIn window_system(10000, row.round_trip_ms);
    platform::take_input_due();
    int waited = 0;
    for (int frame = 0; frame < row.count; ++frame) {
        platform::wait_ms(row.apart_ms);
        if (platform::catch_up_with_window_system()) ++waited;
    }
    EXPECT_LE(waited, row.count / 5);
}

INSTANTIATE_TEST_SUITE_P(TakingInputDue, FramesWithNoInput,
                         ::testing::Values(Frames{"TenMillisecondsApartOverASlowLink",
                                                  kSlowRoundTripMs, 10, 50},
                                           Frames{"AfterAThirdOfASecondsWait", 20, 300, 5}),
                         [](const auto& info) { return std::string(info.param.label); });

// The window system stops answering: the first take waits the limit of a
// second, and none after it waits; answers that come back beyond the limit
// (a stopped X server going on, a link that slow) leave it silent, and only
// one in time ends that.
TEST(TakingInputDue, ASilentWindowSystemCostsOneLimitUntilItAnswersInTime) {
    Stop stop;
    QWidget elsewhere;
    testsupport::WindowSystemStandIn window_system(10000, 20);
    platform::take_input_due();
    window_system.set_silent(true);
    int waited = 0;
    const qint64 silent = ms_taken([&] {
        for (int frame = 0; frame < 10; ++frame) {
            window_system.click(&elsewhere);  // every frame would wait for it
            if (platform::catch_up_with_window_system()) ++waited;
        }
    });
    EXPECT_EQ(waited, 1);
    EXPECT_GE(silent, 1000) << "the wait did not run to the limit";

    const int kept = window_system.marks();
    window_system.set_round_trip(1500);
    window_system.set_silent(false);
    ASSERT_TRUE(platform::wait_until([&] { return window_system.answered_up_to() == kept; },
                                     testsupport::kPeerWaitMs));
    window_system.click(&elsewhere);
    EXPECT_FALSE(platform::catch_up_with_window_system())
        << "an answer beyond the limit ended the silence";

    // An answer in time, to a mark sent from here on.
    window_system.set_round_trip(20);
    const int before = window_system.marks();
    ASSERT_TRUE(testsupport::pump_until(
        [&] {
            platform::catch_up_with_window_system();
            return window_system.answered_up_to() > before;
        },
        testsupport::kPeerWaitMs));
    window_system.click_unseen(stop.button());
    QThread::msleep(kStallMs);
    platform::take_input_due();
    EXPECT_EQ(stop.clicks(), 1) << "the window system is still taken for silent";
}

// Marks go on while the program takes input, through a job's protocol waits,
// but not for more than a second after it last took input.
TEST(TakingInputDue, MarksGoOnForASecondAfterTheLastInputTaken) {
    testsupport::WindowSystemStandIn window_system;
    platform::take_input_due();
    const qint64 taken = platform::tick_ms();
    // A wait that only a mark sent too late ends.
    EXPECT_FALSE(
        platform::wait_until([&] { return window_system.last_mark_ms() > taken + 1000; }, 1500))
        << "a mark " << window_system.last_mark_ms() - taken << " ms after the input taken";
}

}  // namespace
