/*
 * Places the main window's controls in twips whenever the window is resized. form_resize enforces
 * a minimum size and stacks the step frames of the left column. It then pins the counter row and
 * the lower tab strip to the bottom and sizes the upper tab strip and its pages before the lower
 * strip, because each step reads positions an earlier step has set. Header boxes over the hex view
 * are aligned by measuring the view's fixed-pitch font. A size the toolkit refuses stops the
 * buffer-page layout where it is.
 */
#include "shell/layout.h"

#include <QFontMetricsF>
#include <QWidget>

#include "buffers/buffers_form.h"
#include "buffers/hex_view.h"
#include "options/option_panel.h"
#include "shell/form.h"
#include "shell/tab_pages.h"

namespace vrq {

namespace {

// Captions are set again on every resize. FrameX 3 is the one step frame not captioned here.
void apply_resize_captions(Form& f) {
    f.c("FrameX", 0).set_caption("Step 1: Select MCU Type.");
    f.c("FrameX", 1).set_caption("Step2: Open code file and EEPROM file");
    f.c("FrameX", 2).set_caption("Step 3: Select COM Port, Max Baud.");
    f.c("Label7", 0).set_caption("MCU: 5V, Clock < 24MHz; 3V, Clock < 16MHz select 1/2 gain.");
    f.c("FrameX", 4).set_caption("Step 5: Click the Programming button then supply MCU power.");
    f.c("comDownload", 0).set_caption("ISP Programming");
    f.c("comDownload", 1).set_caption("Re-Programming");
    f.c("comStop_Download").set_caption("Stop");
    f.c("LabUpdataVersion").set_caption("Visit the VRQ web site for updates.");
    f.c("labWrite_OK_Count").set_caption("OK Count");
    f.c("Label2", 25).set_caption("Program OK beep:");
    f.c("Label6").set_caption("Re-Program after(Second)");
    f.c("cekReloadFile")
        .set_caption(
            "Reload the target program file automatically before ISP-Programming each time, in "
            "order to debug easily.");
    f.c("cekReloadFileWhileFileChange")
        .set_caption(
            "After the target program file is changed, automatically reload the file, then send "
            "ISP-Programming command.");
    f.c("txtBufferAddress", 0).set_text("Address");
    f.c("txtBufferAddress", 2).set_text("Address");
}

void layout_left_column(Form& f) {
    platform::Control& step1 = f.c("FrameX", 0);
    step1.set_left(180);
    step1.set_top(120);
    step1.set_width(5595);
    for (int i : {3, 2, 1, 4}) f.c("FrameX", i).set_width(step1.width());
    for (int i : {3, 2, 1, 4}) f.c("FrameX", i).set_left(step1.left());
    f.c("FrameX", 3).set_height(2050);
    // Ascending order matters, because each frame's top uses the frame above it, already moved.
    // Example: step 1 at top 120 with height 1000 puts frame 1 at 1220.
    for (int i = 1; i <= 4; ++i) {
        const platform::Control& above = f.c("FrameX", i - 1);
        f.c("FrameX", i).set_top(above.top() + above.height() + 100);
    }
}

void layout_bottom_row(Form& f, int height) {
    platform::Control& label = f.c("labWrite_OK_Count");
    platform::Control& counter = f.c("txtWrite_OK_Count");
    platform::Control& clear = f.c("comClear_OK_Count");
    platform::Control& notice = f.c("LabUpdataVersion");
    // Pinned 800 above the window's outer bottom: with a height of 9000 the label's top is 8200,
    // and the counter's and button's tops are 8170, 30 higher.
    label.set_top(height - 800);
    label.set_left(120);
    counter.set_top(label.top() - 30);
    // From the label's width, not its right edge: the counter overlaps it.
    counter.set_left(label.width() + 80);
    clear.set_top(label.top() - 30);
    clear.set_left(counter.left() + counter.width() + 20);
    notice.set_top(label.top());
    notice.set_left(clear.left() + clear.width() + 100);
}

void layout_lower_pages(Form& f) {
    platform::Control& strip = f.c("TabStrip1");
    platform::Control& holder = f.c("Picture1");
    holder.set_width(strip.width() - 50);
    holder.set_height(strip.height() - 350);
    holder.set_left(strip.left() + 25);
    holder.set_top(strip.top() + 320);
    holder.set_border_style(0);

    platform::Control& first = f.c("Frame8");
    first.set_width(holder.width() - 130);
    first.set_height(holder.height() - 100);
    first.set_left(65);
    first.set_top(30);
    auto same_as_first = [&](platform::Control& page) {
        page.move(first.left(), first.top(), first.width(), first.height());
    };
    same_as_first(f.c("Frame9"));
    same_as_first(f.c("Frame12"));
    f.c("Frame16").set_width(f.c("Frame12").width() - 30);
    fit_options_page_rows(f);
    for (const char* page :
         {"fraAuto_Increase", "fraAboutHardWare", "Frame11", "Frame4", "Frame18"}) {
        same_as_first(f.c(page));
    }
}

// The left that puts character `header_char` of a header box over
// character `view_char` of the hex view's lines; both show the same
// fixed-pitch font, whose pixels decide where the characters fall.
int over_view_column(const platform::Control& view, int view_char, const platform::Control& header,
                     int header_char) {
    // The character width comes from the view's font only. The header is expected to show the same
    // fixed-pitch font, so its characters have the same width.
    const qreal char_width =
        QFontMetricsF(view.widget()->font()).horizontalAdvance(QLatin1Char('0'));
    // Offset in pixels from the view's left to where the header must start. Example: width 8, view
    // text_left 3, view_char 10, header text_left 2, header_char 2 gives 3 + 80 - 2 - 16 = 65
    // pixels, which is rounded, converted to twips and added to view.left().
    const qreal offset =
        view.text_left() + view_char * char_width - header.text_left() - header_char * char_width;
    return view.left() + qRound(offset) * platform::kTwipsPerPixel;
}

}  // namespace

void form_resize(Form& f) {
    platform::Window& w = f.window;
    apply_resize_captions(f);
    f.c("picBeep").set_border_style(0);

    if (w.outer_width() < kMinimumWindowWidth) w.set_outer_width(kMinimumWindowWidth);
    if (w.outer_height() < kMinimumWindowHeight) w.set_outer_height(kMinimumWindowHeight);

    layout_left_column(f);
    layout_bottom_row(f, w.outer_height());

    platform::Control& step5 = f.c("FrameX", 4);
    // Step 5 stretches down to leave room for the notice row plus 630 below it. Its top comes from
    // the left column's stacking above.
    step5.set_height(w.outer_height() - step5.top() - f.c("LabUpdataVersion").height() - 630);
    platform::Control& log = f.c("textMsg");
    log.set_height(step5.height() - log.top() - 120);
    log.set_left(120);

    platform::Control& lower = f.c("TabStrip1");
    lower.set_height(3840);
    // The lower strip is placed before layout_buffer_tabs, because that function reads TabStrip1's
    // top to size the upper strip.
    lower.set_top(w.outer_height() - lower.height() - 600);

    f.c("txtBuffer").set_top(220);
    f.c("txtBuffer").set_left(120);

    layout_buffer_tabs(f);
    TabStrip2_click(f);

    const platform::Control& upper = f.c("TabStrip2");
    // Copied only after layout_buffer_tabs has sized TabStrip2. layout_lower_pages then fits its
    // pages into this strip.
    lower.set_width(upper.width());
    lower.set_left(upper.left());
    layout_lower_pages(f);

    const platform::Control& view = f.c("txtBuffer");
    f.c("txtBuffer2").move(view.left(), view.top(), view.width(), view.height());
}

void layout_buffer_tabs(Form& f) {
    platform::Window& w = f.window;
    platform::Control& strip = f.c("TabStrip2");
    const platform::Control& step1 = f.c("FrameX", 0);
    strip.set_top(100);
    // A shrunk window gives the strip nearly the whole window, brought to front. Otherwise the
    // strip starts at 5890, right of step 1 (180 + 5595 = 5775), and ends 200 short of the
    // window's width.
    if (f.shell.window_shrunk) {
        strip.bring_to_front();
        strip.set_height(w.outer_height() - 650);
        strip.set_left(0);
        strip.set_width(w.outer_width() - 120);
    } else {
        strip.set_height(f.c("TabStrip1").top() - 200);
        strip.set_left(5890);
        strip.set_width(w.outer_width() - step1.width() - 200);
    }
    // Views and scroll bars are sized only when the window is more than 2000 wider than step 1.
    // When not shrunk, the width is recomputed from the strip's left: an outer width of 12000
    // gives 12000 - 5890 - 200 = 5910.
    if (step1.width() + 2000 < w.outer_width()) {
        if (f.shell.window_shrunk) {
            strip.set_left(0);
        } else {
            strip.set_width(w.outer_width() - strip.left() - 200);
        }
        platform::Control& view = f.c("txtBuffer");
        platform::Control& bar = f.c("vscFile", 0);
        view.set_width(strip.width() - bar.width() - 180);
        view.set_height(strip.height() - 380);
        f.c("txtDataFlash1").set_width(view.width());
        f.c("txtDataFlash1").set_height(view.height());
        bar.set_top(view.top());
        // The bar overlaps the view's right edge by 50, and vscFile 1 copies its place.
        bar.set_left(view.left() + view.width() - 50);
        bar.set_height(view.height());
        platform::Control& data_bar = f.c("vscFile", 1);
        data_bar.set_top(bar.top());
        data_bar.set_left(bar.left());
        data_bar.set_height(bar.height());
    }
    layout_buffer_pages(f);
    fit_hex_views(f);
}

void layout_buffer_pages(Form& f) {
    // The first size the toolkit refuses (a strip too low for its pages)
    // ends this layout; the later controls keep their places.
    const platform::Control& strip = f.c("TabStrip2");
    platform::Control& page = f.c("Frame7");
    page.set_top(400);
    page.set_left(strip.left() + 50);
    // A false from a setter ends the layout here, before anything is placed from the refused size.
    if (!page.set_width(strip.width() - 100)) return;
    if (!page.set_height(strip.height() - 350)) return;
    page.bring_to_front();

    platform::Control& length = f.c("Label7", 1);
    length.set_top(page.height() - 230);
    if (!length.set_width(page.width() - 150)) return;
    f.c("Label7", 2).set_top(length.top());
    f.c("Label7", 2).set_width(length.width());

    platform::Control& view = f.c("txtBuffer");
    view.set_top(200);
    view.set_left(80);
    if (!view.set_width(page.width() - 130)) return;
    if (!view.set_height(page.height() - 470)) return;
    auto same_as_view = [&](platform::Control& c) {
        c.move(view.left(), view.top(), view.width(), view.height());
    };
    same_as_view(f.c("txtBuffer2"));
    // The data-flash page takes the code page's rectangle and its views take the code view's, so
    // both tabs show their content in the same place.
    f.c("frmDataFlash").move(page.left(), page.top(), page.width(), page.height());
    same_as_view(f.c("txtDataFlash1"));
    same_as_view(f.c("tetDataFlash2"));

    // "Address" stands over the lines' address field (its leading blank
    // included), the column numbers over the bytes.
    const platform::Control& lines = f.c("txtBuffer2");
    platform::Control& address = f.c("txtBufferAddress", 0);
    address.set_top(220);
    address.set_left(over_view_column(lines, 0, address, 0));
    address.bring_to_front();
    platform::Control& columns = f.c("txtBufferAddress", 1);
    columns.set_top(address.top());
    const QString numbers = columns.text();
    // Index of the first non-blank character in the column header. For a text starting "  00 01"
    // it is 2, and that character is put over the view's first byte column.
    int first_number = 0;
    while (first_number < numbers.size() && numbers[first_number] == QLatin1Char(' '))
        ++first_number;
    columns.set_left(over_view_column(lines, kHexViewFirstByteColumn, columns, first_number));
    // Capped at 4455, and kept 100 short of the page's right edge.
    if (!columns.set_width(std::min(page.width() - columns.left() - 100, 4455))) return;
    columns.bring_to_front();
    platform::Control& data_address = f.c("txtBufferAddress", 2);
    data_address.set_top(address.top());
    data_address.set_left(address.left());
    data_address.bring_to_front();
    platform::Control& data_columns = f.c("txtBufferAddress", 3);
    data_columns.move(columns.left(), columns.top(), columns.width(), data_columns.height());
    data_columns.bring_to_front();

    platform::Control& bar = f.c("vscFile", 0);
    bar.set_top(view.top() + 10);
    bar.set_left(page.width() - 330);
    if (!bar.set_height(page.height() - 520)) return;
    bar.bring_to_front();
    platform::Control& data_bar = f.c("vscFile", 1);
    data_bar.move(bar.left(), bar.top(), data_bar.width(), bar.height());
    data_bar.bring_to_front();

    f.c("fra_Batch_quantity").move(page.left(), page.top(), page.width(), page.height());
    for (const char* monitor : {"Frame21", "Frame22"}) {
        f.c(monitor).move(page.left(), page.top(), page.width(), page.height());
    }
    f.c("frmCOM_Setings").set_width(page.width());
}

// Only "DOWN LOAD" and "HIDE" act; any other mode string leaves the bar unchanged.
void set_progress_mode(Form& f, const QString& mode) {
    platform::Control& bar = f.c("ProgressBar1");
    if (mode == "DOWN LOAD") {
        const platform::Control& redownload = f.c("comDownload", 1);
        bar.set_left(840);
        // The bar runs from 840 to the right edge of the Re-Programming button. If that width is
        // refused, the bar is not made visible.
        if (!bar.set_width(redownload.left() + redownload.width() - bar.left())) return;
        bar.set_visible(true);
    } else if (mode == "HIDE") {
        f.c("labKbyte").set_caption("");
        bar.set_visible(false);
    }
}

}  // namespace vrq
