/*
 * Wraps one Qt widget per Control and gives it the properties and events of a classic VB form
 * control. The Kind passed to the constructor picks the widget. Positions are kept in twips and
 * turned into pixels each time one changes, and properties can be read and written by name as
 * strings. A private Filter object watches the widget's raw input and is also the context of every
 * signal connection; it turns both into calls to the handlers registered with on(),
 * on_key_press(), on_key_down() and on_mouse(). Multi-line text boxes convert between Qt's "\n"
 * and the "\r\n" text whose positions the program counts, and small widget subclasses adjust how
 * check boxes, frames and tab strips draw.
 */
#include "platform/control.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QTabBar>
#include <QTextCursor>
#include <QTreeWidget>
#include <cmath>

#include "platform/long_line_edit.h"
#include "platform/repaint_pace.h"

namespace platform {

// Gives the VB type name of each kind, the same names the option tables use in their third cell. A
// button maps to "CommandButton" and a picture to "PictureBox".
const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::Frame:
            return "Frame";
        case Kind::Picture:
            return "PictureBox";
        case Kind::Label:
            return "Label";
        case Kind::Button:
            return "CommandButton";
        case Kind::TextBox:
            return "TextBox";
        case Kind::ComboBox:
            return "ComboBox";
        case Kind::ListBox:
            return "ListBox";
        case Kind::CheckBox:
            return "CheckBox";
        case Kind::OptionButton:
            return "OptionButton";
        case Kind::Image:
            return "Image";
        case Kind::VScrollBar:
            return "VScrollBar";
        case Kind::TabStrip:
            return "TabStrip";
        case Kind::TreeView:
            return "TreeView";
        case Kind::ProgressBar:
            return "ProgressBar";
    }
    // Reached only for a value outside the listed enumerators, since each case returns.
    return "?";
}

namespace {

// Rounds to the nearest pixel by adding half a pixel's twips before the integer division. Were
// kTwipsPerPixel 15, 2000 twips would give (2000 + 7) / 15 = 133.
int to_pixels(int twips) {
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

// Exact, with no rounding. A twips value that went through to_pixels and back lands on a multiple
// of kTwipsPerPixel.
int to_twips(int pixels) {
    return pixels * kTwipsPerPixel;
}

// Uses the VB button mask: left 1, right 2, middle 4. Any other button adds nothing, so a press of
// it alone reports 0.
int mouse_button(Qt::MouseButtons buttons) {
    int code = 0;
    if (buttons & Qt::LeftButton) code |= 1;
    if (buttons & Qt::RightButton) code |= 2;
    if (buttons & Qt::MiddleButton) code |= 4;
    return code;
}

// Accepts "True" and "False" in any case, VB's -1, and 1 and 0, after trimming. Any other text,
// "yes" for one, returns false and leaves out untouched.
bool parse_bool(const QString& text, bool& out) {
    const QString t = text.trimmed();
    if (t.compare("True", Qt::CaseInsensitive) == 0 || t == "-1" || t == "1") {
        out = true;
        return true;
    }
    if (t.compare("False", Qt::CaseInsensitive) == 0 || t == "0") {
        out = false;
        return true;
    }
    return false;
}

// Parses as a double so that decimals are accepted, then rounds half away from zero: "7.5" gives 8
// and "-7.6" gives -8. The range test comes before the cast because converting an out-of-range
// double to int is undefined; NaN and infinities fail too.
bool parse_int(const QString& text, int& out) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);  // VB rounds "12.0" and "7.6"
    if (!ok || !std::isfinite(v) || v < -2147483648.0 || v > 2147483647.0) return false;
    out = static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
    return true;
}

// The key code a key-down handler gets, 0 for a key it does not know.
int key_code(const QKeyEvent* key) {
    // Digits and letters give the code of the unshifted key, so Shift+a still gives 'A' (65). F1
    // to F12 give 112 to 123, and the named keys give the VB key-code values.
    const int k = key->key();
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return 112 + (k - Qt::Key_F1);
    switch (k) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        default:
            return 0;
    }
}

// Uses the VB shift mask: Shift 1, Ctrl 2, Alt 4. Other modifiers are ignored.
int shift_state(Qt::KeyboardModifiers modifiers) {
    int shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= 1;
    if (modifiers & Qt::ControlModifier) shift |= 2;
    if (modifiers & Qt::AltModifier) shift |= 4;
    return shift;
}

// A check box whose caption wraps onto further lines when the box is too
// narrow for it, as the window's long check box captions expect; the whole
// box, not just the first line of text, takes the click.
class WrappingCheckBox : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;

  protected:
    // The style draws the box alone with an empty text. The caption is then drawn into the style's
    // content rectangle with word wrap, which the style's own single-line drawing lacks.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        QString caption = option.text;
        // set_caption doubled each '&'. drawItemText is called here without a mnemonic flag, so
        // the pairs are undone to show one '&'.
        caption.replace(QLatin1String("&&"), QLatin1String("&"));
        // With no text in the option, drawControl draws the indicator only, not a second,
        // unwrapped copy of the caption.
        option.text.clear();
        painter.drawControl(QStyle::CE_CheckBox, option);
        // This is the area to the right of the mark. Its start depends on the label spacing that
        // CompactStyle caps.
        const QRect text_area = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
        style()->drawItemText(&painter, text_area,
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, palette(),
                              isEnabled(), caption, QPalette::WindowText);
    }

    // Any point of the widget counts as a hit, so a click on the second line of a wrapped caption
    // toggles the box.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A command button that shows it has the keyboard focus whenever it has it.
// The style draws the focus only once a key has moved it (Tab), so a button
// clicked with the mouse took Space and Enter without showing it.
class FocusShowingButton : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    // Adding State_KeyboardFocusChange whenever State_HasFocus is set makes the style draw the
    // focus frame after a mouse click as well.
    void initStyleOption(QStyleOptionButton* option) const override {
        QPushButton::initStyleOption(option);
        if (option->state & QStyle::State_HasFocus)
            option->state |= QStyle::State_KeyboardFocusChange;
    }
};

// A frame drawn as the window's design expects: opaque, so that a page
// brought to the front hides what lies behind it, with its caption set into
// the top border line, and with or without the border (BorderStyle).
class FrameBox : public QGroupBox {
  public:
    using QGroupBox::QGroupBox;

