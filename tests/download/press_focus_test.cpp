// After a job the keyboard focus is back on the button that started it, and
// a focused button shows it: a key then starts what that button shows, never
// another kind of job (one Space after ISP Programming once started the
// endless Re-Programming run). A box the user clicked into meanwhile keeps
// it; where the button is hidden by then, no button has it.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <map>
#include <utility>

#include "download_fixture.h"
#include "shell/log.h"
#include "shell/ui_state.h"
#include "support/form_fixture.h"
#include "support/press_endings.h"
#include "support/user_input.h"

namespace vrq {
namespace {

class FocusAfterAJob : public DownloadTest {
  protected:
    void SetUp() override {
        DownloadTest::SetUp();
        use_chip(kSeries7);
        open_code_file(test_image(1500, 51));
        set_combo(c("comDalay_ReDownLoad"), "1");
        c("txtWrite_OK_Count").set_text("0");
        show_active_window();
    }

    QWidget* widget(const QString& name, int index = -1) { return c(name, index).widget(); }

    // A click as the window system delivers it: it gives the button the focus.
    void click(QWidget* button) {
        within_deadline([button] { QTest::mouseClick(button, Qt::LeftButton); });
    }

    // A key as the window system delivers it: to the widget with the focus.
    void press_space() {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "no widget has the focus";
        within_deadline([focus] { QTest::keyClick(focus, Qt::Key_Space); });
    }
};

// What the user does while the job runs.
enum class Meanwhile {
    Nothing,
    StopInTheCountdown,  // Re-Programming: Stop clicked between the chips
    ClickIntoTheLog,     // a box the user may type in
    ShowOptionsPage,     // the lower strip's tab clicked: the pressed button's page goes
};

// Where the keyboard focus is once the job has ended.
enum class FocusEnd {
    OnThePressedButton,
    InTheLog,    // where the user clicked
    OnNoButton,  // the pressed button is hidden: a Space starts or changes nothing
};

struct FocusRow {
    const char* label;
    const char* page;  // the lower strip's tab that shows the button
    const char* button;
    int index;
    Meanwhile meanwhile;
    FocusEnd focus_end;
};

void PrintTo(const FocusRow& row, std::ostream* out) {
    *out << row.label;
}

const FocusRow kFocusRows[] = {
    {"IspProgramming", "options", "comDownload", 0, Meanwhile::Nothing,
     FocusEnd::OnThePressedButton},
    {"ReProgrammingStoppedByAClick", "options", "comDownload", 1, Meanwhile::StopInTheCountdown,
     FocusEnd::OnThePressedButton},
    {"TestOption", "CheckMCUoption", "comReadChipLock", -1, Meanwhile::Nothing,
     FocusEnd::OnThePressedButton},
    {"Send", "user_code", "comSendUserCode", -1, Meanwhile::Nothing, FocusEnd::OnThePressedButton},
    {"IspProgrammingWithTheLogClickedInto", "options", "comDownload", 0, Meanwhile::ClickIntoTheLog,
     FocusEnd::InTheLog},
    {"SendWithItsPageLeft", "user_code", "comSendUserCode", -1, Meanwhile::ShowOptionsPage,
     FocusEnd::OnNoButton},
};

class FocusBack : public FocusAfterAJob, public ::testing::WithParamInterface<FocusRow> {};

TEST_P(FocusBack, AfterTheJob) {
    const FocusRow& row = GetParam();
    platform::Control& strip = c("TabStrip1");
    strip.tab_bar()->setCurrentIndex(strip.tab_index(row.page));
    ASSERT_TRUE(widget(row.button, row.index)->isVisible());
    const auto ran = [this, &row] {
        if (row.meanwhile == Meanwhile::StopInTheCountdown)
            return log().contains("re-connection will continue");
        return !chip().received_bytes().isEmpty();
    };
    bool acted_in_the_job = row.meanwhile == Meanwhile::Nothing;
    if (!acted_in_the_job) {
        testsupport::when(
            &f().window, ran,
            [&] {
                acted_in_the_job = job_running(f());
                switch (row.meanwhile) {
                    case Meanwhile::Nothing:
                        break;
                    case Meanwhile::StopInTheCountdown:
                        QTest::mouseClick(widget("comStop_Download"), Qt::LeftButton);
                        break;
                    case Meanwhile::ClickIntoTheLog:
                        QTest::mouseClick(widget("textMsg"), Qt::LeftButton);
                        break;
                    case Meanwhile::ShowOptionsPage: {
                        QTabBar* tabs = strip.tab_bar();
                        QTest::mouseClick(tabs, Qt::LeftButton, {},
                                          tabs->tabRect(strip.tab_index("options")).center());
                        break;
                    }
                }
            },
            testsupport::kJobWaitMs);
    }
    click(widget(row.button, row.index));
    ASSERT_FALSE(job_running(f()));
    ASSERT_TRUE(acted_in_the_job);

    QWidget* focus = QApplication::focusWidget();
    const std::string on =
        "the focus is on " + (focus ? focus->objectName().toStdString() : std::string("nothing"));
    switch (row.focus_end) {
        case FocusEnd::OnThePressedButton:
            EXPECT_EQ(focus, widget(row.button, row.index)) << on;
            break;
        case FocusEnd::InTheLog:
            EXPECT_EQ(focus, widget("textMsg")) << on;
            break;
        case FocusEnd::OnNoButton:
            EXPECT_FALSE(widget(row.button, row.index)->isVisible());
            EXPECT_EQ(qobject_cast<QAbstractButton*>(focus), nullptr) << on;
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, FocusBack, ::testing::ValuesIn(kFocusRows),
                         [](const auto& info) { return std::string(info.param.label); });

// A job the program starts by itself (a press that waited for a load runs
// its button's Click) while the user types in a box that stays enabled in a
// job, the success counter here: the job leaves the focus there, and no
// key that follows reaches the log or another control.
TEST_F(FocusAfterAJob, AJobStartedWhileTheUserTypesInABoxLeavesTheFocusThere) {
    QWidget* box = widget("txtWrite_OK_Count");
    testsupport::click_through_window(box);
    ASSERT_EQ(QApplication::focusWidget(), box);

    QWidget* focus_in_the_job = nullptr;
    testsupport::when(
        &f().window, [this] { return job_running(f()) && !chip().received_bytes().isEmpty(); },
        [&] { focus_in_the_job = QApplication::focusWidget(); }, testsupport::kJobWaitMs);
    within_deadline([this] { c("comDownload", 0).fire(platform::Event::Click); });

    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_EQ(focus_in_the_job, box)
        << "the focus was on "
        << (focus_in_the_job ? focus_in_the_job->objectName().toStdString() : "nothing");
    EXPECT_EQ(QApplication::focusWidget(), box);
}

// A box clicked into while a job runs: one that stays open in a job (read
// when it is used) takes the keys typed into it; any other that is still
// enabled takes none (OK Count once became 077), so the value the job or
// the next press reads is the one the user left before the press.
struct BoxInAJob {
    const char* label;
    const char* name;
    int index;
    bool stays_open;
};

void PrintTo(const BoxInAJob& row, std::ostream* out) {
    *out << row.label;
}

const BoxInAJob kBoxesInJobs[] = {
    {"OkCount", "txtWrite_OK_Count", -1, false},
    {"RcTarget", "com_RC_frequency", 5, true},
    {"ReProgramAfter", "comDalay_ReDownLoad", -1, true},
};

class BoxClickedInAJob : public FocusAfterAJob, public ::testing::WithParamInterface<BoxInAJob> {};

TEST_P(BoxClickedInAJob, TakesKeysOnlyWhereItStaysOpen) {
    const BoxInAJob& row = GetParam();
    use_chip(kSeries15);
    c("com_RC_frequency", 5).set_text("30.0000");
    set_combo(c("comDalay_ReDownLoad"), "5");
    c("TabStrip1").tab_bar()->setCurrentIndex(c("TabStrip1").tab_index("options"));
    QWidget* box = widget(row.name, row.index);
    ASSERT_TRUE(box->isVisible() && box->isEnabled());
    const QString before = c(row.name, row.index).text();
    // The chip stays unpowered: the job waits for it until it is stopped.
    chip().power_off();

    QWidget* focus_after_the_click = nullptr;
    int caret_after_the_click = 0;
    QString typed;
    QString composed_into;
    testsupport::when(
        &f().window, [this] { return job_running(f()); },
        [&] {
            // A text box is clicked into; a combo box is given the focus as
            // a click gives it (its click opens its list besides, a window
            // of its own).
            if (auto* line = qobject_cast<QLineEdit*>(box)) {
                // Before the first character: the click puts the caret there.
                line->end(false);
                testsupport::click_through_window(box, QPoint(1, box->height() / 2));
                caret_after_the_click = line->cursorPosition();
            } else {
                box->setFocus(Qt::MouseFocusReason);
            }
            focus_after_the_click = QApplication::focusWidget();
            QTest::keyClick(f().window.windowHandle(), Qt::Key_End);
            testsupport::type_through_window(box, "9");
            typed = c(row.name, row.index).text();
            // An input method's text (a compose key, a Chinese one) comes
            // to the box with the focus as an event of its own.
            QInputMethodEvent composed;
            composed.setCommitString(QStringLiteral("8"));
            QApplication::sendEvent(QApplication::focusWidget(), &composed);
            composed_into = c(row.name, row.index).text();
            c("comStop_Download").fire(platform::Event::Click);
        },
        testsupport::kJobWaitMs);
    click(widget("comDownload", 0));

    ASSERT_FALSE(job_running(f()));
    ASSERT_TRUE(focus_after_the_click == box || box->isAncestorOf(focus_after_the_click))
        << "the click did not reach the box";
    EXPECT_EQ(caret_after_the_click, 0) << "the click did not put the caret where it was made";
    if (row.stays_open) {
        EXPECT_NE(typed, before) << "the key did not reach the box";
    } else {
        EXPECT_EQ(typed, before) << "the key changed the box";
        EXPECT_EQ(composed_into, before) << "the input method changed the box";
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxClickedInAJob, ::testing::ValuesIn(kBoxesInJobs),
                         [](const auto& info) { return std::string(info.param.label); });

// Nor can the mouse change a box that is not open in a job: the context
// menu's Paste, a drop, the wheel and a click that opens a combo box's list
// reach only the boxes that stay open.
struct MouseOnABox {
    const char* label;
    const char* tab;  // the page of the lower strip that shows it
    const char* name;
    int index;
    bool stays_open;
};

void PrintTo(const MouseOnABox& row, std::ostream* out) {
    *out << row.label;
}

class MouseInAJob : public FocusAfterAJob, public ::testing::WithParamInterface<MouseOnABox> {};

TEST_P(MouseInAJob, ChangesOnlyTheBoxesThatStayOpen) {
    const MouseOnABox& row = GetParam();
    use_chip(kSeries15);
    c("com_RC_frequency", 5).set_text("30.0000");
    set_combo(c("comDalay_ReDownLoad"), "5");
    c("TabStrip1").tab_bar()->setCurrentIndex(c("TabStrip1").tab_index(row.tab));
    QWidget* box = widget(row.name, row.index);
    ASSERT_TRUE(box->isVisible() && box->isEnabled());
    auto* combo = qobject_cast<QComboBox*>(box);
    if (combo) combo->setCurrentIndex(0);
    const QString before = c(row.name, row.index).text();
    QWidget* target = combo && combo->lineEdit() ? combo->lineEdit() : box;
    QApplication::clipboard()->setText(QStringLiteral("7"));
    chip().power_off();

    QStringList changed;  // what changed the box
    bool list_opened = false;
    testsupport::when(
        &f().window, [this] { return job_running(f()); },
        [&] {
            const QPoint middle = target->rect().center();
            const auto changed_by = [&](const char* what) {
                if (c(row.name, row.index).text() != before) changed << what;
            };
            QContextMenuEvent menu(QContextMenuEvent::Mouse, middle, target->mapToGlobal(middle));
            QApplication::sendEvent(target, &menu);
            if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : popup->actions()) {
                    if (action->text().contains(QStringLiteral("Paste"))) action->trigger();
                }
                popup->close();
            }
            changed_by("the context menu's Paste");
            QMimeData dropped;
            dropped.setText(QStringLiteral("8"));
            QDragEnterEvent enter(middle, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QDropEvent drop(QPointF(middle), Qt::CopyAction, &dropped, Qt::LeftButton,
                            Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            changed_by("a drop");
            QWheelEvent wheel(QPointF(middle), QPointF(box->mapToGlobal(middle)), QPoint(),
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(box, &wheel);
            changed_by("the wheel");
            if (combo) {
                QTest::mouseClick(combo, Qt::LeftButton);
                list_opened = combo->view()->isVisible();
                combo->hidePopup();
            }
            c("comStop_Download").fire(platform::Event::Click);
        },
        testsupport::kJobWaitMs);
    click(widget("comDownload", 0));

    ASSERT_FALSE(job_running(f()));
    if (row.stays_open) {
        EXPECT_FALSE(changed.isEmpty()) << "the mouse reached no box that stays open";
    } else {
        EXPECT_TRUE(changed.isEmpty()) << changed.join(", ").toStdString();
        EXPECT_FALSE(list_opened) << "the combo box's list opened";
        EXPECT_EQ(c(row.name, row.index).text(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, MouseInAJob,
    ::testing::Values(MouseOnABox{"OkCount", "options", "txtWrite_OK_Count", -1, false},
                      MouseOnABox{"UserCodeBaud", "user_code", "cobUserCodeBaud", -1, false},
                      MouseOnABox{"ReProgramAfter", "options", "comDalay_ReDownLoad", -1, true}),
    [](const auto& info) { return std::string(info.param.label); });

// Counts the moves with a mouse button held that reach a widget, and keeps
// them from it (no drag starts here).
class DragMoves : public QObject {
  public:
    explicit DragMoves(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseMove ||
            static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
            return false;
        ++count;
        return true;
    }
};

// Text selected in the COM Tool's send box is not dragged out of it in a
// job, where a drop into another program would take it from the box: a
// move with the button held does not reach the box, as it does outside.
TEST_F(FocusAfterAJob, TheSendBoxsTextIsNotDraggedOutInAJob) {
    auto* box = qobject_cast<QPlainTextEdit*>(widget("texSend"));
    ASSERT_NE(box, nullptr);
    c("texSend").set_text("AA BB");
    QWidget* view = box->viewport();
    const DragMoves moves(view);
    const auto drag = [box, view] {
        box->selectAll();
        const QPoint from = view->rect().center();
        const QPoint to = from + QPoint(40, 0);
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
    };
    drag();
    const int outside_a_job = moves.count;
    chip().power_off();

    int in_a_job = -1;
    testsupport::when(
        &f().window, [this] { return job_running(f()); },
        [&] {
            const int before = moves.count;
            drag();
            in_a_job = moves.count - before;
            c("comStop_Download").fire(platform::Event::Click);
        },
        testsupport::kJobWaitMs);
    click(widget("comDownload", 0));

    ASSERT_FALSE(job_running(f()));
    EXPECT_EQ(outside_a_job, 1) << "the move did not reach the box outside a job";
    EXPECT_EQ(in_a_job, 0) << "a drag out of the box could start in a job";
    EXPECT_EQ(c("texSend").text(), "AA BB");
}

// What the mouse only looks at stays open in a job: the log scrolls under
// the wheel, as the user reads back what the job has done so far.
TEST_F(FocusAfterAJob, TheLogScrollsUnderTheWheelInAJob) {
    use_chip(kSeries7);
    auto* log = qobject_cast<QAbstractScrollArea*>(widget("textMsg"));
    ASSERT_NE(log, nullptr);
    chip().power_off();

    int before = -1;
    int after = -1;
    testsupport::when(
        &f().window, [this] { return job_running(f()); },
        [&] {
            // The press empties the log: the job's lines, and more.
            for (int i = 0; i < 300; ++i) append_log(f(), QStringLiteral("line %1").arg(i));
            QScrollBar* bar = log->verticalScrollBar();
            bar->setValue(bar->maximum());
            before = bar->value();
            const QPoint middle = log->viewport()->rect().center();
            QWheelEvent wheel(QPointF(middle), QPointF(log->viewport()->mapToGlobal(middle)),
                              QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(log->viewport(), &wheel);
            after = bar->value();
            c("comStop_Download").fire(platform::Event::Click);
        },
        testsupport::kJobWaitMs);
    click(widget("comDownload", 0));

    ASSERT_FALSE(job_running(f()));
    ASSERT_GT(before, 0) << "the log is too short to scroll";
    EXPECT_LT(after, before) << "the wheel did not scroll the log";
}

// A box that takes no key in a job is still drawn as it was.
TEST_F(FocusAfterAJob, ABoxThatTakesNoKeyIsStillDrawnInAJob) {
    use_chip(kSeries7);
    c("txtWrite_OK_Count").set_text("7");
    QWidget* box = widget("txtWrite_OK_Count");
    testsupport::show_painted(f());
    const QImage idle = box->grab().toImage();
    chip().power_off();

    QImage in_the_job;
    testsupport::when(
        &f().window, [this] { return job_running(f()); },
        [&] {
            in_the_job = box->grab().toImage();
            c("comStop_Download").fire(platform::Event::Click);
        },
        testsupport::kJobWaitMs);
    click(widget("comDownload", 0));

    ASSERT_FALSE(job_running(f()));
    EXPECT_EQ(in_the_job, idle);
}

// Open Project File through Qt's own file dialog, as the user meets it: once
// the project has loaded, the focus is back on the button, as after a
// Cancel, not on whatever Qt handed it to while the window was busy.
TEST_F(FocusAfterAJob, OpenProjectFileGivesTheFocusBackAfterTheRealDialog) {
    const QString project = files_.filePath("p.VRQ");
    h_.dialogs.choose_file(project);
    press("comSaveBatchFile");
    ASSERT_TRUE(QFile::exists(project));

    testsupport::FormHarness real;
    real.real_boxes = true;
    real.create();
    Form& window = *real.form;
    window.timers.Timer12.set_enabled(false);
    platform::Control& strip = window.c("TabStrip2");
    strip.tab_bar()->setCurrentIndex(strip.tab_index("Batch_quantity"));
    window.window.show();
    window.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.window, testsupport::kPeerWaitMs));
    QWidget* button = window.c("comOpenBatchFile", 0).widget();
    ASSERT_TRUE(button->isVisible());

    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "a project chosen" : "cancelled");
        bool answered = false;
        QElapsedTimer since;
        since.start();
        QTimer dialog_watch;
        QObject::connect(&dialog_watch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            answered = true;
            // A dialog that will not take the file is cancelled in the end:
            // the project's name stays empty, and the test says so.
            if (!chosen || since.elapsed() > testsupport::kPeerWaitMs) {
                dialog->reject();
                return;
            }
            // Typed in, as the user may: the dialog's view of the folder
            // fills in the background, and a file selected before it has
            // may not count.
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) name->setText(project);
            static_cast<QDialog*>(dialog)->accept();
        });
        dialog_watch.start(10);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(answered);
        // The window manager makes the window active again once the dialog
        // has gone: the focus goes to the window's focus widget then.
        window.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window.window, testsupport::kPeerWaitMs));
        EXPECT_EQ(window.c("texBatchFileName").text(), chosen ? project : QString());
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, button) << "the focus is on "
                                 << (focus ? focus->objectName().toStdString() : "nothing");
    }
}

