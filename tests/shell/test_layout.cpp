// The window's layout at the sizes the user gives it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "shell/layout.h"
#include "shell/log.h"
#include "shell/model_selection.h"
#include "support/form_fixture.h"

namespace {

class LayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        h.create();
        f().window.show();
    }
    vrq::Form& f() { return *h.form; }
    platform::Control& c(const char* name, int index = -1) { return f().c(name, index); }
    void resize_to(int width, int height) {
        f().window.set_outer_width(width);
        f().window.set_outer_height(height);
    }
    // left, top, width, height in twips
    std::array<int, 4> rect(const char* name, int index = -1) {
        const platform::Control& x = c(name, index);
        return {x.left(), x.top(), x.width(), x.height()};
    }

    testsupport::FormHarness h;
};

using Rect = std::array<int, 4>;

TEST_F(LayoutTest, DefaultWindowSize) {
    resize_to(12000, 9045);
    ASSERT_EQ(f().window.outer_width(), 12000);
    ASSERT_EQ(f().window.outer_height(), 9045);
    const int tops[] = {120, 1030, 2210, 3135, 5285};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(c("FrameX", i).top(), tops[i]) << i;
        EXPECT_EQ(c("FrameX", i).left(), 180);
        EXPECT_EQ(c("FrameX", i).width(), 5595);
    }
    EXPECT_EQ(c("FrameX", 4).height(), 2920);
    EXPECT_EQ(c("textMsg").height(), 1120);
    EXPECT_EQ(c("labWrite_OK_Count").top(), 8245);
    EXPECT_EQ(c("LabUpdataVersion").top(), 8245);
    EXPECT_EQ(c("txtWrite_OK_Count").top(), 8215);
    EXPECT_EQ(c("comClear_OK_Count").top(), 8215);
    EXPECT_EQ(c("labWrite_OK_Count").left(), 120);
    EXPECT_EQ(c("txtWrite_OK_Count").left(), 845);
    EXPECT_EQ(c("comClear_OK_Count").left(), 1690);
    EXPECT_EQ(c("LabUpdataVersion").left(), 2390);

    EXPECT_EQ(rect("TabStrip1"), (Rect{5890, 4605, 5910, 3840}));
    EXPECT_EQ(rect("Picture1"), (Rect{5915, 4925, 5860, 3490}));
    for (const char* page : {"Frame8", "Frame9", "Frame12", "fraAuto_Increase", "fraAboutHardWare",
                             "Frame11", "Frame4", "Frame18"}) {
        EXPECT_EQ(rect(page), (Rect{65, 30, 5730, 3390})) << page;
    }
    EXPECT_EQ(c("Frame16").width(), 5700);

    EXPECT_EQ(rect("TabStrip2"), (Rect{5890, 100, 5910, 4405}));
    EXPECT_EQ(rect("Frame7"), (Rect{5940, 400, 5810, 4055}));
    EXPECT_EQ(rect("txtBuffer"), (Rect{80, 200, 5680, 3585}));
    EXPECT_EQ(rect("txtBuffer2"), (Rect{80, 200, 5680, 3585}));
    EXPECT_EQ(rect("tetDataFlash2"), (Rect{80, 200, 5680, 3585}));
    // Its left follows the font's pixels (the hex views' tests check it stands
    // over the bytes); the data page's header stands where the code page's does.
    EXPECT_EQ(c("txtBufferAddress", 3).left(), c("txtBufferAddress", 1).left());
    EXPECT_EQ(c("txtBufferAddress", 1).top(), 220);
    EXPECT_EQ(c("txtBufferAddress", 1).width(), 4455);
    EXPECT_EQ(c("vscFile", 0).left(), 5480);
    EXPECT_EQ(c("vscFile", 0).top(), 210);
    EXPECT_EQ(c("vscFile", 0).height(), 3535);
    EXPECT_EQ(c("Label7", 1).top(), 3825);
    EXPECT_EQ(c("Label7", 1).width(), 5660);
    EXPECT_EQ(rect("fra_Batch_quantity"), rect("Frame7"));

    EXPECT_EQ(c("FrameX", 0).caption(), "Step 1: Select MCU Type.");
    EXPECT_EQ(c("FrameX", 2).caption(), "Step 3: Select COM Port, Max Baud.");
    EXPECT_EQ(c("comDownload", 0).caption(), "ISP Programming");
}