    // Repaints at once so that the change shows without waiting for another event.
    void set_border(bool border) {
        border_ = border;
        update();
    }

  protected:
    // Replaces the group box's own drawing entirely. The border starts half a font height down, so
    // its top line runs through the middle of the caption row.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics = fontMetrics();
        if (border_) {
            const int y = metrics.height() / 2;
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(0, y, width() - 1, height() - y - 1);
        }
        // A frame without a caption shows only the border, or nothing when border_ is off.
        if (title().isEmpty()) return;
        // The caption sits 6 pixels in and is 4 pixels wider than its text. It is filled with the
        // window colour so the border line does not show through the text.
        const QRect caption(6, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
        painter.fillRect(caption, palette().window());
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
        // Not clipped to the caption's line: a glyph may reach below the
        // font's rounded descent (at the window's 10-pixel face a path's
        // underscore lies one row under it), onto the frame's own background.
        painter.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, title());
    }

  private:
    // On by default; the constructor turns it off through set_border_style(0) when kNoBorder is
    // given.
    bool border_ = true;
};

// The spacing the window's design is drawn for: tabs with half the usual
// side padding, so the strips' English captions fit their row as far as they
// can, and option button and check box texts that start 3 pixels after the
// mark, where the design's own marks end.
class CompactStyle : public QProxyStyle {
  public:
    // Changes only these three metrics and passes every other metric through unchanged. Tab
    // padding is halved, for example 12 to 6. Label spacing is capped at 3 pixels, and a style
    // that already uses less keeps its own value.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        switch (metric) {
            case PM_TabBarTabHSpace:
                return value / 2;
            case PM_RadioButtonLabelSpacing:
            case PM_CheckBoxLabelSpacing:
                return std::min(value, 3);
            default:
                return value;
        }
    }
};