// One Space after ISP Programming programs the one chip ISP Programming
// programs, and the button shows that it has the focus.
TEST_F(FocusAfterAJob, ASpaceAfterIspProgrammingProgramsOneChip) {
    QWidget* program = widget("comDownload", 0);
    click(program);
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    ASSERT_EQ(QApplication::focusWidget(), program);
    const QImage focused = program->grab().toImage();
    widget("textMsg")->setFocus();
    EXPECT_NE(program->grab().toImage(), focused) << "the focus does not show";
    program->setFocus();

    chip().power_on();
    press_space();
    testsupport::let_frames_arrive();
    EXPECT_EQ(chips_programmed(), 2);
    EXPECT_FALSE(job_running(f())) << "a run goes on";
    EXPECT_FALSE(log().contains("re-connection will continue")) << log().toStdString();
    EXPECT_EQ(c("txtWrite_OK_Count").text(), " 2");
    EXPECT_EQ(QApplication::focusWidget(), program);
}

// A press of every button that starts a job, then keys in the job: the
// pressed button greys and the focus rests in the log, where no key changes
// anything (the reload box next to the button would take a tick); Tab and
// Shift+Tab (Backtab from X) do not carry it on to the boxes beside it,
// where a Space would tick them. After the job it is back on the button.
struct SpaceInAJob {
    const char* label;
    const char* strip;  // the tab strip and page that show the button
    const char* page;
    const char* button;
    int index;
    const char* stop;  // the page's Stop; none for a project, whose box is answered
};

