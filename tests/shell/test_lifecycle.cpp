#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <vector>

#include "platform/control.h"
#include "platform/system.h"
#include "platform/wait.h"
#include "shell/lifecycle.h"
#include "shell/ui_state.h"
#include "shell/waits.h"
#include "support/event_pump.h"
#include "support/form_fixture.h"
#include "support/qt_printers.h"

using testsupport::FormHarness;

TEST(Lifecycle, WindowStartsShowsAndUnloadsAfterTheCloseRequest) {
    FormHarness h;
    h.create();
    vrq::Form& f = *h.form;
    bool unloaded = false;
    f.on_unloaded = [&] { unloaded = true; };
    f.window.show();
    EXPECT_EQ(f.window.windowTitle(), "VRQ-ISP");
    EXPECT_TRUE(f.timers.Timer12.enabled()) << "the file watcher runs from the start";

    EXPECT_FALSE(f.window.close()) << "the first request keeps the window loaded";
    EXPECT_TRUE(f.window.isHidden());
    EXPECT_TRUE(f.shell.window_closing);
    EXPECT_TRUE(f.timers.TimerUnload.enabled());
    EXPECT_FALSE(unloaded);
    EXPECT_TRUE(testsupport::pump_until([&] { return unloaded; }, testsupport::kPeerWaitMs));
}

// A close request that comes while an operation waits does not unload the
// window under it: the unload waits for the operation's wait to return.
TEST(Lifecycle, CloseDuringAWaitUnloadsOnlyAfterTheWaitReturns) {
    FormHarness h;
    h.create();
    vrq::Form& f = *h.form;
    bool unloaded = false;
    f.on_unloaded = [&] { unloaded = true; };
    f.window.show();
    bool closed = false;
    QTimer::singleShot(0, [&] {
        f.window.close();
        f.timers.TimerUnload.fire();  // as if 500 ms had passed
        closed = true;
    });
    // The operation's wait: the close request runs inside it.
    ASSERT_TRUE(platform::wait_until([&] { return closed; }, testsupport::kPeerWaitMs));
    EXPECT_FALSE(unloaded) << "still inside the operation";
    EXPECT_TRUE(f.shell.window_closing);
    QCoreApplication::processEvents();
    EXPECT_TRUE(unloaded);
}

namespace {

// Counts a control's paints, and notes the value each one drew and when,
// on the thread's own time (testsupport::OwnTime).
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(platform::Control& control) : control_(control) {
        control.widget()->installEventFilter(this);
    }
    int count() const { return static_cast<int>(own_times_.size()); }
    int drawn() const { return drawn_; }
    // The middle one of the own times between the paints from the `first`th
    // on (the longest time there is for none).
    qint64 middle_gap(int first) const {
        std::vector<qint64> gaps;
        for (std::size_t i = static_cast<std::size_t>(first) + 1; i < own_times_.size(); ++i)
            gaps.push_back(own_times_[i] - own_times_[i - 1]);
        if (gaps.empty()) return std::numeric_limits<qint64>::max();
        std::sort(gaps.begin(), gaps.end());
        return gaps[gaps.size() / 2];
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            own_times_.push_back(own_.ms());
            drawn_ = control_.value();
        }
        return false;
    }

  private:
    platform::Control& control_;
    testsupport::OwnTime own_;
    std::vector<qint64> own_times_;
    int drawn_ = -1;
};

}  // namespace

// A download changes its progress with every block: in a job the window
// draws it 25 times a second, not at every block and not more seldom, and
// draws the last value in the end; out of the job a change is drawn as it
// comes.
TEST(Lifecycle, InAJobTheProgressIsDrawnAtTheWindowsPace) {
    FormHarness h;
    h.create();
    vrq::Form& f = *h.form;
    platform::Control& bar = f.c("ProgressBar1");
    // A step a block shows as a change the bar draws (a step too small to
    // see is not drawn at all).
    constexpr int kBlocks = 100;
    bar.set_range(0, kBlocks);
    PaintWatch paints(bar);
    f.window.show();
    ASSERT_TRUE(
        testsupport::pump_until([&] { return paints.count() > 0; }, testsupport::kPeerWaitMs));

    vrq::enter_busy_state(f);
    const int paints_before = paints.count();
    QElapsedTimer clock;
    clock.start();
    int block = 0;
    QTimer blocks;
    QObject::connect(&blocks, &QTimer::timeout, [&] {
        bar.set_value(++block);
        if (block == kBlocks) blocks.stop();
    });
    blocks.start(2);
    ASSERT_TRUE(
        platform::wait_until([&] { return paints.drawn() == kBlocks; }, testsupport::kPeerWaitMs));
    // One drawing every 40 ms at most, give or take the clock's millisecond.
    EXPECT_LE(paints.count() - paints_before, clock.elapsed() / 39 + 2)
        << "over " << clock.elapsed() << " ms";
    // Nor fewer: half the drawings or more come within 40 ms of the one
    // before, and what a drawing of the window may add to that on the
    // program's own time.
    EXPECT_LE(paints.middle_gap(paints_before), 40 + 20);

    vrq::leave_busy_state(f);
    QCoreApplication::sendPostedEvents();
    bar.set_value(0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(paints.drawn(), 0);
}

// The stored and the default sizes are the window's outer size, frame
// included, and never fall short of the minimum.
TEST(Lifecycle, WindowOpensAtItsOuterSize) {
    const struct {
        const char* width;
        const char* height;
        int outer_width;
        int outer_height;
    } cases[] = {
        {nullptr, nullptr, 12000, 9045},
        {"10500", "7500", 10500, 7500},
        {"7007", "6001", 7020, 6015},  // whole pixels, rounded up
        {"900", "700", 1005, 810},     // the minimum 1000 x 800, in whole pixels
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width ? c.width : "default");
        FormHarness h;
        if (c.width) h.settings.put("Settings", "MainWidth", c.width);
        if (c.height) h.settings.put("Settings", "MainHeight", c.height);
        h.create();
        vrq::Form& f = *h.form;
        f.window.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.window.outer_width(), c.outer_width);
        EXPECT_EQ(f.window.outer_height(), c.outer_height);
        EXPECT_EQ(f.window.frameGeometry().size() * platform::kTwipsPerPixel,
                  QSize(c.outer_width, c.outer_height));
        // The layout followed the final size.
        EXPECT_EQ(f.c("labWrite_OK_Count").top(), c.outer_height - 800);
    }
}

TEST(Waits, BeepTimesSoundsEachBeepWithItsGap) {
    platform::reset_beep_count();
    // No beep, no gap: no event runs in it (every wait runs the event loop).
    EXPECT_FALSE(testsupport::runs_event_loop([] { vrq::beep_times(0); }));
    EXPECT_EQ(platform::beep_count(), 0);
    // Each beep is followed by a wait of 150 ms, which really passes.
    std::vector<int> waits;
    platform::set_timeout_hook([&waits](int ms) {
        waits.push_back(ms);
        return ms;
    });
    QElapsedTimer clock;
    clock.start();
    const testsupport::OwnTime own;
    vrq::beep_times(2);
    const qint64 took = clock.elapsed();
    const qint64 took_own = own.ms();
    platform::set_timeout_hook(nullptr);
    EXPECT_EQ(platform::beep_count(), 2);
    EXPECT_EQ(waits, (std::vector<int>{150, 150}));
    EXPECT_GE(took, 300);
    EXPECT_LT(took_own, 3000);
}