// One for the whole run, owned by the application, which outlives every window.
QStyle* compact_style() {
    // QPointer becomes null if the application deletes the style, and a new one is made on the
    // next call. Widgets given it with setStyle do not take ownership, so the application parent
    // is what frees it.
    static QPointer<CompactStyle> style;
    if (!style) {
        style = new CompactStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

// A tab strip as one control: the row of tabs at the top of its rectangle
// and a framed, opaque client area below it, so a tall strip keeps tabs and
// scroll arrows of normal height.
class TabStripBox : public QWidget {
  public:
    // Filled background so the area around the tabs is opaque. Tabs are not stretched across the
    // row, and the base line is off because the panel's frame draws the edge below the tabs.
    explicit TabStripBox(QWidget* parent)
        : QWidget(parent), panel_(new QFrame(this)), bar_(new QTabBar(this)) {
        setAutoFillBackground(true);
        panel_->setFrameShape(QFrame::StyledPanel);
        bar_->setExpanding(false);
        bar_->setDrawBase(false);
        bar_->setStyle(compact_style());
    }

    QTabBar* bar() const { return bar_; }

  protected:
    // The tab row takes the bar's natural height, capped at the strip's height. The panel starts
    // one pixel above the row's bottom so its frame's top line meets the tabs. For a strip 40
    // pixels high with a hint of 24, the bar covers 0 to 24 and the panel starts at 23 and is 17
    // high. The max(0, ...) calls cover strips shorter than the row.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const int row = std::min(height(), bar_->sizeHint().height());
        bar_->setGeometry(0, 0, width(), row);
        panel_->setGeometry(0, std::max(0, row - 1), width(), std::max(0, height() - row + 1));
    }

  private:
    // Both are children of the strip and are deleted with it.
    QFrame* panel_;  // both owned by the strip
    QTabBar* bar_;
};

// Multi-line boxes show their lines with Qt's "\n"; the program writes and
// reads them with "\r\n" line breaks and counts positions in that text.
QString to_crlf(const QString& plain) {
    // Each "\n" becomes "\r\n", so "a\nb" becomes "a\r\nb".
    QString text = plain;
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

// Replaces "\r\n" first, then any lone "\r", so "a\r\nb\rc" becomes "a\nb\nc". In the other order
// each "\r\n" would turn into two breaks.
QString from_crlf(const QString& text) {
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Adds one for each break before the position, since each break is two characters in the CRLF
// text. In "ab\ncd", position 4 (before 'd') has one break before it and becomes 5, which is where
// 'd' sits in "ab\r\ncd". A position past the end counts all breaks but is not clamped itself.
int to_crlf_position(const QString& plain, int position) {
    const int end = std::min(position, static_cast<int>(plain.size()));
    int breaks = 0;
    for (int i = 0; i < end; ++i) breaks += plain[i] == QLatin1Char('\n');
    return position + breaks;
}

// Walks the plain text, counting a break as two CRLF units, and returns the first character whose
// span reaches past the position. In "ab\ncd", CRLF position 3 (between "\r" and "\n") maps to the
// break at 2, and position 4 maps to 'c' at 3. A negative position gives 0, and one past the end
// gives the plain length.
int from_crlf_position(const QString& plain, int position) {
    int crlf = 0;
    for (int i = 0; i < plain.size(); ++i) {
        const int width = plain[i] == QLatin1Char('\n') ? 2 : 1;
        if (crlf + width > position) return i;
        crlf += width;
    }
    return static_cast<int>(plain.size());
}

}  // namespace

// Returns an empty string for 0, for negatives, for values above the last Unicode code point and
// for surrogate code points. Anything else becomes one character, so 0x1F600 becomes two UTF-16
// units.
QString key_character(int key_ascii) {
    const bool surrogate = key_ascii >= 0xD800 && key_ascii <= 0xDFFF;
    if (key_ascii <= 0 || key_ascii > 0x10FFFF || surrogate) return QString();
    const auto code = static_cast<char32_t>(key_ascii);
    return QString::fromUcs4(&code, 1);
}

// Delivers the events VB controls raise but Qt widgets only know as raw
// input: key presses, mouse buttons, focus and clicks on passive controls.
// It is also the context of every signal connection, so deleting it cuts
// the control off from its widget.
class Control::Filter : public QObject {
  public:
    // The Control owns the filter and deletes it in its destructor, so control_ is valid for as
    // long as the filter exists.
    explicit Filter(Control* control) : control_(control) {}

    // Returns true only when a key press is cancelled or replaced. Every other event still reaches
    // the widget after the handlers have run.
    bool eventFilter(QObject* watched, QEvent* event) override {
        Control& c = *control_;
        switch (event->type()) {
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                // The key-down handler runs before the key-press handler, and only for keys that
                // key_code knows; key_code returns 0 for any other key.
                if (c.key_down_handler_) {
                    const int code = key_code(key);
                    if (code != 0) c.key_down_handler_(code, shift_state(key->modifiers()));
                }
                // With no key-press handler, the key goes on to the widget unchanged.
                if (!c.key_handler_) break;
                int ascii = 0;
                if (key->key() == Qt::Key_Backspace) {
                    ascii = 8;
                } else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                    ascii = 13;
                } else if (key->key() == Qt::Key_Escape) {
                    ascii = 27;
                } else if ((key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_A &&
                           key->key() <= Qt::Key_Z) {
                    // Ctrl+letter is a control character (Ctrl+C is 3) whatever
                    // text the window system put on the event.
                    ascii = key->key() - Qt::Key_A + 1;
                } else if (!key->text().isEmpty()) {
                    // The whole character, also one outside the Basic
                    // Multilingual Plane (an emoji: two UTF-16 units).
                    ascii = static_cast<int>(key->text().toUcs4().value(0));
                } else {
                    break;  // arrows, function keys: not a KeyPress in VB terms
                }
                // key_handler_ takes ascii by reference, and the value it leaves decides what
                // happens next.
                const int original = ascii;
                c.key_handler_(ascii);
                // 0 cancels the key: the event is consumed and the widget never types it.
                if (ascii == 0) return true;
                // The replacement is typed at the caret of a line edit or plain text edit. For any
                // other widget the original key is consumed and nothing is typed.
                if (ascii != original) {
                    // The handler chose another character: type that one instead.
                    const QString typed = key_character(ascii);
                    if (auto* line = qobject_cast<QLineEdit*>(watched)) {
                        line->insert(typed);
                    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(watched)) {
                        plain->insertPlainText(typed);
                    }
                    return true;
                }
                break;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::MouseButtonRelease: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                const MouseEvent which = event->type() == QEvent::MouseButtonPress
                                             ? MouseEvent::Down
                                         : event->type() == QEvent::MouseMove ? MouseEvent::Move
                                                                              : MouseEvent::Up;
                // On a release, buttons() no longer holds the released button, so the single
                // button() is used. A press or a move reports all held buttons.
                const int button =
                    mouse_button(which == MouseEvent::Up ? mouse->button() : mouse->buttons());
                auto it = c.mouse_handlers_.find(which);
                if (it != c.mouse_handlers_.end() && it->second) {
                    const QPoint p = mouse->position().toPoint();
                    // The widget-relative pixel point is given in twips; a pixel x of 10 becomes
                    // 10 * kTwipsPerPixel.
                    it->second(button, to_twips(p.x()), to_twips(p.y()));
                }
                // Passive kinds get Click on a release inside the widget while the control is
                // enabled, so releasing outside cancels the click. Other kinds raise Click from
                // the signals connected in the constructor.
                if (which == MouseEvent::Up && passive_click(c.kind_) && c.enabled_ &&
                    c.widget_->rect().contains(mouse->position().toPoint())) {
                    c.fire(Event::Click);
                }
                break;
            }
            case QEvent::MouseButtonDblClick:
                c.fire(Event::DblClick);
                break;
            case QEvent::FocusIn:
                c.fire(Event::GotFocus);
                break;
            case QEvent::FocusOut: {
                // Only a move to another control of the same window is a
                // loss, as on a classic desktop form. Another window becoming
                // active (another program's, a box of this one, or none as
                // the window hides) or a list dropping down leaves the
                // control the focus it gets back when that ends. Qt names
                // the new focus before it tells the old one, except for a
                // popup, which it announces first.
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                const QWidget* next = QApplication::focusWidget();
                if (reason != Qt::PopupFocusReason && next &&
                    next->window() == c.widget_->window()) {
                    c.fire(Event::LostFocus);
                }
                break;
            }
            default:
                break;
        }
        return false;
    }

    // Kinds whose widget has no signal that the constructor connects to Click, so their clicks
    // come from mouse releases.
    static bool passive_click(Kind kind) {
        return kind == Kind::Label || kind == Kind::Image || kind == Kind::Picture ||
               kind == Kind::Frame || kind == Kind::TextBox;
    }

  private:
    Control* control_;
};

Control::Control(const QString& name, int index, Kind kind, QWidget* parent, unsigned flags)
    : name_(name), index_(index), kind_(kind), flags_(flags) {
    // Created before the widget because each connection below uses it as its context.
    filter_ = new Filter(this);
    QWidget* w = nullptr;
    switch (kind) {
        case Kind::Frame: {
            auto* box = new FrameBox(parent);
            // Opaque, so a frame brought to the front hides what lies behind it.
            box->setAutoFillBackground(true);
            w = box;
            break;
        }
        case Kind::Picture:
        case Kind::Image: {
            auto* frame = new QLabel(parent);
            // A picture box is an opaque panel; an image shows what lies behind it.
            frame->setAutoFillBackground(kind == Kind::Picture);
            w = frame;
            break;
        }
        case Kind::Label: {
            auto* label = new QLabel(parent);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = label;
            break;
        }
        case Kind::Button: {
            auto* button = new FocusShowingButton(parent);
            // A click from the mouse, Space or Enter all raise Click through this signal.
            QObject::connect(button, &QPushButton::clicked, filter_,
                             [this] { fire(Event::Click); });
            w = button;
            break;
        }
        case Kind::TextBox:
            if (flags & kMultiLine) {
                // LongLineEdit is used only when both kMultiLine and kLongLines are set;
                // long_lines() tests the same flags before it casts.
                auto* edit =
                    (flags & kLongLines) ? new LongLineEdit(parent) : new QPlainTextEdit(parent);
                edit->setReadOnly(flags & kLocked);
                QObject::connect(edit, &QPlainTextEdit::textChanged, filter_,
                                 [this] { fire(Event::Change); });
                w = edit;
            } else {
                auto* edit = new QLineEdit(parent);
                edit->setReadOnly(flags & kLocked);
                QObject::connect(edit, &QLineEdit::textChanged, filter_,
                                 [this] { fire(Event::Change); });
                w = edit;
            }
            break;
        case Kind::ComboBox: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(flags & kEditable);
            // Clearing the combo reports index -1, which raises no Click. A selection made by the
            // program raises Click just as a user's selection does.
            QObject::connect(combo, &QComboBox::currentIndexChanged, filter_, [this](int i) {
                if (i >= 0) fire(Event::Click);
            });
            QObject::connect(combo, &QComboBox::editTextChanged, filter_,
                             [this] { fire(Event::Change); });
            w = combo;
            break;
        }
        case Kind::ListBox: {
            auto* list = new QListWidget(parent);
            if (flags & kMultiSelect) list->setSelectionMode(QAbstractItemView::MultiSelection);
            // Click comes from a change of the current row, so choosing the row that is already
            // current raises none, and the -1 from clearing is skipped.
            QObject::connect(list, &QListWidget::currentRowChanged, filter_, [this](int row) {
                if (row >= 0) fire(Event::Click);
            });
            w = list;
            break;
        }
        case Kind::CheckBox: {
            auto* check = new WrappingCheckBox(parent);
            check->setStyle(compact_style());
            // Any state change raises Click, including one set by set_value.
            QObject::connect(check, &QCheckBox::stateChanged, filter_,
                             [this] { fire(Event::Click); });
            w = check;
            break;
        }
        case Kind::OptionButton: {
            auto* radio = new QRadioButton(parent);
            radio->setStyle(compact_style());
            // Only the button that turns on raises Click; the sibling that an exclusive group
            // turns off stays silent.
            QObject::connect(radio, &QRadioButton::toggled, filter_, [this](bool on) {
                if (on) fire(Event::Click);
            });
            w = radio;
            break;
        }
        case Kind::VScrollBar: {
            auto* bar = new QScrollBar(Qt::Vertical, parent);
            // Change follows every value change, and Scroll fires only while the thumb is dragged.
            QObject::connect(bar, &QScrollBar::valueChanged, filter_,
                             [this] { fire(Event::Change); });
            QObject::connect(bar, &QScrollBar::sliderMoved, filter_,
                             [this] { fire(Event::Scroll); });
            w = bar;
            break;
        }
        case Kind::TabStrip: {
            auto* strip = new TabStripBox(parent);
            // tabs_ stays null for every other kind, and each tab method checks it first.
            tabs_ = strip->bar();
            QObject::connect(tabs_, &QTabBar::currentChanged, filter_, [this](int i) {
                if (i >= 0) fire(Event::Click);
            });
            w = strip;
            break;
        }
        case Kind::TreeView: {
            auto* tree = new QTreeWidget(parent);
            tree->setHeaderHidden(true);
            QObject::connect(tree, &QTreeWidget::itemClicked, filter_,
                             [this] { fire(Event::Click); });
            w = tree;
            break;
        }
        case Kind::ProgressBar: {
            auto* bar = new QProgressBar(parent);
            bar->setTextVisible(false);
            w = bar;
            break;
        }
    }
    widget_ = w;
    // The name is in the form full_name() gives, "Option0(1)" for index 1.
    widget_->setObjectName(full_name());
    widget_->installEventFilter(filter_);
    // The widget exists by now, which set_border_style casts and changes.
    if (flags & kNoBorder) set_border_style(0);
}

