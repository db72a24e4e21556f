/*
 * Lays out the COM Tool page and its two register monitor pages in twips, and handles the splitter
 * drag, the Shrink/Resume toggle and the scrolling of the preset rows. layout_COM_tool_page fits
 * the page to the strip, places the splitter from the stored pane width, then runs the four
 * helpers in a fixed order, because each one reads positions the one before it set. The splitter
 * drag shares f.terminal.splitter_dragging and f.terminal.frame24_width across its press, move and
 * release handlers, and the release lays the whole page out again. Shrink stores in
 * f.terminal.shrink_amount how much width it took, and Resume gives exactly that back.
 */
#include "terminal/com_tool_page.h"

#include <algorithm>

#include "shell/form.h"
#include "terminal/terminal_send.h"

namespace vrq {

namespace {

// The preset rows' places in Frame19 when the first one is shown: 240
// twips apart from 105 on.
constexpr int kFirstPresetTop = 105;
constexpr int kPresetPitch = 240;

// The panels whose borders the page draws without.
constexpr const char* kBorderless[] = {"ImgSplitter",     "Picture6",   "Picture8",
                                       "Frame19",         "picReceive", "picSend",
                                       "picOpenCloseCOM", "Picture10",  "picSpreadWindow"};

// Stacks the bottom frames upwards from the page's bottom edge, each top taken from the frame set
// just before it, with a 100-twip gap above the open/close frame; for example, with a page 5000
// high and a window row 400 high, the row's top is 4600.
void stack_from_the_bottom(Form& f, int page_height, int width) {
    platform::Control& window_row = f.c("picSpreadWindow");
    platform::Control& settings = f.c("frmCOM_Setings");
    platform::Control& open_close = f.c("frmOpenCloseCOM");
    platform::Control& send = f.c("frmSend");
    window_row.set_top(page_height - window_row.height());
    settings.set_top(window_row.top() - settings.height());
    open_close.set_top(settings.top() - open_close.height());
    send.set_top(open_close.top() - send.height() - 100);
    for (platform::Control* frame : {&send, &open_close, &settings}) {
        frame->set_left(0);
        frame->set_width(width);
    }
}

// Needs frmSend's top from stack_from_the_bottom: the pane runs from the page's top-left to the
// splitter and stops 120 twips above frmSend.
void layout_receive_pane(Form& f, int splitter_left) {
    platform::Control& pane = f.c("frmReceive");
    platform::Control& box = f.c("texReceive");
    platform::Control& row = f.c("picReceive");
    pane.set_top(0);
    pane.set_left(0);
    pane.set_width(splitter_left);
    pane.set_height(f.c("frmSend").top() - 120);
    // The row ends 30 twips above the pane's bottom; the box reaches 20
    // twips into its top margin.
    row.set_top(pane.height() - row.height() - 30);
    row.set_left(box.left());
    row.set_width(pane.width() - 100);
    box.set_top(220);
    box.set_left(70);
    box.set_width(pane.width() - 100);
    // With a pane 3000 high and a row 300 high, the row's top is 2670 and the box is 2670 + 20 -
    // 220 = 2470 high.
    box.set_height(row.top() + 20 - box.top());
    // The check box reaches to the row's end: its caption takes a second
    // line only in a narrow pane.
    platform::Control& no_reply = f.c("che_disable_Debug_SFR_232");
    // Clamped at zero in case the check box starts beyond the row's width.
    no_reply.set_width(std::max(row.width() - no_reply.left(), 0));
    // The splitter image and its drag bar span the receive pane's full height.
    for (const char* name : {"ImgSplitter", "picSplitter"}) {
        f.c(name).set_top(pane.top());
        f.c(name).set_height(pane.height());
    }
}

// Takes its top and height from frmReceive, so layout_receive_pane must run first; the pane starts
// at the splitter's right edge.
void layout_preset_pane(Form& f, int width, int splitter_left) {
    const platform::Control& receive = f.c("frmReceive");
    platform::Control& pane = f.c("Frame24");
    pane.set_top(receive.top());
    pane.set_height(receive.height());
    const int splitter_width = f.c("ImgSplitter").width();
    pane.set_left(splitter_left + splitter_width);
    // It starts right of the splitter and ends 50 twips inside the page.
    int w = std::max(width - splitter_left - splitter_width - 50, 0);
    // This case arises only when the splitter and its width end within 50 twips of the left edge;
    // the pane is then capped 100 twips narrower than the page and starts at 50.
    if (w > width - 100) {
        w = width - 100;
        pane.set_left(50);
    }
    pane.set_width(w);

    platform::Control& heads = f.c("Picture6");
    platform::Control& rows = f.c("Frame19");
    platform::Control& bottom = f.c("Picture8");
    // The rows keep 30 twips from either border of the pane.
    heads.set_top(f.c("texReceive").top());
    heads.set_left(30);
    heads.set_width(std::max(pane.width() - 60, 0));
    // The rows frame starts 100 twips above the bottom of the heading strip, overlapping it.
    rows.set_top(heads.top() + heads.height() - 100);
    rows.set_left(heads.left());
    rows.set_width(heads.width());
    bottom.set_top(pane.height() - bottom.height() - 30);
    bottom.set_left(heads.left());
    bottom.set_width(heads.width());

    // Whole preset rows only: the last one shown is never cut in half. Those
    // that do not fit are reached with the bar at the rows' right.
    const int room = bottom.top() - heads.height() - 150;
    const int shown = std::max(room - kFirstPresetTop, 0) / kPresetPitch;
    // When room is at most 105, no whole row fits and the frame simply takes room as its height.
    rows.set_height(room <= kFirstPresetTop ? room : kFirstPresetTop + shown * kPresetPitch);
    platform::Control& bar = f.c("vscSpreadSend");
    // The bar is shown only when fewer than all kPresetStrings rows fit.
    const bool scrolls = shown < kPresetStrings;
    bar.set_visible(scrolls);
    bar.move(rows.width() - bar.width(), kFirstPresetTop, bar.width(),
             std::max(rows.height() - kFirstPresetTop, 0));
    // The bar's maximum is the number of rows that do not fit, so its largest value makes the last
    // row the bottom one shown.
    bar.set_range(0, kPresetStrings - std::min(shown, kPresetStrings));
    // The large step is one page of shown rows, at least 1 so that paging still moves when no row
    // fits.
    bar.set_steps(std::max(shown, 1), 1);

    const int check_width = f.c("cheSpreadHex", 0).width();
    // The check boxes end at the bar's left edge while it is visible, and at the frame's right
    // edge otherwise.
    const int rows_end = rows.width() - (scrolls ? bar.width() : 0);
    for (int i = 0; i < kPresetStrings; ++i) {
        platform::Control& button = f.c("comSpreadSendCom", i);
        platform::Control& text = f.c("texSpreadSend", i);
        platform::Control& check = f.c("cheSpreadHex", i);
        button.set_left(0);
        // The text box starts 20 twips under the button and reaches to the check box, so the
        // button and the check box overlap it; they are raised above it.
        text.set_left(button.width() - 20);
        check.set_left(rows_end - check_width);
        text.set_width(check.left() - button.width() + 20);
        check.bring_to_front();
        button.bring_to_front();
    }
    // Called after the bar's range changes, so each row's top follows the bar's current value.
    place_preset_rows(f);
    f.c("comSpreadAutoSend").set_left(0);
    f.c("Label18").set_left(20);
    f.c("Label10").set_left(f.c("cheSpreadHex", 0).left() - 80);
    // Mid-way over the rows, left of the bar.
    f.c("Label13").set_left(rows_end / 2 - 300);
}

// All four control rows take Picture10's width and are right-aligned 30 twips inside a wider page;
// on a narrower page they start at 10 twips, together with picReceive.
void layout_control_rows(Form& f, int width) {
    f.c("texSend").set_width(f.c("frmSend").width() - 100);
    platform::Control& settings_row = f.c("Picture10");
    const char* const rows[] = {"picSend", "picOpenCloseCOM", "picSpreadWindow"};
    for (const char* row : rows) f.c(row).set_width(settings_row.width());
    if (width > settings_row.width()) {
        // The four control rows end 30 twips before the page's right edge.
        settings_row.set_left(width - settings_row.width() - 30);
        for (const char* row : rows) f.c(row).set_left(settings_row.left());
    } else {
        f.c("picReceive").set_left(10);
        for (const char* row : rows) f.c(row).set_left(10);
    }
}

}  // namespace

// Entry point for every layout of the page, including the one at splitter release.
void layout_COM_tool_page(Form& f) {
    for (const char* name : kBorderless) f.c(name).set_border_style(0);
    platform::Control& strip = f.c("TabStrip2");
    // The strip follows the window's outer height, 650 twips shorter.
    strip.set_height(f.window.outer_height() - 650);
    strip.bring_to_front();
    const platform::Control& code_page = f.c("Frame7");
    platform::Control& page = f.c("fraDebug");
    // The page takes Frame7's place and width, and is 320 twips shorter than the strip.
    page.set_top(code_page.top());
    page.set_left(code_page.left());
    page.set_width(code_page.width());
    page.set_height(strip.height() - 320);
    page.set_border_style(0);
    page.set_visible(true);
    page.bring_to_front();

    const int width = page.width();
    platform::Control& splitter = f.c("ImgSplitter");
    // The splitter sits the stored preset pane width from the right edge, clamped to 50 .. width -
    // 10, and the lower bound wins; for example, width 9000 and a stored width of 3000 give 6000,
    // a stored width of 0 gives 8990, and 9500 gives 50.
    int left = width - f.terminal.frame24_width;
    if (left > width - 10) left = width - 10;
    if (left < 50) left = 50;
    splitter.set_left(left);

    // The order matters: each helper reads tops and sizes the previous one set.
    stack_from_the_bottom(f, page.height(), width);
    layout_receive_pane(f, left);
    layout_preset_pane(f, width, left);
    layout_control_rows(f, width);
}

// Shows the picSplitter drag bar over the splitter, inset 40 twips from its top, and sets the flag
// that mouse_move needs; the bar ends 60 wide.
void ImgSplitter_mouse_down(Form& f) {
    const platform::Control& splitter = f.c("ImgSplitter");
    platform::Control& bar = f.c("picSplitter");
    bar.move(splitter.left(), splitter.top() + 40, std::max(splitter.width() - 30, 0),
             std::max(splitter.height() - 90, 0));
    bar.bring_to_front();
    bar.set_visible(true);
    f.terminal.splitter_dragging = true;
    bar.set_width(60);
}

void ImgSplitter_mouse_move(Form& f, int x) {
    // Moves without a preceding press are ignored.
    if (!f.terminal.splitter_dragging) return;
    const int page_width = f.c("fraDebug").width();
    // x is relative to the splitter's left, so p is a page position; below 20 it becomes 20, and
    // beyond page_width - 50 it becomes page_width - 20.
    int p = f.c("ImgSplitter").left() + x;
    if (p < 20) {
        p = 20;
    } else if (p > page_width - 50) {
        p = page_width - 20;
    }
    platform::Control& bar = f.c("picSplitter");
    bar.set_left(p);
    // Stored at every move as the width right of the bar, at least 100; layout_COM_tool_page reads
    // it to place the splitter.
    f.terminal.frame24_width = std::max(page_width - bar.left(), 100);
    f.settings.put(QStringLiteral("Settings"), QStringLiteral("Frame24_Width"),
                   QString::number(f.terminal.frame24_width));
}

// The splitter takes the bar's position, and the layout recomputes everything from frame24_width,
// which the last move set.
void ImgSplitter_mouse_up(Form& f) {
    platform::Control& bar = f.c("picSplitter");
    f.c("ImgSplitter").set_left(bar.left());
    layout_COM_tool_page(f);
    bar.set_visible(false);
    f.terminal.splitter_dragging = false;
}

// The state is read from the caption: the Shrink text means the window is at full width now.
void comMastWindow_click(Form& f) {
    platform::Control& button = f.c("comMastWindow");
    const ComToolTexts& texts = f.terminal.com_tool_texts;
    platform::Window& w = f.window;
    const bool shrink = button.caption() == texts.shrink;
    // The flag comes first: the size change lays the window out for it.
    f.shell.window_shrunk = shrink;
    button.set_caption(shrink ? texts.resume : texts.shrink);
    // The right edge is taken before any width change so the window can be moved back under it.
    const int right = w.outer_left() + w.outer_width();
    if (shrink) {
        // A narrow window stops at its least width: Resume gives back what
        // was taken, not what was asked for.
        const int before = w.outer_width();
        w.set_outer_width(before - (f.c("FrameX", 0).width() + 300));
        // Example: with a width of 12000 and a FrameX width of 4000, the call asks for 7700; if
        // the window stops at 9000, shrink_amount is 3000.
        f.terminal.shrink_amount = before - w.outer_width();
    } else {
        w.set_outer_width(w.outer_width() + f.terminal.shrink_amount);
    }
    // The right edge stays where it was.
    w.set_outer_left(right - w.outer_width());
    // The counter button and its box are hidden while the window is shrunk.
    f.c("comClear_OK_Count").set_visible(!shrink);
    f.c("txtWrite_OK_Count").set_visible(!shrink);
}

// Row i's top is 105 + (i - first) * 240; with first = 2, row 2 sits at 105 and row 0 at -375,
// above the frame's visible area.
void place_preset_rows(Form& f) {
    const int first = f.c("vscSpreadSend").value();
    for (int i = 0; i < kPresetStrings; ++i) {
        const int top = kFirstPresetTop + (i - first) * kPresetPitch;
        for (const char* name : {"comSpreadSendCom", "texSpreadSend", "cheSpreadHex"})
            f.c(name, i).set_top(top);
    }
}

// The number of rows shown is recovered from the bar's maximum, at least 1. A row above the view
// becomes the first row shown, and a row below it becomes the last; with 10 shown, value 0 and
// index 12, the value becomes 3.
void show_preset_row(Form& f, int index) {
    platform::Control& bar = f.c("vscSpreadSend");
    const int shown = std::max(kPresetStrings - bar.maximum(), 1);
    if (index < bar.value()) {
        bar.set_value(index);
    } else if (index >= bar.value() + shown) {
        bar.set_value(index - shown + 1);
    }
}

void layout_monitor_page(Form& f, const char* page) {
    const bool first = QByteArray(page) == "Frame21";
    // Frame21 holds the buttons of index 2 and Help 1, Frame22 the others.
    const int buttons = first ? 2 : 1;
    const int help = first ? 1 : 2;
    const char* const lists[] = {first ? "lst_debug1" : "lst_debug3",
                                 first ? "lst_debug2" : "lst_debug4"};
    const char* const heads[] = {first ? "Label11" : "Label14", first ? "Label12" : "Label15"};
    const char* const feet[] = {first ? "Label24" : "Label26", first ? "Label25" : "Label27"};
    const platform::Control& frame = f.c(page);
    // Two lists with 50-twip margins at both sides and between them; a frame 6150 wide gives lists
    // 3000 wide at 50 and 3100.
    const int list_width = std::max((frame.width() - 150) / 2, 0);
    // row_top is at least 900, so the lists start at 480 and end 300 above the buttons; a frame
    // 4000 high gives row_top 3550 and lists 2770 high.
    const int row_top = std::max(frame.height() - 450, 900);
    const int list_height = std::max(row_top - 480 - 300, 0);
    for (int i = 0; i < 2; ++i) {
        const int left = 50 + i * (list_width + 50);
        f.c(lists[i]).move(left, 480, list_width, list_height);
        f.c(heads[i]).move(left, 240, list_width, 225);
        f.c(feet[i]).move(left, 480 + list_height + 30, list_width, 225);
    }
    // The lamps sit 90 twips below the buttons' tops.
    f.c("imgOpen", buttons).set_top(row_top + 90);
    f.c("imgNotOpen", buttons).set_top(row_top + 90);
    for (const char* button : {"comOpenCOM", "comDebugContinue", "comDebugClear"}) {
        f.c(button, buttons).set_top(row_top);
    }
    f.c("comDebugHelp", help).set_top(row_top);
}

}  // namespace vrq
