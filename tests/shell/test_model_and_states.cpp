// Applying models, the UI states and the tab strips, through the window as
// the user drives it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

#include "download/download_command.h"
#include "platform/wait.h"
#include "shell/device_tree.h"
#include "shell/model_selection.h"
#include "shell/press.h"
#include "shell/tab_pages.h"
#include "shell/ui_state.h"
#include "support/event_pump.h"
#include "support/form_fixture.h"

using testsupport::FormHarness;

namespace {

// Each test gets a fresh harness whose form is created in SetUp, so f() and c() are valid only
// inside test bodies and every test starts at the first-start state checked below.
class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override { h.create(); }
    vrq::Form& f() { return *h.form; }
    // The index goes straight to Form::c; the tests leave it at -1 for controls named without an
    // index and give 0 and up for indexed ones.
    platform::Control& c(const char* name, int index = -1) { return f().c(name, index); }

    // Picks a model as the user does: a click on its node in the tree.
    bool pick(const QString& model) {
        // A model without a node in the tree returns false before any click, so a failed pick is
        // not mistaken for a refused click.
        if (!vrq::select_tree_node(f(), model)) return false;
        return vrq::TreeViewDevice_click(f());
    }
    // Applies a model the way a project file does (no tree node needed).
    QString apply(const QString& model) {
        // set_MCU_type reads the model box, so the name must be written there first; it returns
        // the applied name, or an empty string when the name is refused or blank.
        c("txtDevice").set_text(model);
        return vrq::set_MCU_type(f());
    }
    // The checks below read a withdrawn tab's caption as "_no_".
    QString tab(const char* strip, const char* key) { return c(strip).tab_caption(key); }

    FormHarness h;
};

// One row of what applying a model must leave behind, across the chip record, the shell flags, the
// range labels, the block size and the tabs.
struct ModelCase {
    const char* name;
    int series;
    int option_class;
    int link_class;
    bool series_15_to_17;
    bool series_15_or_16;
    int small_block;
    bool eeprom_tab;
    bool demo_tabs;
    std::int32_t file_limit;
    const char* range_start;
    const char* range_end;
    int block_size;
};