Control::~Control() {
    // Cuts every signal and the event filter; the widget itself belongs to
    // its Qt parent.
    delete filter_;
}

// A negative index means the control is not part of an array; "Frame7" stays as it is, and index 1
// of Option0 gives "Option0(1)".
QString Control::full_name() const {
    return index_ < 0 ? name_ : QStringLiteral("%1(%2)").arg(name_).arg(index_);
}

// Kinds without a caption, such as text boxes, lists and scroll bars, give an empty string.
QString Control::caption() const {
    switch (kind_) {
        case Kind::Frame:
            return static_cast<QGroupBox*>(widget_)->title();
        case Kind::Label:
        case Kind::Picture:
        case Kind::Image:
            return static_cast<QLabel*>(widget_)->text();
        case Kind::Button:
        case Kind::CheckBox:
        case Kind::OptionButton:
            return static_cast<QAbstractButton*>(widget_)->text();
        default:
            return {};
    }
}

// Returns false for kinds whose caption cannot be set here, including Picture and Image, although
// caption() reads theirs.
bool Control::set_caption(const QString& caption) {
    switch (kind_) {
        case Kind::Frame:
            static_cast<QGroupBox*>(widget_)->setTitle(caption);
            return true;
        case Kind::Label:
            static_cast<QLabel*>(widget_)->setText(caption);
            return true;
        case Kind::Button:
        case Kind::CheckBox:
        case Kind::OptionButton: {
            // '&' is no mnemonic in these captions.
            QString shown = caption;
            shown.replace("&", "&&");
            static_cast<QAbstractButton*>(widget_)->setText(shown);
            return true;
        }
        default:
            return false;
    }
}

// Multi-line text comes back with "\r\n" breaks. A list gives its current item's text, or an empty
// string when no row is current. Any other kind gives its caption.
QString Control::text() const {
    switch (kind_) {
        case Kind::TextBox:
            if (LongLineEdit* lines = long_lines()) return lines->text();
            if (flags_ & kMultiLine) {
                return to_crlf(static_cast<QPlainTextEdit*>(widget_)->toPlainText());
            }
            return static_cast<QLineEdit*>(widget_)->text();
        case Kind::ComboBox:
            return static_cast<QComboBox*>(widget_)->currentText();
        case Kind::ListBox: {
            auto* item = static_cast<QListWidget*>(widget_)->currentItem();
            return item ? item->text() : QString();
        }
        default:
            return caption();
    }
}

bool Control::set_text(const QString& text) {
    switch (kind_) {
        case Kind::TextBox:
            if (LongLineEdit* lines = long_lines()) {
                lines->set_text(text);
            } else if (flags_ & kMultiLine) {
                auto* edit = static_cast<QPlainTextEdit*>(widget_);
                const QString plain = from_crlf(text);
                // Setting only on a real difference keeps the caret and scroll and raises no
                // Change when the program writes the same text again.
                if (edit->toPlainText() != plain) edit->setPlainText(plain);
            } else {
                auto* edit = static_cast<QLineEdit*>(widget_);
                edit->setText(text);
                // A box the program fills shows its text from the start (a
                // check sum, a path), not its tail; typing keeps its caret.
                if (!edit->hasFocus()) edit->setCursorPosition(0);
            }
            return true;
        case Kind::ComboBox: {
            auto* combo = static_cast<QComboBox*>(widget_);
            // An editable combo takes any text. A fixed one only selects an item that matches
            // exactly and otherwise returns false with the selection unchanged.
            if (combo->isEditable()) {
                combo->setEditText(text);
                return true;
            }
            const int i = combo->findText(text, Qt::MatchExactly);
            if (i < 0) return false;
            combo->setCurrentIndex(i);
            return true;
        }
        default:
            // Kinds without text of their own take it as their caption.
            return set_caption(text);
    }
}

