#include "platform/repaint_pace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace platform {

namespace {

// Qt asks a top-level widget to draw what changed in it with one
// UpdateRequest, posted once however many of its widgets changed, and sends
// no other until that one has been drawn: one that waits here keeps
// collecting the changes that follow, and is drawn by sending it later.
class RepaintPace : public QObject {
  public:
    RepaintPace(QWidget* window, std::function<bool()> active)
        : QObject(window), window_(window), active_(std::move(active)) {
        since_drawn_.start();
        due_.setSingleShot(true);
        due_.setTimerType(Qt::PreciseTimer);
        connect(&due_, &QTimer::timeout, this, &RepaintPace::draw_held);
        window->installEventFilter(this);
    }

  protected:
    // Installed on the window alone.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest || drawing_held_) return false;
        if (due_.isActive()) return true;  // drawn with the one held
        const qint64 since = since_drawn_.elapsed();
        if (since >= kRepaintEveryMs || !active_()) {
            since_drawn_.restart();
            return false;
        }
        due_.start(static_cast<int>(kRepaintEveryMs - since));
        return true;
    }

  private:
    void draw_held() {
        since_drawn_.restart();
        drawing_held_ = true;
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window_, &request);
        drawing_held_ = false;
    }

    QWidget* window_;
    std::function<bool()> active_;
    QElapsedTimer since_drawn_;
    QTimer due_;  // runs while a repaint is held
    bool drawing_held_ = false;
};

}  // namespace

void pace_repaints_while(QWidget* window, std::function<bool()> active) {
    if (window) new RepaintPace(window, std::move(active));
}

}  // namespace platform