// Every path that applies a model gives the whole set of flags, classes and
// the file limit at once.
TEST_F(ShellTest, AppliedModelSetsRecordClassesTabsAndFileLimit) {
    // Some limits are kept as sums: 64511 - 2047 is 62464 (0xF400) and 0x3BFF - 1023 is 14336
    // (0x3800); the last row expects a limit of 0.
    const ModelCase cases[] = {
        {"VRQ16M843ST", 0, 0, 0, false, false, 0, false, false, 0x10000, "0000", "FFFF", 128},
        {"VRQ16RJ843KT", 1, 0, 0, false, false, 0, false, true, 0xFC00, "0000", "FBFF", 512},
        {"VRQ16M88ST+", 2, 0, 0, false, false, 0, false, true, 64511 - 2047, "0000", "4FFF", 512},
        {"VRQ49M8274KT", 4, 1, 0, false, false, 0, false, true, 0x7000, "0000", "03FF", 512},
        {"VRQ49M8374KT", 5, 1, 0, false, false, 0, true, true, 0x7000, "0000", "03FF", 512},
        {"VRQ49M8307KT", 5, 1, 0, false, false, 0, false, true, 0x7000, "0000", "77FF", 512},
        {"VRQ49M8974", 6, 2, 0, false, false, 0, false, true, 0x1400, "0000", "03FF", 512},
        {"VRQ49M8K71D9", 7, 2, 0, false, false, 0, true, true, 0xF400, "0000", "1FFF", 512},
        {"VRQ67M84SM", 12, 0, 0, false, false, 0, false, true, 0x3BFF - 1023, "0000", "0FFF", 512},
        {"VRQ48N974K", 16, 4, 4, true, true, 1, true, true, 0x1400, "0000", "03FF", 512},
        {"VRQ48N79KT", 17, 4, 4, true, false, 0, true, true, 0x3400, "0000", "07FF", 512},
        {"VRQ40N771", 18, 3, 0, false, false, 0, true, true, 0, "0000", "1FFF", 512},
    };
    // All rows apply to one form in turn, so each row also proves that the previous model's flags
    // and tabs are replaced, not just set once.
    for (const ModelCase& m : cases) {
        SCOPED_TRACE(m.name);
        ASSERT_EQ(apply(m.name), m.name);
        const vrq::ModelRecord& model = f().chipdb.selected_model;
        EXPECT_EQ(model.MCU_type, m.name);
        EXPECT_EQ(model.series, m.series);
        EXPECT_EQ(f().shell.option_class, m.option_class);
        EXPECT_EQ(f().shell.link_class, m.link_class);
        EXPECT_EQ(f().shell.series_15_to_17, m.series_15_to_17);
        EXPECT_EQ(f().shell.series_15_or_16, m.series_15_or_16);
        EXPECT_EQ(f().shell.small_block_series, m.small_block);
        // Read right after the apply with no events pumped, so the limit must be set inside
        // set_MCU_type itself.
        EXPECT_EQ(model.file_limit, m.file_limit) << "no 500 ms lag";
        EXPECT_EQ(c("LabISP_reange", 0).caption(), m.range_start);
        EXPECT_EQ(c("LabISP_reange", 1).caption(), m.range_end);
        EXPECT_EQ(f().chipdb.chip_block_size, m.block_size);
        EXPECT_EQ(vrq::has_EEPROM_buffer(f()), m.eeprom_tab);
        // The EEPROM tab, the data-file command and has_EEPROM_buffer must agree; all three come
        // from the same row field.
        EXPECT_EQ(tab("TabStrip2", "EEPROM_File"), m.eeprom_tab ? "EEPROM File Buffer" : "_no_");
        EXPECT_EQ(c("comLoadDataFile").enabled(), m.eeprom_tab);
        EXPECT_EQ(tab("TabStrip1", "ISP_DEMO"), m.demo_tabs ? "ISP DEMO" : "_no_");
        EXPECT_EQ(tab("TabStrip1", "TJXZ"), m.demo_tabs ? "Off-Line-ISP" : "_no_");
        // Timer3 must be armed after every row, including models applied on top of another.
        EXPECT_TRUE(f().timers.Timer3.enabled()) << "every applied model arms the save";
    }
}

// SetUp only creates the form, so everything here is what a first start with empty settings gives.
TEST_F(ShellTest, FirstStartAppliesTheDefaultModelAndIsIdle) {
    EXPECT_EQ(f().chipdb.selected_model.MCU_type, "VRQ49M8974");
    EXPECT_EQ(c("txtDevice").text(), "VRQ49M8974");
    EXPECT_EQ(vrq::selected_tree_key(f()), "VRQ49M8974");
    EXPECT_EQ(f().shell.ui_state, 0);
    EXPECT_TRUE(c("comDownload", 0).enabled());
    EXPECT_FALSE(c("comStop_Download").enabled());
    EXPECT_EQ(c("cobBaudMin").text(), "2400");
    EXPECT_EQ(c("cobBaudMax").text(), "115200");
    EXPECT_EQ(c("comWDT_Prescalar", 0).text(), "256");
    EXPECT_EQ(c("combPins").text(), "40");
    EXPECT_TRUE(h.dialogs.messages().isEmpty());
    // Starts at -1, so a form with no controls would leave -1 and fail the check unless Text1 also
    // reported -1.
    int last_in_tab_order = -1;
    for (const auto& control : f().controls.all()) {
        last_in_tab_order = std::max(last_in_tab_order, control->tab_order());
    }
    EXPECT_EQ(c("Text1").tab_order(), last_in_tab_order) << "the hidden box ends the Tab order";
}

TEST_F(ShellTest, DeviceTreeListsTheFamiliesInOrder) {
    QTreeWidget* tree = c("TreeViewDevice").tree();
    // Ten families, each checked by caption at its position below.
    ASSERT_EQ(tree->topLevelItemCount(), 10);
    const QStringList families = {"VRQ47N71 series",       "VRQ44N79 series",
                                  "VRQ44N09 series",       "VRQ48N47lJ series",
                                  "VRQ48N97lKT series",    "VRQ49M8K37D9 series",
                                  "VRQ49M8979KT series",   "VRQ49M8307KT series",
                                  "VRQ67M8lSM/ST+ series", "VRQ67M8lKT series"};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(tree->topLevelItem(i)->text(0), families[i]);
    // Family 6's first child is the first model of that family in chip-table order, not in name
    // order.
    EXPECT_EQ(tree->topLevelItem(6)->child(0)->text(0), "VRQ49M8974KT")
        << "a family's models come in chip-table row order";
}