// Uses VB's values: a check box gives 0, 1, or 2 for grayed, and a set option button gives -1
// (True). Kinds with no value give 0.
int Control::value() const {
    switch (kind_) {
        case Kind::CheckBox: {
            const auto state = static_cast<QCheckBox*>(widget_)->checkState();
            return state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
        }
        case Kind::OptionButton:
            return static_cast<QRadioButton*>(widget_)->isChecked() ? -1 : 0;
        case Kind::VScrollBar:
            return static_cast<QScrollBar*>(widget_)->value();
        case Kind::ProgressBar:
            return static_cast<QProgressBar*>(widget_)->value();
        default:
            return 0;
    }
}

bool Control::set_value(int value) {
    switch (kind_) {
        case Kind::CheckBox: {
            auto* check = static_cast<QCheckBox*>(widget_);
            // Values outside 0 to 2 are refused and leave the box as it was.
            if (value < 0 || value > 2) return false;
            // Tristate is switched on only when the grayed state is asked for, and it stays on
            // afterwards.
            if (value == 2) check->setTristate(true);
            check->setCheckState(value == 1   ? Qt::Checked
                                 : value == 2 ? Qt::PartiallyChecked
                                              : Qt::Unchecked);
            return true;
        }
        case Kind::OptionButton: {
            auto* radio = static_cast<QRadioButton*>(widget_);
            // Any nonzero value sets the button, which unchecks its siblings in an exclusive
            // group.
            if (value != 0) {
                radio->setChecked(true);
            } else if (radio->isChecked()) {
                // An exclusive radio button refuses to clear itself; VB allows it.
                radio->setAutoExclusive(false);
                radio->setChecked(false);
                // Turned back on only after the uncheck, so the group is left with no button set.
                radio->setAutoExclusive(true);
            }
            return true;
        }
        case Kind::VScrollBar: {
            auto* bar = static_cast<QScrollBar*>(widget_);
            // Out-of-range values are refused instead of being clamped as the widget would clamp
            // them.
            if (value < bar->minimum() || value > bar->maximum()) return false;
            bar->setValue(value);
            return true;
        }
        case Kind::ProgressBar: {
            auto* bar = static_cast<QProgressBar*>(widget_);
            if (value < bar->minimum() || value > bar->maximum()) return false;
            bar->setValue(value);
            return true;
        }
        default:
            return false;
    }
}

// Returns -1 both for no current row and for kinds without a list.
int Control::list_index() const {
    if (kind_ == Kind::ComboBox) return static_cast<QComboBox*>(widget_)->currentIndex();
    if (kind_ == Kind::ListBox) return static_cast<QListWidget*>(widget_)->currentRow();
    return -1;
}

bool Control::set_list_index(int index) {
    // -1 clears the selection and raises no Click. An index at or past list_count() is refused.
    if (!is_list() || index < -1 || index >= list_count()) return false;
    if (kind_ == Kind::ComboBox) {
        static_cast<QComboBox*>(widget_)->setCurrentIndex(index);
    } else {
        static_cast<QListWidget*>(widget_)->setCurrentRow(index);
    }
    return true;
}

int Control::list_count() const {
    if (kind_ == Kind::ComboBox) return static_cast<QComboBox*>(widget_)->count();
    if (kind_ == Kind::ListBox) return static_cast<QListWidget*>(widget_)->count();
    return 0;
}

// The range check also keeps item() from returning null. A non-list kind has a count of 0 and so
// returns here empty.
QString Control::list_item(int index) const {
    if (index < 0 || index >= list_count()) return {};
    if (kind_ == Kind::ComboBox) return static_cast<QComboBox*>(widget_)->itemText(index);
    return static_cast<QListWidget*>(widget_)->item(index)->text();
}

// Unlike set_items, this leaves signals on, so the first item added to a fixed combo becomes
// current and raises Click.
void Control::add_item(const QString& item) {
    if (kind_ == Kind::ComboBox) {
        static_cast<QComboBox*>(widget_)->addItem(item);
    } else if (kind_ == Kind::ListBox) {
        static_cast<QListWidget*>(widget_)->addItem(item);
    }
}

void Control::clear_list() {
    if (kind_ == Kind::ComboBox) {
        static_cast<QComboBox*>(widget_)->clear();
    } else if (kind_ == Kind::ListBox) {
        static_cast<QListWidget*>(widget_)->clear();
    }
}

void Control::set_items(const QStringList& items) {
    if (kind_ == Kind::ComboBox) {
        auto* combo = static_cast<QComboBox*>(widget_);
        // Adding items to an empty fixed combo makes item 0 current, so the index is reset to -1
        // after the add, with its signal blocked too.
        const QSignalBlocker quiet(combo);  // a fresh list has no selection to report
        combo->clear();
        combo->addItems(items);
        combo->setCurrentIndex(-1);
    } else if (kind_ == Kind::ListBox) {
        auto* list = static_cast<QListWidget*>(widget_);
        const QSignalBlocker quiet(list);
        list->clear();
        list->addItems(items);
    }
}

// Only list boxes can rename an item; a combo or an index out of range gives false.
bool Control::set_list_item(int index, const QString& text) {
    if (kind_ != Kind::ListBox || index < 0 || index >= list_count()) return false;
    static_cast<QListWidget*>(widget_)->item(index)->setText(text);
    return true;
}

bool Control::list_selected(int index) const {
    if (kind_ != Kind::ListBox || index < 0 || index >= list_count()) return false;
    return static_cast<QListWidget*>(widget_)->item(index)->isSelected();
}

void Control::set_list_selected(int index, bool selected) {
    if (kind_ != Kind::ListBox || index < 0 || index >= list_count()) return;
    static_cast<QListWidget*>(widget_)->item(index)->setSelected(selected);
}

