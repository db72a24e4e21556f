#include "platform/key_hold.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/wait.h"

namespace platform {

namespace {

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
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::Shortcut)
            return false;
        if (!watched->isWidgetType()) return false;
        const auto* widget = static_cast<const QWidget*>(watched);
        if (widget->window() != window_ || lets_input_through(widget) || !active_()) return false;
        if (type == QEvent::Shortcut) return true;
        const int key = static_cast<const QKeyEvent*>(event)->key();
        return key == Qt::Key_Tab || key == Qt::Key_Backtab ||
               qobject_cast<const QAbstractButton*>(widget) != nullptr;
    }

  private:
    const QWidget* window_;
    std::function<bool()> active_;
};

}  // namespace

void hold_keys_while(QWidget* window, std::function<bool()> active) {
    if (window && QCoreApplication::instance()) new KeyHold(window, std::move(active));
}

}  // namespace platform
