#include "shell/tab_pages.h"

#include <QSignalBlocker>
#include <QTabBar>

#include "shell/form.h"
#include "shell/layout.h"
#include "terminal/com_tool_page.h"

namespace vrq {

const char* const kWithdrawnTab = "_no_";

namespace {

bool withdrawn(const QTabBar* bar, int tab) {
    return tab >= 0 && tab < bar->count() && bar->tabText(tab) == QLatin1String(kWithdrawnTab);
}

// True when the strip's selected tab is withdrawn: it shows no page. A click
// on it puts the selection back, unheard, on the tab whose page is shown;
// when that very tab was withdrawn (by a model change), the strip moves to
// its first tab, whose Click shows that page instead. `shown` follows the
// tab whose page the caller shows.
bool refuse_withdrawn(platform::Control& strip, int& shown) {
    QTabBar* bar = strip.tab_bar();
    const int selected = bar->currentIndex();
    if (!withdrawn(bar, selected)) {
        shown = selected;
        return false;
    }
    if (selected != shown && shown >= 0 && shown < bar->count() && !withdrawn(bar, shown)) {
        const QSignalBlocker unheard(bar);
        bar->setCurrentIndex(shown);
    } else if (selected != 0) {
        bar->setCurrentIndex(0);
    }
    return true;
}

}  // namespace

void TabStrip1_click(Form& f) {
    platform::Control& strip = f.c("TabStrip1");
    if (refuse_withdrawn(strip, f.shell.lower_tab_shown)) return;
    for (const char* page : {"fraAuto_Increase", "Frame9", "Frame12", "Frame8", "fraAboutHardWare",
                             "Frame4", "Frame11", "Frame18"}) {
        f.c(page).set_visible(false);
    }
    platform::Control& redownload = f.c("Frame16");
    redownload.move(15, 2565, f.c("Frame12").width() - 30, 420);
    switch (strip.tab_bar()->currentIndex() + 1) {
        case 1:
            f.c("Frame12").set_visible(true);
            redownload.set_top(2970);
            break;
        case 2:
            f.c("Frame8").set_visible(true);
            break;
        case 3:
            f.c("Frame18").set_visible(true);
            break;
        case 4:
            f.c("Frame4").set_visible(true);
            break;
        case 5:
            f.c("fraAuto_Increase").set_visible(true);
            break;
        case 6:
            f.c("Frame11").set_visible(true);
            break;
        case 7:
            f.c("Frame9").set_visible(true);
            break;
        case 8:
            f.c("fraAboutHardWare").set_visible(true);
            break;
        default:
            break;
    }
}

void TabStrip2_click(Form& f) {
    platform::Control& strip = f.c("TabStrip2");
    if (refuse_withdrawn(strip, f.shell.upper_tab_shown)) return;
    for (const char* page : {"Frame7", "Frame21", "Frame22", "fraDebug"}) {
        f.c(page).set_visible(false);
    }
    layout_buffer_tabs(f);
    f.c("fra_Batch_quantity").set_visible(false);
    auto show = [&](const char* name) {
        f.c(name).set_visible(true);
        f.c(name).bring_to_front();
    };
    switch (strip.tab_bar()->currentIndex() + 1) {
        case 1:
            show("Frame7");
            break;
        case 2:
            show("frmDataFlash");
            break;
        case 3:
            layout_COM_tool_page(f);
            break;
        case 4:
            show("fra_Batch_quantity");
            break;
        case 5:
            layout_monitor_page(f, "Frame21");
            show("Frame21");
            break;
        case 6:
            layout_monitor_page(f, "Frame22");
            show("Frame22");
            break;
        default:
            break;
    }
}

}  // namespace vrq