TEST_F(ShellTest, FamilyNodeAppliesNothingAndModelNodeClearsTheBuffers) {
    // A marker byte in the code buffer shows whether a click cleared the buffers.
    f().buffers.code_file.data[10] = 0x5A;
    ASSERT_TRUE(vrq::select_tree_node(f(), "Family47Nll"));
    // A family node's click reports false and leaves the model box, the applied model and the
    // marker as they were.
    EXPECT_FALSE(vrq::TreeViewDevice_click(f()));
    EXPECT_EQ(c("txtDevice").text(), "VRQ49M8974");
    EXPECT_EQ(f().buffers.code_file.data[10], 0x5A);

    // A model node's click applies the model, zeroes the marker and closes the tree.
    ASSERT_TRUE(pick("VRQ47N79LJ"));
    EXPECT_EQ(c("txtDevice").text(), "VRQ47N79LJ");
    EXPECT_EQ(f().chipdb.selected_model.series, 8);
    EXPECT_EQ(f().buffers.code_file.data[10], 0);
    EXPECT_FALSE(c("TreeViewDevice").visible());
}

// A name the chip table does not hold changes nothing but the message.
TEST_F(ShellTest, RefusedModelKeepsTheAppliedOne) {
    // A model other than the default is applied first, so keeping it is told apart from falling
    // back to the default.
    ASSERT_TRUE(pick("VRQ49M8K71D9"));
    f().buffers.code_file.data[3] = 0x11;
    c("txtDevice").set_text("NO_SUCH_CHIP");
    // An unknown name returns an empty string and shows one message, while the model, block size,
    // option class and buffer marker all stay.
    EXPECT_EQ(vrq::set_MCU_type(f()), "");
    EXPECT_EQ(h.dialogs.messages().last(), "Can not find the MCU type: NO_SUCH_CHIP");
    EXPECT_EQ(f().chipdb.selected_model.MCU_type, "VRQ49M8K71D9");
    EXPECT_EQ(f().chipdb.chip_block_size, 512);
    EXPECT_EQ(f().shell.option_class, 2);
    EXPECT_EQ(f().buffers.code_file.data[3], 0x11);

    // An empty or blank model box ends the lookup silently.
    for (const char* blank : {"", "   "}) {
        h.dialogs.clear();
        c("txtDevice").set_text(blank);
        EXPECT_EQ(vrq::set_MCU_type(f()), "");
        EXPECT_TRUE(h.dialogs.messages().isEmpty()) << '"' << blank << '"';
        EXPECT_EQ(f().chipdb.selected_model.MCU_type, "VRQ49M8K71D9");
    }
}

TEST_F(ShellTest, ShowingAndHidingTheTree) {
    // The frame and the box are moved first; the expected tree left and top, 240 and 465, are 120
    // + 120 and 60 + 405, the frame's left and top added to the box's.
    c("FrameX", 0).move(120, 60, 5595, 810);
    c("txtDevice").move(120, 405, 2000, 300);
    vrq::show_device_tree(f());
    EXPECT_TRUE(c("TreeViewDevice").visible());
    EXPECT_FALSE(c("txtDevice").visible());
    EXPECT_EQ(c("TreeViewDevice").left(), 240);
    EXPECT_EQ(c("TreeViewDevice").top(), 465);
    EXPECT_EQ(c("TreeViewDevice").width(), 3250);
    EXPECT_EQ(c("TreeViewDevice").height(), 3300);
    // Escape sent straight to the tree widget closes it and brings the model box back.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(c("TreeViewDevice").widget(), &key);
    EXPECT_FALSE(c("TreeViewDevice").visible());
    EXPECT_TRUE(c("txtDevice").visible());
}