void PrintTo(const SpaceInAJob& row, std::ostream* out) {
    *out << row.label;
}

const SpaceInAJob kSpacesInJobs[] = {
    {"IspProgramming", "TabStrip1", "options", "comDownload", 0, "comStop_Download"},
    {"ReProgramming", "TabStrip1", "options", "comDownload", 1, "comStop_Download"},
    {"TestOption", "TabStrip1", "CheckMCUoption", "comReadChipLock", -1, "comStop_Download"},
    {"Send", "TabStrip1", "user_code", "comSendUserCode", -1, "comStop_Download"},
    {"OffLineBoard", "TabStrip1", "TJXZ", "comTJXZ", -1, "comStop_Download"},
    {"DemoProgram", "TabStrip1", "ISP_DEMO", "com_Demo_DownLoad", -1, "com_Demo_Stop"},
    {"DemoReProgram", "TabStrip1", "ISP_DEMO", "com_Demo_Re_DownLoad", -1, "com_Demo_Stop"},
    {"OpenProjectFile", "TabStrip2", "Batch_quantity", "comOpenBatchFile", 0, nullptr},
};

class SpaceWhileAJobRuns : public FocusAfterAJob,
                           public ::testing::WithParamInterface<SpaceInAJob> {
  protected:
    // Every box and option button of the window, ticked or not.
    std::map<QString, bool> ticks() {
        std::map<QString, bool> ticked;
        for (QAbstractButton* b : f().window.findChildren<QAbstractButton*>()) {
            if (b->isCheckable() && !b->objectName().isEmpty())
                ticked[b->objectName()] = b->isChecked();
        }
        return ticked;
    }

    // A project whose serial-number field opens a box as it loads: the user
    // is asked in the middle of it.
    QString save_a_project_that_asks() {
        testsupport::tick_serial_field(f(), false, "0100", "4", "1234", "3", 1);
        const QString project = files_.filePath("asks.VRQ");
        h_.dialogs.choose_file(project);
        press("comSaveBatchFile");
        EXPECT_TRUE(QFile::exists(project));
        h_.dialogs.clear();
        return project;
    }
};

