// Every single-line text of the window can be read whole at the default
// size, with the window's own font: it fits its control, stays inside the
// containers around it and meets no neighbour. Checked on each series'
// option panel and on the pages of both tab strips, the buffer strip's also
// with the window shrunk to the COM Tool.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>

#include "chipdb/chip_table.h"
#include "shell/model_selection.h"
#include "support/form_fixture.h"
#include "support/qt_printers.h"
#include "terminal/com_tool_page.h"

namespace {

using platform::Control;
using platform::Kind;

// The text as drawn: "&&" shows one "&", a single "&" marks a mnemonic.
QString shown_text(QString text) {
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// True when the control is tall enough for two lines: labels and check
// boxes wrap their text then.
bool wraps(const Control& c) {
    const QWidget* w = c.widget();
    return w->height() >= 2 * w->fontMetrics().lineSpacing();
}

// Where a control shows its single line of text: the text and the room the
// control gives it, in its own pixels. False for a control with no
// single-line text (several lines, wrapping, or none at all).
bool single_line_text(const Control& c, QString& text, QRect& room) {
    QWidget* w = c.widget();
    const QFontMetrics metrics = w->fontMetrics();
    switch (c.kind()) {
        case Kind::Frame:
            // The caption is drawn 6 px in, with 2 px on either side.
            text = c.caption();
            room = QRect(8, 0, w->width() - 12, metrics.height());
            return true;
        case Kind::Label:
            if (wraps(c)) return false;
            text = c.caption();
            room = static_cast<QLabel*>(w)->contentsRect();
            return !text.contains(QLatin1Char('\n'));
        case Kind::Button:
        case Kind::OptionButton:
        case Kind::CheckBox: {
            if (c.kind() == Kind::CheckBox && wraps(c)) return false;
            auto* button = static_cast<QAbstractButton*>(w);
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QStyle::SubElement contents =
                c.kind() == Kind::Button         ? QStyle::SE_PushButtonContents
                : c.kind() == Kind::OptionButton ? QStyle::SE_RadioButtonContents
                                                 : QStyle::SE_CheckBoxContents;
            text = shown_text(button->text());
            room = w->style()->subElementRect(contents, &option, w);
            return true;
        }
        case Kind::TextBox: {
            auto* edit = qobject_cast<QLineEdit*>(w);
            if (!edit) return false;
            const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2;
            text = edit->text();
            room = edit->rect().adjusted(frame, 0, -frame, 0);
            return true;
        }
        case Kind::ComboBox: {
            auto* combo = static_cast<QComboBox*>(w);
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            option.frame = combo->hasFrame();
            text = combo->currentText();
            room = w->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                              QStyle::SC_ComboBoxEditField, w);
            return true;
        }
        default:
            return false;
    }
}

// The line a control's text takes, in its own pixels (empty for none).
QRect text_line(const Control& c) {
    QString text;
    QRect room;
    if (!single_line_text(c, text, room) || text.trimmed().isEmpty()) return {};
    const QFontMetrics metrics = c.widget()->fontMetrics();
    const int width = std::min(metrics.horizontalAdvance(text), room.width());
    const int height = std::min(room.height(), metrics.height());
    // Buttons centre their text; the others start it at the left.
    const int left = c.kind() == Kind::Button ? room.center().x() - width / 2 : room.left();
    return {left, room.center().y() - height / 2, width, height};
}

// What a control paints over what lies below it, in its parent's pixels:
// the single line of text (and mark) of a label, an option button or a check
// box, the whole rectangle of anything else (a wrapping check box included).
QRect painted_area(const Control& c) {
    const QWidget* w = c.widget();
    switch (c.kind()) {
        case Kind::Label:
        case Kind::OptionButton:
        case Kind::CheckBox: {
            QRect line = text_line(c);
            if (c.kind() == Kind::Label && line.isEmpty()) return {};
            if (c.kind() == Kind::CheckBox && wraps(c)) return w->geometry();
            if (c.kind() != Kind::Label) line = line.united(QRect(0, 0, line.left(), w->height()));
            return line.translated(w->pos());
        }
        case Kind::Image:
            return {};  // shows what lies behind it
        default:
            return w->geometry();
    }
}

// Why the control's text cannot be read whole, or an empty text: cut by the
// control itself, outside what its containers show, or under a neighbour.
QString why_cut(const Control& c, const platform::Controls& controls, const QWidget& window) {
    QString text;
    QRect room;
    QWidget* w = c.widget();
    if (!single_line_text(c, text, room) || text.trimmed().isEmpty()) return {};
    const int needed = w->fontMetrics().horizontalAdvance(text);
    const QString what = QStringLiteral("%1 \"%2\"").arg(c.full_name(), text);
    if (needed > room.width()) {
        return QStringLiteral("%1 needs %2 px, has %3").arg(what).arg(needed).arg(room.width());
    }
    const QRect line = text_line(c);
    for (const QWidget* inner = w; inner != &window; inner = inner->parentWidget()) {
        const QWidget* outer = inner->parentWidget();
        const QRect in_outer(inner->mapTo(outer, line.topLeft()), line.size());
        if (!outer->rect().contains(in_outer)) {
            return QStringLiteral("%1 runs out of %2 (%3..%4 of %5 x %6 px)")
                .arg(what, outer->objectName())
                .arg(in_outer.left())
                .arg(in_outer.right() + 1)
                .arg(outer->width())
                .arg(outer->height());
        }
    }
    // A neighbour's text or mark on the line, or an opaque neighbour above it.
    const QRect in_parent = line.translated(w->pos());
    const QObjectList& stack = w->parentWidget()->children();
    for (const auto& other : controls.all()) {
        QWidget* o = other->widget();
        if (o == w || o->parentWidget() != w->parentWidget() || !o->isVisibleTo(&window)) continue;
        const bool inked = other->kind() == Kind::Label || other->kind() == Kind::OptionButton ||
                           other->kind() == Kind::CheckBox;
        const bool above = stack.indexOf(o) > stack.indexOf(w);
        if ((inked || above) && painted_area(*other).intersects(in_parent)) {
            return QStringLiteral("%1 meets %2").arg(what, other->full_name());
        }
    }
    return {};
}

// Why a check box tall enough to wrap its caption cannot show it whole, or
// an empty text: the caption, broken at its blanks, needs more room than
// the box gives beside its mark.
QString why_wrapped_cut(const Control& c) {
    if (c.kind() != Kind::CheckBox || !wraps(c)) return {};
    auto* box = static_cast<QAbstractButton*>(c.widget());
    const QFontMetrics metrics = box->fontMetrics();
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    const QString text = shown_text(box->text());
    const QRect needed =
        metrics.boundingRect(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
    if (room.contains(needed)) return {};
    return QStringLiteral("%1 \"%2\" needs %3 x %4 px, has %5 x %6")
        .arg(c.full_name(), text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

// True when the control, or a container of it, lies wholly outside its
// container (a control the panel parks far to the right), or when what it
// shows there (the control's own text and mark, a container's whole box)
// lies under an opaque page brought in front of it: the user does not see it.
bool out_of_sight(const Control& c, const QWidget& window) {
    for (const QWidget* w = c.widget(); w != &window; w = w->parentWidget()) {
        const QRect container = w->parentWidget()->rect();
        if (!w->geometry().intersects(container)) return true;
        const QRect shown = (w == c.widget() ? painted_area(c) : w->geometry()) & container;
        const QObjectList& stack = w->parentWidget()->children();
        for (int i = static_cast<int>(stack.indexOf(w)) + 1; i < stack.size(); ++i) {
            const auto* above = qobject_cast<const QWidget*>(stack.at(i));
            if (above && above->isVisibleTo(&window) && above->autoFillBackground() &&
                above->geometry().contains(shown))
                return true;
        }
    }
    return false;
}

// The longest row of adjacent pixels that are clearly darker in `inked`
// than in `plain`: a stroke that one picture draws and the other does not.
int longest_darker_run(const QImage& inked, const QImage& plain) {
    int longest = 0;
    for (int y = 0; y < std::min(inked.height(), plain.height()); ++y) {
        int run = 0;
        for (int x = 0; x < std::min(inked.width(), plain.width()); ++x) {
            const bool darker = qGray(inked.pixel(x, y)) + 60 < qGray(plain.pixel(x, y));
            run = darker ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

QStringList cut_texts(vrq::Form& f) {
    QStringList cut;
    for (const auto& control : f.controls.all()) {
        if (!control->widget()->isVisibleTo(&f.window) || out_of_sight(*control, f.window))
            continue;
        QString why = why_cut(*control, f.controls, f.window);
        if (why.isEmpty()) why = why_wrapped_cut(*control);
        if (!why.isEmpty()) cut << why;
    }
    return cut;
}

class CaptionsFit : public ::testing::Test {
  protected:
    void SetUp() override {
        h.create();
        f().window.show();
        QCoreApplication::processEvents();
    }
    vrq::Form& f() { return *h.form; }
    void choose_model_with_every_tab() {
        f().c("txtDevice").set_text("VRQ49M8K71D9");
        ASSERT_EQ(vrq::set_MCU_type(f()), "VRQ49M8K71D9");
    }
    // Shows each page of the strip in turn and checks it, then the first.
    void walk_pages(const char* strip) {
        platform::Control& tabs = f().c(strip);
        for (int i = 0; i < tabs.tab_count(); ++i) {
            SCOPED_TRACE(tabs.tab_key(i).toStdString());
            tabs.tab_bar()->setCurrentIndex(i);
            EXPECT_EQ(cut_texts(f()), QStringList());
        }
        tabs.tab_bar()->setCurrentIndex(0);
    }
    testsupport::FormHarness h;
};

// Every series' Step 4 panel and options page, with settable options and
// with fixed ones, beside the code buffer page, as the window opens.
TEST_F(CaptionsFit, OnEverySeriesOptionPanel) {
    const vrq::ChipTable& table = f().chipdb.chip_table;
    int panels = 0;
    for (int series = 0; series < vrq::ChipTable::kSeriesCount; ++series) {
        QSet<bool> panels_seen;  // settable, fixed
        for (int row = 0; row < vrq::ChipTable::kRowCount; ++row) {
            const QString& model = table.cell(series, row, vrq::ChipTable::MCU_type);
            const bool fixed = table.cell(series, row, vrq::ChipTable::fixed_options) == "1";
            if (model.isEmpty() || panels_seen.contains(fixed)) continue;
            f().c("txtDevice").set_text(model);
            if (vrq::set_MCU_type(f()).isEmpty()) continue;
            panels_seen << fixed;
            ++panels;
            SCOPED_TRACE(model.toStdString());
            EXPECT_EQ(cut_texts(f()), QStringList());
        }
    }
    EXPECT_EQ(panels, 25) << "18 series with models, 7 of them with fixed options too";
}

// The buffer strip shows all its tabs whole, without scroll arrows, for a
// model that offers every tab. (The lower strip has more tabs than its
// width holds and scrolls them, as it always did.)
TEST_F(CaptionsFit, TheBufferStripShowsEveryTab) {
    choose_model_with_every_tab();
    QTabBar* bar = f().c("TabStrip2").tab_bar();
    bar->setCurrentIndex(0);
    EXPECT_LE(bar->tabRect(bar->count() - 1).right(), bar->width());
}

// The other pages of both tab strips, for a model that offers every tab.
TEST_F(CaptionsFit, OnEveryPage) {
    choose_model_with_every_tab();
    for (const char* strip : {"TabStrip1", "TabStrip2"}) walk_pages(strip);
}

// Shrunk to the COM Tool, the buffer strip fills the window; the COM Tool's
// buttons show their other captions while a port is open or a send repeats.
TEST_F(CaptionsFit, OnTheBufferPagesShrunkAndWithTheComToolsOtherCaptions) {
    choose_model_with_every_tab();
    platform::Control& tabs = f().c("TabStrip2");
    tabs.tab_bar()->setCurrentIndex(tabs.tab_index("Debug_COM"));
    vrq::comMastWindow_click(f());
    ASSERT_TRUE(f().shell.window_shrunk);
    const vrq::ComToolTexts& texts = f().terminal.com_tool_texts;
    for (int i = 0; i < 3; ++i) f().c("comOpenCOM", i).set_caption(texts.close_COM);
    f().c("comAutoSend").set_caption(texts.stop_repeat);
    f().c("comSpreadAutoSend").set_caption(texts.stop_round);
    walk_pages("TabStrip2");
}

// A buffer page's caption shows the path of the loaded file, underscores
// included ("hexwrap_trial" must not read "hexwrap trial"): the caption
// ending in "_" draws a horizontal stroke that the same caption ending in a
// blank does not, on the page as the window shows it, with the hex view and
// its header in place below the caption. The "_" ends the caption, because
// it is wider than the blank: a letter after it would move and make the two
// pictures differ even with no underscore drawn.
TEST_F(CaptionsFit, PathCaptionsShowTheirUnderscores) {
    choose_model_with_every_tab();
    const struct {
        const char* tab;
        const char* page;
        const char* caption;
    } cases[] = {
        {"tab_file", "Frame7", "Program File: /home/user/hexwrap"},
        {"EEPROM_File", "frmDataFlash", "Data File: /home/user/hexwrap"},
        {"tab_file", "Frame7", "Project: line.VRQ (Program File: /home/user/hexwrap"},
    };
    platform::Control& tabs = f().c("TabStrip2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        tabs.tab_bar()->setCurrentIndex(tabs.tab_index(c.tab));
        platform::Control& page = f().c(c.page);
        ASSERT_TRUE(page.widget()->isVisible());
        const QString caption = QString::fromLatin1(c.caption);
        ASSERT_TRUE(page.set_caption(caption + '_'));
        const QImage underscore = page.widget()->grab().toImage();
        ASSERT_TRUE(page.set_caption(caption + ' '));
        const QImage blank = page.widget()->grab().toImage();
        const int stroke = page.widget()->fontMetrics().horizontalAdvance(QLatin1Char('_')) - 1;
        EXPECT_GE(longest_darker_run(underscore, blank), stroke);
    }
}

}  // namespace