// The user opens the tree by clicking the model box and closes it by moving
// the mouse over a step frame.
TEST_F(ShellTest, ClickingTheModelBoxOpensTheTree) {
    // The window is shown so mapToGlobal gives real screen points for the synthetic mouse events.
    f().window.show();
    QWidget* box = c("txtDevice").widget();
    const QPointF inside(5, 5);
    // Press and release at the same point make one click; the release reports no buttons held, as
    // a real release does.
    QMouseEvent press(QEvent::MouseButtonPress, inside, box->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, box->mapToGlobal(inside),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &press);
    QCoreApplication::sendEvent(box, &release);
    EXPECT_TRUE(c("TreeViewDevice").visible());
    // Only a move over a step frame closes the tree; no click is sent.
    QWidget* frame = c("FrameX", 2).widget();
    QMouseEvent move(QEvent::MouseMove, inside, frame->mapToGlobal(inside), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &move);
    EXPECT_FALSE(c("TreeViewDevice").visible());
    EXPECT_TRUE(c("txtDevice").visible());
}

// The commands' enabled state in UI states 0 to 3.
struct StateCase {
    const char* name;
    int index;
    // Indexed by the UI state: 0 idle, 1 busy, 2 locked, 3 busy while locked, as
    // BusyAndLockedTransitions shows.
    bool enabled[4];
};

// In the busy states 1 and 3 only the stop commands are enabled; the locked state 2 keeps the
// download, batch, unlock and read-lock commands and the grey lamps.
const StateCase kStateMatrix[] = {
    {"txtDevice", -1, {true, false, false, false}},
    {"comLoadFile", -1, {true, false, false, false}},
    {"Command3", -1, {true, false, false, false}},
    {"comDownload", 0, {true, false, true, false}},
    {"comDownload", 1, {true, false, true, false}},
    {"comTJXZ", -1, {true, false, false, false}},
    {"comOpenCOM", 0, {true, false, false, false}},
    {"comOpenBatchFile", 0, {true, false, true, false}},
    {"comSaveBatchFile", -1, {true, false, true, false}},
    {"comLockOptions", -1, {true, false, false, false}},
    {"comUnlockOptions", -1, {true, false, true, false}},
    {"comMastWindow", -1, {true, false, false, false}},
    {"com_Demo_DownLoad", -1, {true, false, true, false}},
    {"comSendUserCode", -1, {true, false, false, false}},
    {"comReadChipLock", -1, {true, false, true, false}},
    {"comStoreFile", -1, {true, false, false, false}},
    {"com_Demo_Stop", -1, {false, true, false, true}},
    {"comStop_Download", -1, {false, true, false, true}},
    // The COM Tool's grey lamp opens the port, the job's while busy.
    {"imgNotOpen", 0, {true, false, true, false}},
    {"imgNotOpen", 1, {true, false, true, false}},
    {"imgNotOpen", 2, {true, false, true, false}},
    {"texAuto_Increase", 0, {true, false, false, false}},
    {"optAuto_Increase", 2, {true, false, false, false}},
};

TEST_F(ShellTest, UiStateMatrix) {
    // One model with an EEPROM buffer and one with fixed options, so both kinds follow the matrix.
    for (const char* model : {"VRQ49M8K71D9", "VRQ49M8307KT"}) {
        SCOPED_TRACE(model);
        ASSERT_EQ(apply(model), model);
        // The order 1, 0, 3, 2, 0 enters each state from a different one and returns to idle
        // twice, so no state's result depends on the state before it.
        for (int state : {1, 0, 3, 2, 0}) {
            vrq::set_ui_state(f(), state);
            EXPECT_EQ(f().shell.ui_state, state) << "fixed-option models switch too";
            for (const StateCase& row : kStateMatrix) {
                EXPECT_EQ(c(row.name, row.index).enabled(), row.enabled[state])
                    << row.name << "(" << row.index << ") in state " << state;
            }
            // The EEPROM controls depend on the model as well as the state, so they are checked
            // here instead of in the matrix.
            const bool eeprom = state == 0 && vrq::has_EEPROM_buffer(f());
            EXPECT_EQ(c("comLoadDataFile").enabled(), eeprom);
            EXPECT_EQ(c("cheClearDataBuffer").enabled(), eeprom);
        }
    }
}