TEST_F(LayoutTest, ShrunkWindowGivesTheBufferStripTheWholeWindow) {
    f().shell.window_shrunk = true;
    resize_to(6105, 9045);
    EXPECT_EQ(rect("TabStrip2"), (Rect{0, 100, 5985, 8395}));
    EXPECT_EQ(rect("Frame7"), (Rect{50, 400, 5885, 8045}));
    EXPECT_EQ(c("txtBuffer2").width(), 5755);
    EXPECT_EQ(c("txtBuffer2").height(), 7575);
    EXPECT_EQ(c("vscFile", 0).left(), 5555);
    EXPECT_EQ(c("vscFile", 0).height(), 7525);
}

TEST_F(LayoutTest, NarrowAndSmallWindows) {
    resize_to(7000, 9045);  // 7005 twips: whole pixels
    EXPECT_EQ(c("TabStrip2").width(), f().window.outer_width() - 5595 - 200);

    // The window works in whole pixels: a size is met within one pixel.
    resize_to(900, 700);
    EXPECT_NEAR(f().window.outer_width(), 1000, 15);
    EXPECT_NEAR(f().window.outer_height(), 800, 15);
    resize_to(900, 5000);
    EXPECT_NEAR(f().window.outer_width(), 1000, 15);
    EXPECT_NEAR(f().window.outer_height(), 5000, 15);
}

// A resize lays out and nothing else: the log, the lowest baud rate and the
// panel's choices stay as they were, also in the middle of a download.
// The rows of the options page follow the page's width on every resize.
TEST_F(LayoutTest, ResizeOnlyLaysOut) {
    c("txtDevice").set_text("VRQ49M8K71D9");  // series 7: rows 8 to 12 on the options page
    ASSERT_EQ(vrq::set_MCU_type(f()), "VRQ49M8K71D9");
    c("textMsg").set_text("Connecting...");
    c("cobBaudMin").set_list_index(0);
    c("Option11", 0).set_value(-1);  // not the table's choice
    for (const int width : {14000, 11000, 12000}) {
        SCOPED_TRACE(width);
        resize_to(width, 8000);
        const int page = c("Frame12").width();
        EXPECT_EQ(c("Frame16").width(), page - 30);
        for (int i = 8; i <= 12; ++i) EXPECT_EQ(c("Picture2", i).width(), page - 300) << i;
        EXPECT_EQ(c("textMsg").text(), "Connecting...");
        EXPECT_EQ(c("cobBaudMin").text(), "115200");
        EXPECT_EQ(c("Option11", 0).value(), -1);
    }
}

TEST_F(LayoutTest, ProgressBarModes) {
    vrq::set_progress_mode(f(), "DOWN LOAD");
    EXPECT_TRUE(c("ProgressBar1").visible());
    EXPECT_EQ(c("ProgressBar1").left(), 840);
    EXPECT_EQ(c("ProgressBar1").left() + c("ProgressBar1").width(),
              c("comDownload", 1).left() + c("comDownload", 1).width());
    c("labKbyte").set_caption("12.000K");
    vrq::set_progress_mode(f(), "");
    EXPECT_TRUE(c("ProgressBar1").visible());
    vrq::set_progress_mode(f(), "HIDE");
    EXPECT_FALSE(c("ProgressBar1").visible());
    EXPECT_EQ(c("labKbyte").caption(), "");
}

// Counts the widgets shown or hidden while it lives.
class ShowsAndHides : public QObject {
  public:
    ShowsAndHides() { QCoreApplication::instance()->installEventFilter(this); }
    ~ShowsAndHides() override { QCoreApplication::instance()->removeEventFilter(this); }
    ShowsAndHides(const ShowsAndHides&) = delete;
    ShowsAndHides& operator=(const ShowsAndHides&) = delete;
    int count() const { return count_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) &&
            watched->isWidgetType()) {
            ++count_;
        }
        return false;
    }

  private:
    int count_ = 0;
};

// Showing a widget of the window asks the X server where the pointer is, a
// wait that a job must not make: the log fills in every job, and its scroll
// bar is there from the start, so filling it shows or hides nothing.
TEST_F(LayoutTest, TheLogFillsAndEmptiesWithoutShowingOrHidingAnything) {
    c("textMsg").set_text("");
    QCoreApplication::sendPostedEvents();
    const ShowsAndHides seen;
    for (int line = 0; line < 60; ++line) vrq::append_log(f(), QString("line %1").arg(line));
    QCoreApplication::sendPostedEvents();
    c("textMsg").set_text("");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(seen.count(), 0);
}

}  // namespace