TEST_P(SpaceWhileAJobRuns, ChangesNothingAndTheFocusComesBack) {
    const SpaceInAJob& row = GetParam();
    if (!row.stop) h_.dialogs.choose_file(save_a_project_that_asks());
    platform::Control& strip = c(row.strip);
    strip.tab_bar()->setCurrentIndex(strip.tab_index(row.page));
    QWidget* button = widget(row.button, row.index);
    ASSERT_TRUE(button->isVisible());
    // The chip stays unpowered: the job waits for it until it is stopped.
    chip().power_off();
    h_.dialogs.hold_messages_open(300);
    const std::map<QString, bool> before = ticks();

    bool in_the_job = false;
    QWidget* focus_in_the_job = nullptr;
    QWidget* focus_after_the_keys = nullptr;
    testsupport::when(
        &f().window,
        [this, &row] { return row.stop ? job_running(f()) : !h_.dialogs.messages().isEmpty(); },
        [&] {
            in_the_job = job_running(f());
            focus_in_the_job = QApplication::focusWidget();
            QWindow* window = f().window.windowHandle();
            QTest::keyClick(window, Qt::Key_Space);
            // Shift+Tab as X delivers it (Backtab), and as Tab with Shift held.
            const std::pair<Qt::Key, Qt::KeyboardModifier> moves[] = {
                {Qt::Key_Backtab, Qt::ShiftModifier},
                {Qt::Key_Tab, Qt::ShiftModifier},
                {Qt::Key_Tab, Qt::NoModifier}};
            for (const auto& [key, modifier] : moves) {
                for (int i = 0; i < 2; ++i) {
                    QTest::keyClick(window, key, modifier);
                    QTest::keyClick(window, Qt::Key_Space);
                }
            }
            focus_after_the_keys = QApplication::focusWidget();
            if (row.stop) c(row.stop).fire(platform::Event::Click);
        },
        testsupport::kJobWaitMs);
    click(button);

    ASSERT_TRUE(in_the_job) << log().toStdString();
    EXPECT_FALSE(job_running(f()));
    const std::string on =
        "the focus was on " +
        (focus_in_the_job ? focus_in_the_job->objectName().toStdString() : std::string("nothing"));
    // A press's job leaves it in the log; the project's load shows the
    // loaded image, whose view takes it as a load's does (Space scrolls it
    // no more than the log).
    if (row.stop) {
        EXPECT_EQ(focus_in_the_job, widget("textMsg")) << on;
    } else {
        EXPECT_EQ(qobject_cast<QAbstractButton*>(focus_in_the_job), nullptr) << on;
    }
    EXPECT_EQ(focus_after_the_keys, focus_in_the_job)
        << "a key took the focus to "
        << (focus_after_the_keys ? focus_after_the_keys->objectName().toStdString() : "nothing");
    const std::map<QString, bool> after = ticks();
    for (const auto& [name, ticked] : before)
        EXPECT_EQ(after.at(name), ticked) << name.toStdString() << " changed";
    EXPECT_EQ(QApplication::focusWidget(), button);
}

