// Repaints in a job: drawn every 40 ms (25 pictures a second), neither more
// often nor less, the latest values drawn in the end however the changes
// fell, and outside a job drawn as they come.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/repaint_pace.h"
#include "platform/wait.h"
#include "support/event_pump.h"

namespace {

// The pace the window promises in a job.
constexpr int kPaceMs = 40;
// What a drawing and the events around it may add to the pace, on the
// program's own time (testsupport::OwnTime: a machine busy with other work
// adds nothing to it).
constexpr int kDrawingMs = 20;

// A value shown in a window, as a progress bar shows a block count: each
// paint notes what it drew and when, also on the thread's own time.
class Picture : public QWidget {
  public:
    explicit Picture(QWidget* parent) : QWidget(parent) { clock_.start(); }
    void show_value(int value) {
        value_ = value;
        update();
    }
    int drawn() const { return drawn_; }
    int paints() const { return paints_; }
    qint64 drawn_at() const { return drawn_at_; }
    qint64 now() const { return clock_.elapsed(); }
    // The own time of every paint so far.
    const std::vector<qint64>& own_times() const { return own_times_; }
    qint64 own_now() const { return own_.ms(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        drawn_ = value_;
        drawn_at_ = clock_.elapsed();
        own_times_.push_back(own_.ms());
        ++paints_;
    }

  private:
    QElapsedTimer clock_;
    testsupport::OwnTime own_;
    std::vector<qint64> own_times_;
    int value_ = 0;
    int drawn_ = -1;
    int paints_ = 0;
    qint64 drawn_at_ = -1;
};

class RepaintPaceTest : public ::testing::Test {
  protected:
    RepaintPaceTest() : picture_(new Picture(&window_)) {
        window_.resize(100, 50);
        picture_->setGeometry(0, 0, 100, 50);
        platform::pace_repaints_while(&window_, [this] { return in_job_; });
        window_.show();
        EXPECT_TRUE(platform::wait_until([this] { return picture_->paints() > 0; },
                                         testsupport::kPeerWaitMs));
    }

    // Changes the value and lets the window run what that posted, as the
    // taking of input before a frame does.
    void change_to(int value) {
        picture_->show_value(value);
        QCoreApplication::sendPostedEvents();
    }

    bool drawn_in_the_end(int value) {
        return platform::wait_until([this, value] { return picture_->drawn() == value; },
                                    testsupport::kPeerWaitMs);
    }

    QWidget window_;
    Picture* picture_;
    bool in_job_ = false;
};

TEST_F(RepaintPaceTest, OutsideAJobEveryChangeIsDrawnAsItComes) {
    for (int value = 1; value <= 5; ++value) {
        change_to(value);
        EXPECT_EQ(picture_->drawn(), value);
    }
}

// Where no window system is asked (offscreen), nothing is held: a widget
// goes as it is asked, in a job too.
TEST_F(RepaintPaceTest, WithoutAWindowSystemToWaitForAWidgetShowsAndHidesAtOnceInAJob) {
    in_job_ = true;
    platform::set_widget_visible(picture_, false);
    EXPECT_TRUE(picture_->isHidden());
    platform::set_widget_visible(picture_, true);
    EXPECT_FALSE(picture_->isHidden());
}

// A change soon after a drawing is drawn once the pace is up, not sooner
// and not much later.
TEST_F(RepaintPaceTest, InAJobAChangeSoonAfterADrawingWaitsForThePace) {
    in_job_ = true;
    // The pace counts from the last drawing: a loaded machine that stalls
    // between the two changes may let it pass, so the test tries again.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int first = 2 * attempt + 1;
        change_to(first);
        ASSERT_TRUE(drawn_in_the_end(first));
        const qint64 first_drawn = picture_->drawn_at();
        const qint64 first_own = picture_->own_times().back();
        change_to(first + 1);
        const bool soon = picture_->now() - first_drawn < kPaceMs - 5;
        if (soon) {
            EXPECT_EQ(picture_->drawn(), first);
        }
        ASSERT_TRUE(drawn_in_the_end(first + 1));
        // Give or take the clock's millisecond.
        EXPECT_GE(picture_->drawn_at() - first_drawn, kPaceMs - 1);
        EXPECT_LE(picture_->own_times().back() - first_own, kPaceMs + kDrawingMs);
        if (soon) return;
    }
    ADD_FAILURE() << "no two changes fell within the pace";
}

// A run of changes every 2 ms, a block's progress on a fast line: a drawing
// every 40 ms, far fewer than the changes, and the last value drawn, also
// where the job ended with a drawing still held.
TEST_F(RepaintPaceTest, InAJobARunOfChangesIsDrawnAtThePaceAndEndsOnItsLastValue) {
    for (const bool job_ends_at_the_last_change : {false, true}) {
        SCOPED_TRACE(job_ends_at_the_last_change ? "the job ends at the last change"
                                                 : "the job goes on");
        constexpr int kChanges = 100;
        in_job_ = true;
        const int paints_before = picture_->paints();
        const qint64 started = picture_->now();
        int value = 0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            picture_->show_value(++value);
            if (value == kChanges) {
                ticks.stop();
                if (job_ends_at_the_last_change) in_job_ = false;
            }
        });
        ticks.start(2);
        ASSERT_TRUE(
            platform::wait_until([&] { return value == kChanges; }, testsupport::kPeerWaitMs));
        ASSERT_TRUE(drawn_in_the_end(kChanges));
        const qint64 took = picture_->now() - started;
        // Give or take the clock's millisecond.
        EXPECT_LE(picture_->paints() - paints_before, took / (kPaceMs - 1) + 2)
            << "over " << took << " ms";
        // Nor fewer: half the drawings or more come within the pace.
        std::vector<qint64> apart;
        const auto& own = picture_->own_times();
        for (std::size_t i = static_cast<std::size_t>(paints_before) + 1; i < own.size(); ++i)
            apart.push_back(own[i] - own[i - 1]);
        ASSERT_FALSE(apart.empty());
        std::sort(apart.begin(), apart.end());
        EXPECT_LE(apart[apart.size() / 2], kPaceMs + kDrawingMs);
        in_job_ = false;
    }
}

}  // namespace