// A model with fixed options keeps its Step 4 lines greyed through every
// state a job passes, while its commands still follow the state, so no
// second job can start.
TEST_F(ShellTest, FixedOptionLinesStayGreyInEveryState) {
    for (const char* model :
         {"VRQ49M8307KT", "VRQ49M8978", "YXO47N42L", "VRQ44N78", "YXO48N42KT"}) {
        SCOPED_TRACE(model);
        c("txtDevice").set_text(model);
        ASSERT_EQ(vrq::set_MCU_type(f()), model);
        ASSERT_TRUE(f().chipdb.selected_model.fixed_options);
        // The steps run in order on one form and build on each other: the lock makes the next busy
        // step give state 3, and Stop must end that job.
        const std::pair<const char*, std::function<void()>> steps[] = {
            {"start of a job", [&] { vrq::enter_busy_state(f()); }},
            {"end of a job", [&] { vrq::leave_busy_state(f()); }},
            {"lock", [&] { vrq::set_ui_state(f(), 2); }},
            {"start of a locked job", [&] { vrq::enter_busy_state(f()); }},
            {"Stop", [&] { c("comStop_Download").fire(platform::Event::Click); }},
            {"unlock", [&] { vrq::set_ui_state(f(), 0); }},
        };
        for (const auto& [what, step] : steps) {
            step();
            const int state = f().shell.ui_state;
            // Only option lines whose Picture2 is shown are checked; a hidden line's enabled state
            // is not asserted.
            for (int i = 0; i <= 7; ++i) {
                if (!c("Picture2", i).visible()) continue;
                EXPECT_FALSE(c("LabOption", i).enabled()) << i << " after " << what;
            }
            // operation_blocked and the stop command must both follow the busy states alone,
            // whatever the fixed options do to the lines.
            const bool busy = state == 1 || state == 3;
            EXPECT_EQ(vrq::operation_blocked(f()), busy) << what;
            EXPECT_EQ(c("comDownload", 0).enabled(), state == 0 || state == 2) << what;
            EXPECT_EQ(c("comStop_Download").enabled(), busy) << what;
        }
    }
}

// What the window is doing, several things at once, and what each answer
// to "may this start now" makes of it: flags set by hand, and a real load
// with a press waiting for it; read as set, inside a wait and inside a box.
TEST_F(ShellTest, WhatTheWindowIsDoingDecidesBusyAndIdle) {
    struct Doing {
        const char* what;
        std::function<void()> set;
        bool job;
        bool blocked;
        bool idle;
    };
    // The rows capture the form by reference through this alias.
    vrq::Form& g = f();
    // The last row's load, real: a press comes meanwhile and waits for it.
    std::unique_ptr<vrq::RunningLoad> load;
    const Doing rows[] = {
        {"nothing", [] {}, false, false, true},
        {"a press runs", [&g] { g.shell.operation_running = true; }, true, true, false},
        {"a project is applied", [&g] { vrq::enter_busy_state(g); }, true, true, false},
        {"a file loads", [&g] { g.buffers.load_running = true; }, false, false, false},
        // The watcher hands its read over to the press that waits for it.
        {"a press waits for the watcher",
         [&g] {
             // A press waiting on the watcher holds the download command, the dialogs and a
             // claimant of the press builds; on its own it blocks nothing and leaves the window
             // idle.
             g.shell.press_after_load = std::make_unique<vrq::WaitingPress>(
                 g.c("comDownload", 0), g.dialogs, g.download.press_builds.claimant());
         },
         false, false, true},
        // The port lost then still ends the job.
        {"a job as the window closes",
         [&g] {
             g.shell.operation_running = true;
             g.shell.window_closing = true;
         },
         true, true, false},
        {"the window closes", [&g] { g.shell.window_closing = true; }, false, true, false},
        {"a job's reload",
         [&g] {
             g.shell.operation_running = true;
             g.buffers.load_running = true;
         },
         true, true, false},
        {"a press waits for a real load",
         [&g, &load] {
             // A real load set running, then a press that must report it queued behind that load.
             load = std::make_unique<vrq::RunningLoad>(g);
             ASSERT_TRUE(vrq::press_waits_for_load(g, g.c("comDownload", 0)));
         },
         false, false, false},
    };
    const auto readings = [&g] {
        // Read as one tuple so a row states all three answers at once and a mismatch prints them
        // together.
        return std::make_tuple(vrq::job_running(g), vrq::operation_blocked(g), vrq::window_idle(g));
    };
    // Each row reads the answers directly, inside a wait, and inside a message box, then clears
    // everything so the next row starts from "nothing".
    for (const Doing& row : rows) {
        row.set();
        EXPECT_EQ(readings(), std::make_tuple(row.job, row.blocked, row.idle)) << row.what;
        // Inside a wait (a box's loop runs the same way) nothing more is idle.
        // (Its first look is before it waits.)
        std::tuple<bool, bool, bool> in_a_wait;
        int looks = 0;
        platform::wait_until(
            [&] {
                // The first look returns false so the wait really waits; the second look reads the
                // answers from inside it.
                if (++looks == 1) return false;
                in_a_wait = readings();
                return true;
            },
            1000);
        // Inside a wait job and blocked keep their direct values but idle is false for every row.
        EXPECT_EQ(in_a_wait, std::make_tuple(row.job, row.blocked, false)) << row.what;
        // Inside a message box, whose loop runs the timers, likewise.
        std::optional<std::tuple<bool, bool, bool>> in_a_box;
        // Keeps the next box open until its reading arrives or kPeerWaitMs runs out.
        h.dialogs.hold_messages_open(testsupport::kPeerWaitMs,
                                     [&] { return in_a_box.has_value(); });
        // Queued with the window as context, so it runs from the box's event loop while the box is
        // open.
        QTimer::singleShot(0, &g.window, [&] { in_a_box = readings(); });
        g.dialogs.message("A box");
        // A hold of 0 ms stops holding boxes open, so later boxes close as before.
        h.dialogs.hold_messages_open(0);
        ASSERT_TRUE(in_a_box.has_value()) << row.what;
        EXPECT_EQ(*in_a_box, std::make_tuple(row.job, row.blocked, false)) << row.what;
        // A real load ends by itself: the press that waited is dropped, as
        // the load put no file in place.
        load.reset();
        // Every flag any row sets is cleared, then leave_busy_state undoes enter_busy_state's row.
        g.shell.operation_running = false;
        g.shell.window_closing = false;
        g.buffers.load_running = false;
        g.shell.press_after_load.reset();
        vrq::leave_busy_state(g);
    }
}