INSTANTIATE_TEST_SUITE_P(Buttons, SpaceWhileAJobRuns, ::testing::ValuesIn(kSpacesInJobs),
                         [](const auto& info) { return std::string(info.param.label); });

// A box that stays enabled in a job (the reload box beside ISP Programming)
// clicked while the job runs: the click ticks it, as the user meant, and
// the focus it took there takes no key: a Space typed after it, meant for
// the log, does not untick it again.
TEST_F(FocusAfterAJob, ABoxClickedInAJobTakesNoKeyAfterTheClick) {
    platform::Control& strip = c("TabStrip1");
    strip.tab_bar()->setCurrentIndex(strip.tab_index("options"));
    QWidget* box = widget("cekReloadFile");
    ASSERT_TRUE(box->isVisible() && box->isEnabled());
    ASSERT_EQ(c("cekReloadFile").value(), 0);
    // The chip stays unpowered: the job waits for it until it is stopped.
    chip().power_off();

    int after_the_click = -1;
    QWidget* focus_after_the_click = nullptr;
    int after_the_key = -1;
    testsupport::when(
        &f().window, [this] { return job_running(f()); },
        [&] {
            testsupport::click_through_window(box);
            after_the_click = c("cekReloadFile").value();
            focus_after_the_click = QApplication::focusWidget();
            QTest::keyClick(f().window.windowHandle(), Qt::Key_Space);
            after_the_key = c("cekReloadFile").value();
            c("comStop_Download").fire(platform::Event::Click);
        },
        testsupport::kJobWaitMs);
    click(widget("comDownload", 0));

    EXPECT_FALSE(job_running(f()));
    ASSERT_EQ(after_the_click, 1) << log().toStdString();
    ASSERT_EQ(focus_after_the_click, box);
    EXPECT_EQ(after_the_key, 1) << "the Space unticked the box";
    EXPECT_EQ(c("cekReloadFile").value(), 1);
}

}  // namespace
}  // namespace vrq