// Takes the row shown at viewport point (1, 1), the first visible one. An empty list, or a point
// with no row, gives 0.
int Control::top_index() const {
    if (kind_ != Kind::ListBox) return 0;
    const auto* list = static_cast<QListWidget*>(widget_);
    const QModelIndex top = list->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

// Scrolls so that the given row is the top one; out-of-range indexes do nothing.
void Control::set_top_index(int index) {
    if (kind_ != Kind::ListBox || index < 0 || index >= list_count()) return;
    auto* list = static_cast<QListWidget*>(widget_);
    list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
}

void Control::set_updates_enabled(bool enabled) {
    widget_->setUpdatesEnabled(enabled);
}

void Control::set_visible(bool visible) {
    // The flag at once, for the program reads it; the widget as soon as the
    // window system lets it go without a wait in a job.
    visible_ = visible;
    set_widget_visible(widget_, visible);
}

void Control::set_enabled(bool enabled) {
    // Also kept in enabled_, which passive clicks and the Enabled property read.
    enabled_ = enabled;
    widget_->setEnabled(enabled);
}

// Converts all four stored twips values each time. Because twips are stored, reading Left gives
// back exactly what was set, not a rounded pixel value.
void Control::apply_geometry() {
    widget_->setGeometry(to_pixels(left_), to_pixels(top_), to_pixels(width_), to_pixels(height_));
}

// Negative positions are accepted and place the widget partly outside its parent.
bool Control::set_left(int twips) {
    left_ = twips;
    apply_geometry();
    return true;
}

bool Control::set_top(int twips) {
    top_ = twips;
    apply_geometry();
    return true;
}

bool Control::set_width(int twips) {
    // A negative size is refused and the stored size is unchanged.
    if (twips < 0) return false;
    width_ = twips;
    apply_geometry();
    return true;
}

bool Control::set_height(int twips) {
    if (twips < 0) return false;
    height_ = twips;
    apply_geometry();
    return true;
}

bool Control::move(int left, int top, int width, int height) {
    // Checked before any field changes, so a refused move leaves the position alone as well.
    if (width < 0 || height < 0) return false;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    apply_geometry();
    return true;
}

QString Control::tool_tip() const {
    return widget_->toolTip();
}

void Control::set_tool_tip(const QString& text) {
    widget_->setToolTip(text);
}

bool Control::set_picture(const QPixmap& picture) {
    if (kind_ != Kind::Image && kind_ != Kind::Picture) return false;
    auto* label = static_cast<QLabel*>(widget_);
    // The picture is stretched to the label's size rather than shown at its own size.
    label->setScaledContents(true);
    label->setPixmap(picture);
    return true;
}

void Control::set_border_style(int style) {
    // Any nonzero style is stored as 1. Kinds other than Frame, Picture and Image only record it.
    border_style_ = style ? 1 : 0;
    if (kind_ == Kind::Frame) {
        // No style sheet here: a widget with one stops taking the window's font.
        static_cast<FrameBox*>(widget_)->set_border(style != 0);
    } else if (kind_ == Kind::Picture || kind_ == Kind::Image) {
        static_cast<QLabel*>(widget_)->setFrameShape(style ? QFrame::Box : QFrame::NoFrame);
    }
}

LongLineEdit* Control::long_lines() const {
    // Returns nullptr unless the widget was built as a LongLineEdit, so the cast below matches
    // what the constructor made.
    if (kind_ != Kind::TextBox || !(flags_ & kMultiLine) || !(flags_ & kLongLines)) return nullptr;
    return static_cast<LongLineEdit*>(widget_);
}

int Control::text_length() const {
    if (LongLineEdit* lines = long_lines()) return lines->text_length();
    // Counts CRLF text, so each line break in a multi-line box adds 2.
    return static_cast<int>(text().size());
}

// Returns a CRLF position. A line edit with nothing selected gives its caret position.
int Control::sel_start() const {
    if (kind_ != Kind::TextBox) return 0;
    if (LongLineEdit* lines = long_lines())
        return lines->text_position(lines->textCursor().selectionStart());
    if (flags_ & kMultiLine) {
        auto* edit = static_cast<QPlainTextEdit*>(widget_);
        return to_crlf_position(edit->toPlainText(), edit->textCursor().selectionStart());
    }
    auto* edit = static_cast<QLineEdit*>(widget_);
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

int Control::sel_length() const {
    if (kind_ != Kind::TextBox) return 0;
    if (LongLineEdit* lines = long_lines()) {
        const QTextCursor cursor = lines->textCursor();
        // Both ends are converted before subtracting, so a selected line break counts 2.
        return lines->text_position(cursor.selectionEnd()) -
               lines->text_position(cursor.selectionStart());
    }
    if (flags_ & kMultiLine) {
        auto* edit = static_cast<QPlainTextEdit*>(widget_);
        const QString plain = edit->toPlainText();
        const QTextCursor cursor = edit->textCursor();
        return to_crlf_position(plain, cursor.selectionEnd()) -
               to_crlf_position(plain, cursor.selectionStart());
    }
    return static_cast<QLineEdit*>(widget_)->selectedText().size();
}

void Control::set_selection(int start, int length) {
    if (kind_ != Kind::TextBox) return;
    const int size = text_length();
    // Clamps the start into the text and the length to what follows it. With 10 characters, start
    // 12 and length 5 become 10 and 0, and start 4 and length 20 become 4 and 6.
    start = std::clamp(start, 0, size);
    length = std::clamp(length, 0, size - start);
    if (LongLineEdit* lines = long_lines()) {
        QTextCursor cursor = lines->textCursor();
        // The anchor is placed first and the end is reached with KeepAnchor, so the caret ends up
        // after the selection.
        cursor.setPosition(lines->document_position(start));
        cursor.setPosition(lines->document_position(start + length), QTextCursor::KeepAnchor);
        lines->setTextCursor(cursor);
        lines->ensureCursorVisible();
    } else if (flags_ & kMultiLine) {
        auto* edit = static_cast<QPlainTextEdit*>(widget_);
        const QString plain = edit->toPlainText();
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(from_crlf_position(plain, start));
        cursor.setPosition(from_crlf_position(plain, start + length), QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        edit->ensureCursorVisible();
    } else {
        auto* edit = static_cast<QLineEdit*>(widget_);
        // A line edit selects only with a positive length; a length of 0 just places the caret.
        if (length > 0) {
            edit->setSelection(start, length);
        } else {
            edit->setCursorPosition(start);
        }
    }
}

// Replaces the current selection, or inserts at the caret when nothing is selected; non-text-box
// kinds do nothing.
void Control::set_sel_text(const QString& text) {
    if (kind_ != Kind::TextBox) return;
    if (LongLineEdit* lines = long_lines()) {
        QTextCursor cursor = lines->textCursor();
        lines->insert_text(cursor, text);
        lines->setTextCursor(cursor);
    } else if (flags_ & kMultiLine) {
        auto* edit = static_cast<QPlainTextEdit*>(widget_);
        QTextCursor cursor = edit->textCursor();
        // Converted to plain breaks first, since the document holds "\n" only.
        cursor.insertText(from_crlf(text));
        edit->setTextCursor(cursor);
    } else {
        auto* edit = static_cast<QLineEdit*>(widget_);
        const bool locked = edit->isReadOnly();
        edit->setReadOnly(false);  // the program writes into a locked box too
        edit->insert(text);
        edit->setReadOnly(locked);
    }
}

// Gives the x offset, in pixels inside the widget, where the first character is drawn.
// ensurePolished makes the style and margins final before they are measured.
qreal Control::text_left() const {
    if (kind_ != Kind::TextBox) return 0;
    widget_->ensurePolished();
    if (flags_ & kMultiLine) {
        auto* edit = static_cast<QPlainTextEdit*>(widget_);
        return edit->contentsRect().x() + edit->document()->documentMargin();
    }
    auto* edit = static_cast<QLineEdit*>(widget_);
    // Fills in the frame option much as a line edit's own painting does, so the style reports the
    // same content rectangle that the text is laid out in.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    option.state |= QStyle::State_Sunken;
    if (edit->isReadOnly()) option.state |= QStyle::State_ReadOnly;
    const QRect contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    // A line edit keeps two pixels between its contents and its text.
    return contents.x() + edit->textMargins().left() + 2;
}

void Control::set_range(int minimum, int maximum) {
    if (kind_ == Kind::VScrollBar) {
        // The scroll bar moves its value into the new range, which raises Change if the value
        // changes.
        static_cast<QScrollBar*>(widget_)->setRange(minimum, maximum);
    } else if (kind_ == Kind::ProgressBar) {
        static_cast<QProgressBar*>(widget_)->setRange(minimum, maximum);
    }
}

int Control::minimum() const {
    if (kind_ == Kind::VScrollBar) return static_cast<QScrollBar*>(widget_)->minimum();
    if (kind_ == Kind::ProgressBar) return static_cast<QProgressBar*>(widget_)->minimum();
    return 0;
}

int Control::maximum() const {
    if (kind_ == Kind::VScrollBar) return static_cast<QScrollBar*>(widget_)->maximum();
    if (kind_ == Kind::ProgressBar) return static_cast<QProgressBar*>(widget_)->maximum();
    return 0;
}

void Control::set_steps(int large_change, int small_change) {
    // large_change becomes the page step and small_change the arrow step; other kinds ignore both.
    if (kind_ != Kind::VScrollBar) return;
    auto* bar = static_cast<QScrollBar*>(widget_);
    bar->setPageStep(large_change);
    bar->setSingleStep(small_change);
}

bool Control::set_value_quietly(int value) {
    if (kind_ != Kind::VScrollBar) return false;
    // Blocks Change and Scroll while the value is set. An out-of-range value is still refused.
    const QSignalBlocker quiet(widget_);
    return set_value(value);
}

namespace {

// Hands a wheel turn to the scroll bar that moves what a control shows.
class WheelToBar : public QObject {
  public:
    // Parented to the control's widget, so the forwarder is deleted with it.
    WheelToBar(QObject* parent, QScrollBar* bar) : QObject(parent), bar_(bar) {}

    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        // A disabled bar is one being redrawn for: the turn is dropped, as
        // a turn over the bar itself would be.
        if (bar_ && bar_->isEnabled()) QCoreApplication::sendEvent(bar_, event);
        // Every wheel turn is consumed, even when the bar is gone, so the widget never scrolls
        // itself.
        return true;
    }

  private:
    QPointer<QScrollBar> bar_;
};

}  // namespace

// Does nothing when bar is not a scroll bar. Each call adds another forwarder; the one added last
// sees the turn first and consumes it, so the newest bar wins.
void Control::set_wheel_bar(Control& bar) {
    if (bar.kind_ != Kind::VScrollBar) return;
    auto* forward = new WheelToBar(widget_, static_cast<QScrollBar*>(bar.widget_));
    widget_->installEventFilter(forward);
    // A text box takes the turn on its viewport first.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget_)) {
        area->viewport()->installEventFilter(forward);
    }
}

void Control::bring_to_front() {
    widget_->raise();
}

void Control::set_focus() {
    widget_->setFocus();
}

namespace {

// The widgets of `window` that Tab visits, in Tab order.
QList<QWidget*> tab_chain(QWidget* window) {
    QList<QWidget*> chain;
    // Follows the focus chain from the window back round to the window, keeping only widgets that
    // take Tab focus.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus) chain << w;
    }
    return chain;
}

}  // namespace

