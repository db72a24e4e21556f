#include "platform/repaint_pace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHelpEvent>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/window_system.h"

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
        connect(&due_, &QTimer::timeout, this, &RepaintPace::draw_when_due);
        window->installEventFilter(this);
    }

  protected:
    // Installed on the window alone.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest || drawing_held_) return false;
        if (held_) return true;  // drawn with the one held
        if (!active_() || due()) {
            since_drawn_.restart();
            return false;
        }
        held_ = true;
        draw_when_due();
        return true;
    }

  private:
    // Whether a drawing in a job may go now: its time is up, and the window
    // system has answered since (it always has where nothing is asked of
    // it: no X display).
    bool due() const {
        return since_drawn_.elapsed() >= kRepaintEveryMs &&
               window_system_read(sent_to_window_system());
    }

    // The one held: drawn once it is due, or once its time is up where the
    // job has ended meanwhile.
    void draw_when_due() {
        if (!active_() || due()) {
            draw();
        } else if (const qint64 since = since_drawn_.elapsed(); since < kRepaintEveryMs) {
            due_.start(static_cast<int>(kRepaintEveryMs - since));
        } else {
            when_window_system_read(sent_to_window_system(), this, [this] { draw(); });
        }
    }

    void draw() {
        held_ = false;
        since_drawn_.restart();
        drawing_held_ = true;
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window_, &request);
        drawing_held_ = false;
    }

    QWidget* window_;
    std::function<bool()> active_;
    QElapsedTimer since_drawn_;
    QTimer due_;         // runs while a repaint waits for its time
    bool held_ = false;  // a repaint waits
    bool drawing_held_ = false;
};

// A tooltip is a window of its own, which Qt opens with a round trip to the
// window system: in a job one shows only once the window system has answered
// since it fell due, as a drawing does.
class ToolTipPace : public QObject {
  public:
    ToolTipPace(QWidget* window, std::function<bool()> active)
        : QObject(window), window_(window), active_(std::move(active)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ToolTipPace() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }
    ToolTipPace(const ToolTipPace&) = delete;
    ToolTipPace& operator=(const ToolTipPace&) = delete;

  protected:
    // Installed on the application: a tooltip is asked of the widget under
    // the pointer.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || showing_ || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        const quint32 now = sent_to_window_system();
        if (widget->window() != window_ || !active_() || window_system_read(now)) return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        held_ = {widget, help->pos(), help->globalPos()};
        if (!waiting_) {
            waiting_ = true;
            when_window_system_read(now, this, [this] { show_held(); });
        }
        return true;
    }

  private:
    // The last one asked for, where its widget is still there.
    void show_held() {
        waiting_ = false;
        if (!held_.widget) return;
        showing_ = true;
        QHelpEvent tip(QEvent::ToolTip, held_.at, held_.global_at);
        QCoreApplication::sendEvent(held_.widget, &tip);
        showing_ = false;
    }

    struct Held {
        QPointer<QWidget> widget;
        QPoint at;
        QPoint global_at;
    };

    QWidget* window_;
    std::function<bool()> active_;
    Held held_;
    bool waiting_ = false;
    bool showing_ = false;
};

// Showing a widget, or hiding the one under the pointer, while the pointer
// is in its window has Qt ask the window system where the pointer is now, to
// tell the widget under it: a round trip on the thread that runs the job.
// In a job a widget is shown or hidden only once the window system has
// answered since, as a drawing goes; the latest value asked for meanwhile
// is the one it gets.
class VisibilityPace : public QObject {
  public:
    VisibilityPace(QWidget* window, std::function<bool()> active)
        : QObject(window), window_(window), active_(std::move(active)) {
        all().push_back(this);
    }
    ~VisibilityPace() override {
        auto& paces = all();
        paces.erase(std::remove(paces.begin(), paces.end(), this), paces.end());
    }
    VisibilityPace(const VisibilityPace&) = delete;
    VisibilityPace& operator=(const VisibilityPace&) = delete;

    static VisibilityPace* of(const QWidget* window) {
        for (VisibilityPace* pace : all()) {
            if (pace->window_ == window) return pace;
        }
        return nullptr;
    }

    void set_visible(QWidget* widget, bool visible) {
        // Whatever was held for it is older than this.
        held_.erase(std::remove_if(held_.begin(), held_.end(),
                                   [widget](const Held& held) { return held.widget == widget; }),
                    held_.end());
        // Qt asks nothing for a widget already as asked, nor for one of a
        // window not shown, where the pointer cannot be.
        const bool as_asked =
            widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->isHidden() != visible;
        const quint32 now = sent_to_window_system();
        if (as_asked || !window_->isVisible() || !active_() || window_system_read(now)) {
            widget->setVisible(visible);
            return;
        }
        held_.push_back({widget, visible});
        if (!waiting_) {
            waiting_ = true;
            when_window_system_read(now, this, [this] { apply_held(); });
        }
    }

  private:
    // In the order asked for; one asked for while these are applied (the
    // widget under the pointer may react to its enter or leave) goes too.
    void apply_held() {
        waiting_ = false;
        while (!held_.empty()) {
            const Held next = held_.front();
            held_.erase(held_.begin());
            if (next.widget) next.widget->setVisible(next.visible);
        }
    }

    static std::vector<VisibilityPace*>& all() {
        static std::vector<VisibilityPace*> paces;
        return paces;
    }

    struct Held {
        QPointer<QWidget> widget;
        bool visible;
    };

    QWidget* window_;
    std::function<bool()> active_;
    std::vector<Held> held_;
    bool waiting_ = false;
};

}  // namespace

void pace_repaints_while(QWidget* window, std::function<bool()> active) {
    if (!window) return;
    new RepaintPace(window, active);
    new ToolTipPace(window, active);
    new VisibilityPace(window, std::move(active));
}

void set_widget_visible(QWidget* widget, bool visible) {
    if (!widget) return;
    if (VisibilityPace* pace = VisibilityPace::of(widget->window())) {
        pace->set_visible(widget, visible);
    } else {
        widget->setVisible(visible);
    }
}

}  // namespace platform
