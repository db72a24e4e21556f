/*
 * Gives the COM Tool page its lamp pictures and splitter look, then attaches a handler to each
 * control and timer the terminal uses. These cover the port, the manual, repeat and round sends,
 * the preset rows, the receive display, the clear buttons, the monitor and the splitter drag.
 * Every handler captures the Form by reference, so the Form must outlive its controls' handlers.
 */
#include "terminal/terminal_events.h"

#include <QColor>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include "platform/wait.h"
#include "project/settings.h"
#include "shell/form.h"
#include "terminal/com_tool_page.h"
#include "terminal/com_tool_port.h"
#include "terminal/debug_monitor.h"
#include "terminal/terminal_display.h"
#include "terminal/terminal_send.h"

namespace vrq {

namespace {

// Draws a 16 by 16 transparent picture holding an antialiased filled circle with a dark grey
// outline.
QPixmap lamp(const QColor& color) {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(color);
    // Drawing the 14-pixel circle at (1, 1) leaves a pixel of margin on each side of the 16-pixel
    // picture.
    painter.drawEllipse(1, 1, 14, 14);
    return picture;
}

// Green in front: the port is open; grey: closed.
void paint_port_lamps(Form& f) {
    // Both pictures are drawn once here and the same two are given to every lamp control.
    const QPixmap open = lamp(QColor(0, 200, 0));
    const QPixmap closed = lamp(QColor(160, 160, 160));
    // Indices 0 to 2 each have their own pair of lamps; the _sys pair below gets the same
    // pictures.
    for (int k = 0; k <= 2; ++k) {
        f.c("imgOpen", k).set_picture(open);
        f.c("imgNotOpen", k).set_picture(closed);
    }
    f.c("imgOpen_sys").set_picture(open);
    f.c("imgNotOpen_sys").set_picture(closed);
}

// The splitter image gets the horizontal resize pointer, and the drag bar gets a grey Window
// colour and starts hidden.
void prepare_splitter(Form& f) {
    f.c("ImgSplitter").widget()->setCursor(Qt::SplitHCursor);
    platform::Control& bar = f.c("picSplitter");
    QPalette grey = bar.widget()->palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    bar.widget()->setPalette(grey);
    bar.set_visible(false);
}

}  // namespace

void wire_terminal_events(Form& f) {
    using platform::Event;
    using platform::MouseEvent;
    paint_port_lamps(f);
    prepare_splitter(f);
    // Attaches a click handler to the control of that name and index. Single controls are given
    // -1.
    auto click = [&f](const char* name, int index, std::function<void()> handler) {
        f.c(name, index).on(Event::Click, std::move(handler));
    };
    // Any change to the control arms the deferred settings save.
    auto arm_save_on_change = [&f](platform::Control& c) {
        c.on(Event::Change, [&f] { arm_deferred_save(f); });
    };

    // The port.
    for (int k = 0; k <= 2; ++k) {
        // The grey lamp opens the port and the green lamp closes it, for each of the three lamp
        // pairs.
        click("imgNotOpen", k, [&f] { imgNotOpen_click(f); });
        click("imgOpen", k, [&f] { close_terminal_port(f); });
        // The green lamp ends a close that waits for the queue at once, as
        // Stop does.
        platform::let_input_through(f.c("imgOpen", k).widget());
        // k is captured by value so each button passes its own index. A reference to k would not
        // outlive the loop.
        click("comOpenCOM", k, [&f, k] { comOpenCOM_click(f, k); });
    }
    // Replaces the plain save of the other format combos: a new rate also
    // reaches an open port.
    click("com_Debug_Baud", -1, [&f] { com_Debug_Baud_click(f); });

    // Sending.
    click("comDebugSend", -1, [&f] { comDebugSend_click(f); });
    click("comAutoSend", -1, [&f] { comAutoSend_click(f); });
    f.timers.TimerDebugAutoSend.on_timer([&f] { TimerDebugAutoSend_timer(f); });
    f.c("texSendCycle").on(Event::Change, [&f] { texSendCycle_change(f); });
    arm_save_on_change(f.c("texSend"));
    // For each preset row, the button sends the row and an edit arms the save. Focus on any of the
    // row's three controls shows that row.
    for (int i = 0; i < kPresetStrings; ++i) {
        click("comSpreadSendCom", i, [&f, i] { comSpreadSendCom_click(f, i); });
        arm_save_on_change(f.c("texSpreadSend", i));
        for (const char* name : {"comSpreadSendCom", "texSpreadSend", "cheSpreadHex"})
            f.c(name, i).on(Event::GotFocus, [&f, i] { show_preset_row(f, i); });
    }
    // Moving the scroll bar lays the preset rows out again.
    f.c("vscSpreadSend").on(Event::Change, [&f] { place_preset_rows(f); });
    click("comSpreadAutoSend", -1, [&f] { comSpreadAutoSend_click(f); });
    f.timers.TimerSpreadAutoSend.on_timer([&f] { TimerSpreadAutoSend_timer(f); });
    f.c("texSpreadSendCycle").on(Event::Change, [&f] { texSpreadSendCycle_change(f); });
    // The key code is passed by reference so the handler can zero it and keep the box unchanged.
    f.c("texReceive").on_key_press([&f](int& key) { texReceive_key_press(f, key); });
    click("comClearCount", -1, [&f] { comClearCount_click(f); });
    click("comClearSend", -1, [&f] { comClearSend_click(f); });

    // Receiving and the monitor.
    f.timers.TimerDebugDisplay.on_timer([&f] { show_terminal_received(f); });
    for (int k = 0; k <= 1; ++k) click("optReceiveHex", k, [&f] { receive_format_click(f); });
    // The index tells the handler whether to empty the receive box (0) or refill the monitor lists
    // (1 and 2).
    for (int k = 0; k <= 2; ++k) click("comDebugClear", k, [&f, k] { comDebugClear_click(f, k); });
    f.timers.TimerDebug.on_timer([&f] { TimerDebug_timer(f); });
    // Only indices 1 and 2 have a Continue button.
    for (int k = 1; k <= 2; ++k) click("comDebugContinue", k, [&f] { comDebugContinue_click(f); });

    // The page.
    platform::Control& splitter = f.c("ImgSplitter");
    splitter.on_mouse(MouseEvent::Down, [&f](int, int, int) { ImgSplitter_mouse_down(f); });
    // Only the pointer's x position is passed on to the drag.
    splitter.on_mouse(MouseEvent::Move, [&f](int, int x, int) { ImgSplitter_mouse_move(f, x); });
    splitter.on_mouse(MouseEvent::Up, [&f](int, int, int) { ImgSplitter_mouse_up(f); });
    click("comMastWindow", -1, [&f] { comMastWindow_click(f); });
}

}  // namespace vrq