int Control::tab_order() const {
    // Gives the place among Tab stops, or -1 when the widget takes no Tab focus.
    return static_cast<int>(tab_chain(widget_->window()).indexOf(widget_));
}

// place counts among the other Tab stops, and a place past the last puts the widget last. Moving D
// to place 1 in A, B, C, D puts it after A: A, D, B, C. Returns false if the widget is not a Tab
// stop.
bool Control::set_tab_order(int place) {
    if (place < 0) return false;
    QList<QWidget*> chain = tab_chain(widget_->window());
    if (!chain.removeOne(widget_)) return false;
    if (place > 0) {
        QWidget::setTabOrder(chain.at(std::min<qsizetype>(place, chain.size()) - 1), widget_);
        return true;
    }
    // First: the others follow it, one after the other.
    QWidget* before = widget_;
    for (QWidget* w : chain) {
        QWidget::setTabOrder(before, w);
        before = w;
    }
    return true;
}

// Names are trimmed and matched case-insensitively. A name that does not apply to the kind returns
// false and leaves value untouched. Geometry is reported in twips as stored.
bool Control::get_property(const QString& property, QString& value) const {
    const QString p = property.trimmed();
    if (p.compare("Caption", Qt::CaseInsensitive) == 0) {
        if (kind_ == Kind::TextBox || is_list()) return false;
        value = caption();
    } else if (p.compare("Text", Qt::CaseInsensitive) == 0) {
        if (kind_ != Kind::TextBox && !is_list()) return false;
        value = text();
    } else if (p.compare("Value", Qt::CaseInsensitive) == 0) {
        if (kind_ == Kind::OptionButton) {
            value = this->value() ? "True" : "False";
        } else if (kind_ == Kind::CheckBox || kind_ == Kind::VScrollBar ||
                   kind_ == Kind::ProgressBar) {
            value = QString::number(this->value());
        } else {
            return false;
        }
    } else if (p.compare("ListIndex", Qt::CaseInsensitive) == 0) {
        if (!is_list()) return false;
        value = QString::number(list_index());
    } else if (p.compare("Visible", Qt::CaseInsensitive) == 0) {
        value = visible_ ? "True" : "False";
    } else if (p.compare("Enabled", Qt::CaseInsensitive) == 0) {
        value = enabled_ ? "True" : "False";
    } else if (p.compare("Left", Qt::CaseInsensitive) == 0) {
        value = QString::number(left_);
    } else if (p.compare("Top", Qt::CaseInsensitive) == 0) {
        value = QString::number(top_);
    } else if (p.compare("Width", Qt::CaseInsensitive) == 0) {
        value = QString::number(width_);
    } else if (p.compare("Height", Qt::CaseInsensitive) == 0) {
        value = QString::number(height_);
    } else if (p.compare("ToolTipText", Qt::CaseInsensitive) == 0) {
        value = tool_tip();
    } else {
        return false;
    }
    return true;
}