TEST_F(ShellTest, BusyAndLockedTransitions) {
    vrq::enter_busy_state(f());
    // Idle to busy gives 1, and a second enter keeps 1 rather than stepping to 3.
    EXPECT_EQ(f().shell.ui_state, 1);
    vrq::enter_busy_state(f());
    EXPECT_EQ(f().shell.ui_state, 1) << "already busy stays busy";
    vrq::leave_busy_state(f());
    EXPECT_EQ(f().shell.ui_state, 0);
    vrq::set_ui_state(f(), 2);
    vrq::enter_busy_state(f());
    // Locked plus busy gives 3, and leaving returns to locked, not idle.
    EXPECT_EQ(f().shell.ui_state, 3);
    vrq::leave_busy_state(f());
    EXPECT_EQ(f().shell.ui_state, 2);
}

// An enabling pass while busy never re-enables the file controls and never
// commits the serial-number field.
TEST_F(ShellTest, EnablingPassHonoursTheState) {
    // This model has an EEPROM buffer, so comLoadDataFile can be enabled at all.
    ASSERT_TRUE(pick("VRQ49M8K71D9"));
    vrq::set_ui_state(f(), 1);
    // The enabling pass runs while busy and must leave both the data-file command and the
    // serial-number box greyed until the state returns to 0.
    vrq::enable_option_controls(f());
    EXPECT_FALSE(c("comLoadDataFile").enabled());
    EXPECT_FALSE(c("texAuto_Increase", 0).enabled());
    vrq::set_ui_state(f(), 0);
    EXPECT_TRUE(c("comLoadDataFile").enabled());
    EXPECT_TRUE(c("texAuto_Increase", 0).enabled());
}

