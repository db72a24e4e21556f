#include "platform/key_hold.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include "platform/user_input.h"
#include "platform/wait.h"

namespace platform {

namespace {

const char* const kKeysPass = "keys_pass_jobs";

bool keys_pass(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kKeysPass).toBool()) return true;
    }
    return false;
}

// Whether a key typed into `widget` could change a value: the text of a box
// that is not read-only, the choice of a combo box (the arrow keys move it,
// an editable one's text too). An editable combo box takes the keys for the
// line in it.
bool keys_change(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QComboBox*>(w)) return true;
        if (const auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
        if (const auto* text = qobject_cast<const QPlainTextEdit*>(w)) return !text->isReadOnly();
        if (const auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
        if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) return !spin->isReadOnly();
    }
    return false;
}

class KeyHold : public QObject {
  public:
    KeyHold(QWidget* window, std::function<bool()> active)
        : QObject(window), window_(window), active_(std::move(active)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~KeyHold() override { QCoreApplication::instance()->removeEventFilter(this); }
    KeyHold(const KeyHold&) = delete;
    KeyHold& operator=(const KeyHold&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const UserInput input = user_input(event->type());
        if (!could_change_a_box(input, event) || !watched->isWidgetType()) return false;
        const auto* widget = static_cast<const QWidget*>(watched);
        if (widget->window() != window_ || lets_input_through(widget) || !active_()) return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::Shortcut) return true;
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            const int code = static_cast<const QKeyEvent*>(event)->key();
            if (code == Qt::Key_Tab || code == Qt::Key_Backtab) return true;
        }
        if (keys_pass(widget)) return false;
        if (input == UserInput::Key)
            return qobject_cast<const QAbstractButton*>(widget) != nullptr || keys_change(widget);
        return keys_change(widget) && !left_click_into_a_text_box(widget, event);
    }

    // What may change a box's text or choice: a key, and with the mouse a
    // paste (the middle button's, the context menu's), a drop, the wheel
    // over a combo box, a click that opens its list, a move with a button
    // held (it drags the selected text out of the box, or selects). A
    // touch comes on as the mouse's click; a bare move only points.
    static bool could_change_a_box(UserInput input, const QEvent* event) {
        switch (input) {
            case UserInput::None:
            case UserInput::Touch:
                return false;
            case UserInput::Move:
                return static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
            default:
                return true;
        }
    }

    // A click into a text box only puts the caret there.
    static bool left_click_into_a_text_box(const QWidget* widget, const QEvent* event) {
        if (user_input(event->type()) != UserInput::Button) return false;
        if (static_cast<const QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        for (const QWidget* w = widget; w; w = w->parentWidget()) {
            if (qobject_cast<const QComboBox*>(w)) return false;
        }
        return true;
    }

  private:
    const QWidget* window_;
    std::function<bool()> active_;
};

}  // namespace

void hold_keys_while(QWidget* window, std::function<bool()> active) {
    if (window && QCoreApplication::instance()) new KeyHold(window, std::move(active));
}

void let_keys_through(QWidget* box) {
    if (box) box->setProperty(kKeysPass, true);
}

}  // namespace platform