bool Control::set_property(const QString& property, const QString& value) {
    const QString p = property.trimmed();
    int number = 0;
    bool flag = false;
    if (p.compare("Caption", Qt::CaseInsensitive) == 0) {
        if (kind_ == Kind::TextBox || is_list()) return false;
        return set_caption(value);
    }
    if (p.compare("Text", Qt::CaseInsensitive) == 0) {
        if (kind_ != Kind::TextBox && !is_list()) return false;
        return set_text(value);
    }
    if (p.compare("Value", Qt::CaseInsensitive) == 0) {
        if (kind_ == Kind::OptionButton) {
            // Option buttons take booleans here. Every other kind goes through parse_int, so "1.6"
            // sets 2.
            return parse_bool(value, flag) && set_value(flag ? -1 : 0);
        }
        return parse_int(value, number) && set_value(number);
    }
    if (p.compare("ListIndex", Qt::CaseInsensitive) == 0) {
        return parse_int(value, number) && set_list_index(number);
    }
    if (p.compare("Visible", Qt::CaseInsensitive) == 0) {
        if (!parse_bool(value, flag)) return false;
        set_visible(flag);
        return true;
    }
    if (p.compare("Enabled", Qt::CaseInsensitive) == 0) {
        if (!parse_bool(value, flag)) return false;
        set_enabled(flag);
        return true;
    }
    if (p.compare("ToolTipText", Qt::CaseInsensitive) == 0) {
        set_tool_tip(value);
        return true;
    }
    // Only the numeric geometry names are left; text that does not parse fails, and so does an
    // unknown name.
    if (!parse_int(value, number)) return false;
    if (p.compare("Left", Qt::CaseInsensitive) == 0) return set_left(number);
    if (p.compare("Top", Qt::CaseInsensitive) == 0) return set_top(number);
    if (p.compare("Width", Qt::CaseInsensitive) == 0) return set_width(number);
    if (p.compare("Height", Qt::CaseInsensitive) == 0) return set_height(number);
    return false;
}

void Control::on(Event event, std::function<void()> handler) {
    // One handler per event; a later call replaces it, and an empty function makes fire() do
    // nothing.
    handlers_[event] = std::move(handler);
}

void Control::on_key_press(KeyHandler handler) {
    key_handler_ = std::move(handler);
}

void Control::on_key_down(KeyDownHandler handler) {
    key_down_handler_ = std::move(handler);
}

void Control::on_mouse(MouseEvent event, MouseHandler handler) {
    // VB reports moves without a button pressed too.
    if (event == MouseEvent::Move) widget_->setMouseTracking(true);
    mouse_handlers_[event] = std::move(handler);
}

void Control::fire(Event event) {
    auto it = handlers_.find(event);
    // Nothing runs when no handler is registered for the event or the one stored is empty.
    if (it == handlers_.end() || !it->second) return;
    // A handler may replace itself while it runs; keep this call's copy alive.
    const std::function<void()> handler = it->second;
    handler();
}

void Control::add_tab(const QString& key, const QString& caption) {
    if (!tabs_) return;
    // The key goes into the tab's data for later lookups. '&' is doubled so it shows as itself.
    const int index = tabs_->addTab(QString(caption).replace("&", "&&"));
    tabs_->setTabData(index, key);
}

int Control::tab_count() const {
    return tabs_ ? tabs_->count() : 0;
}

// Linear search from the first tab, so with duplicate keys the first match wins; -1 if none
// matches.
int Control::tab_index(const QString& key) const {
    for (int i = 0; i < tab_count(); ++i) {
        if (tabs_->tabData(i).toString() == key) return i;
    }
    return -1;
}

QString Control::tab_key(int index) const {
    if (index < 0 || index >= tab_count()) return {};
    return tabs_->tabData(index).toString();
}

QString Control::tab_caption(const QString& key) const {
    const int index = tab_index(key);
    if (index < 0) return {};
    // Undoes the doubling from add_tab and set_tab_caption, so "A&&B" is returned as "A&B".
    return tabs_->tabText(index).replace("&&", "&");
}

bool Control::set_tab_caption(const QString& key, const QString& caption) {
    const int index = tab_index(key);
    if (index < 0) return false;
    // '&' is no mnemonic in tab captions either.
    tabs_->setTabText(index, QString(caption).replace("&", "&&"));
    return true;
}

QTabBar* Control::tab_bar() const {
    // Null unless the control is a tab strip.
    return tabs_;
}

QTreeWidget* Control::tree() const {
    // Null for every kind but TreeView.
    return kind_ == Kind::TreeView ? static_cast<QTreeWidget*>(widget_) : nullptr;
}

}  // namespace platform