TEST_F(ShellTest, WithdrawnTabsFallBackToTheFirstTab) {
    QTabBar* lower = c("TabStrip1").tab_bar();
    // The off-line tab shows Frame18 while the current model offers it.
    lower->setCurrentIndex(c("TabStrip1").tab_index("TJXZ"));
    EXPECT_TRUE(c("Frame18").visible());
    // Applying a series-0 model withdraws that tab, so the strip falls back to index 0 and its
    // page Frame12.
    ASSERT_EQ(apply("VRQ16M843ST"), "VRQ16M843ST");  // series 0: no off-line board
    EXPECT_EQ(lower->currentIndex(), 0);
    EXPECT_TRUE(c("Frame12").visible());
    EXPECT_FALSE(c("Frame18").visible());

    // Selecting a withdrawn tab is refused and leaves the strip at its current index with the demo
    // page hidden.
    lower->setCurrentIndex(c("TabStrip1").tab_index("ISP_DEMO"));  // withdrawn: refused
    EXPECT_EQ(lower->currentIndex(), 0);
    EXPECT_FALSE(c("Frame11").visible());

    ASSERT_TRUE(pick("VRQ49M8K71D9"));
    QTabBar* upper = c("TabStrip2").tab_bar();
    upper->setCurrentIndex(c("TabStrip2").tab_index("EEPROM_File"));
    EXPECT_TRUE(c("frmDataFlash").visible());
    // The second pick has no EEPROM buffer, so the upper strip falls back to its first page,
    // Frame7.
    ASSERT_TRUE(pick("VRQ49M8974"));  // no EEPROM buffer
    EXPECT_EQ(upper->currentIndex(), 0);
    EXPECT_TRUE(c("Frame7").visible());
}

// A click on a withdrawn tab changes no page: the strip goes back to the tab
// whose page is shown.
TEST_F(ShellTest, ClickOnAWithdrawnTabKeepsThePage) {
    ASSERT_EQ(apply("VRQ16M843ST"), "VRQ16M843ST");  // series 0: three tabs withdrawn
    // Each case names a shown tab and its page, and a withdrawn tab with its page or nullptr.
    const struct {
        const char* strip;
        const char* shown_key;
        const char* page;
        const char* withdrawn_key;
        const char* withdrawn_page;
    } cases[] = {
        {"TabStrip1", "AUTO_INCREASE", "fraAuto_Increase", "TJXZ", "Frame18"},
        {"TabStrip1", "Hardware_Help", "fraAboutHardWare", "ISP_DEMO", "Frame11"},
        // The upper pages cover one another (the EEPROM page is never hidden).
        {"TabStrip2", "Batch_quantity", "fra_Batch_quantity", "EEPROM_File", nullptr},
        {"TabStrip2", "Debug_COM", "fraDebug", "EEPROM_File", nullptr},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.withdrawn_key);
        QTabBar* bar = c(t.strip).tab_bar();
        // The shown tab is selected first so the refusal must go back to it, not to index 0.
        bar->setCurrentIndex(c(t.strip).tab_index(t.shown_key));
        ASSERT_TRUE(c(t.page).visible());
        bar->setCurrentIndex(c(t.strip).tab_index(t.withdrawn_key));
        EXPECT_EQ(bar->currentIndex(), c(t.strip).tab_index(t.shown_key));
        EXPECT_TRUE(c(t.page).visible());
        if (t.withdrawn_page) {
            EXPECT_FALSE(c(t.withdrawn_page).visible());
        }
    }
    // After all cases neither strip's first page is shown, proving the refusals never jumped to
    // tab 0.
    EXPECT_FALSE(c("Frame12").visible()) << "no jump to the first tab's page";
    EXPECT_FALSE(c("Frame7").visible());
}

TEST_F(ShellTest, EachLowerTabShowsItsPage) {
    // Listed in lower-strip tab order, so tab i must show pages[i] and hide the other seven.
    const char* pages[] = {"Frame12",          "Frame8",  "Frame18", "Frame4",
                           "fraAuto_Increase", "Frame11", "Frame9",  "fraAboutHardWare"};
    QTabBar* lower = c("TabStrip1").tab_bar();
    for (int i = 0; i < 8; ++i) {
        lower->setCurrentIndex(i);
        for (int k = 0; k < 8; ++k) EXPECT_EQ(c(pages[k]).visible(), k == i) << i << " " << k;
    }
    // Back on the first tab, Frame16's top is checked with the layout's value.
    lower->setCurrentIndex(0);
    EXPECT_EQ(c("Frame16").top(), 2970);
}

}  // namespace
