#include "platform/window_system.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/system.h"

#if VRQ_HAVE_XCB
#include <sys/ioctl.h>
#include <xcb/xcb.h>

#include <QRandomGenerator>
#include <array>
#include <cstring>
#endif

namespace platform {

namespace {

// How the program knows what the window system has handed on without a
// round trip before every frame. A mark sent to the window system comes back
// behind every event the window system made before it took the mark, so once
// a mark is back, the time it was sent is a proof: what the user did before
// then is in the toolkit's queue. While the program takes input, marks go out
// without anyone waiting for them, one at a time and at most every
// kMarkEveryMs, so the latest proof is seldom older than that and a round
// trip. The program sends one more and waits for it only where the proof is
// older than its staleness bound (the program stood still since: a stall on
// a busy machine) or the connection holds bytes not read yet: a stall costs
// one round trip. The bound is kFreshMs and a few of the shortest recent
// round trips, so a slow link to the display (50 ms each way) never waits at
// every frame, and a click made longer than that before a frame always
// counts for it. The shortest trip, not the last: a trip the program itself
// stretched by standing still must not stretch the bound. A drawing in a
// job asks for a mark of its own (when_window_system_read).
constexpr qint64 kFreshMs = 100;
constexpr int kRoundTripsInTheBound = 3;
constexpr int kRoundTripsKept = 16;
constexpr int kMarkEveryMs = 25;
// Marks go on for so long after the program last took input, through a
// job's protocol waits; a job that waited longer pays one round trip.
constexpr qint64 kKeepMarkingMs = 1000;

// Whether mark number `a` was sent after `b` (the numbers wrap).
bool later(quint32 a, quint32 b) {
    return static_cast<qint32>(a - b) > 0;
}

#if VRQ_HAVE_XCB

// The mark on an X display: a client message the program sends to a window
// of its own. The X server writes the events of a connection in the order it
// made them, so a click it made before the mark is ahead of it on the wire,
// and Qt's reader of the wire hands the events on to the window's thread in
// that order: when the mark comes through there, everything before it has
// come through as well. Any client of the display may send a message to the
// window, so a mark carries a secret only this program knows: a forged one
// ends no wait.
class XMark : public WindowSystemLink, public QAbstractNativeEventFilter {
  public:
    // The mark of the application's display; nullptr where the window
    // system is no X server.
    static std::unique_ptr<XMark> of(QGuiApplication* app) {
        const auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection || xcb_connection_has_error(connection) != 0) return nullptr;
        return std::unique_ptr<XMark>(new XMark(app, connection));
    }

    void send_mark(quint32 number) override {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window_;
        event.type = kType;
        event.data.data32[0] = number;
        std::copy(secret_.begin(), secret_.end(), event.data.data32 + 1);
        // No event mask: the message goes to the window's own client.
        xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

    // Bytes on the socket that Qt's reader has not taken yet. What it took
    // and has not handed on yet shows no sign here: the staleness bound
    // covers that.
    bool holds_unread() const override {
        int unread = 0;
        return ioctl(xcb_get_file_descriptor(connection_), FIONREAD, &unread) == 0 && unread > 0;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
        const auto* mark = static_cast<const xcb_client_message_event_t*>(message);
        if (mark->window != window_ || mark->type != kType) return false;
        // Nobody else has business with this window: a forgery goes no
        // further either.
        if (mark->format == 32 &&
            std::equal(secret_.begin(), secret_.end(), mark->data.data32 + 1)) {
            mark_came_back(mark->data.data32[0]);
        }
        return true;
    }

  private:
    XMark(QGuiApplication* app, xcb_connection_t* connection) : connection_(connection) {
        QRandomGenerator::system()->fillRange(secret_.data(), secret_.size());
        // An input-only window that is never shown: the marks' address.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window_ = xcb_generate_id(connection);
        xcb_create_window(connection, 0, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(connection);
        app->installNativeEventFilter(this);
    }

    // A predefined atom names the mark's type: one of its own would cost a
    // round trip to the server before the first mark, with no bound. The
    // window and the secret tell the marks apart.
    static constexpr xcb_atom_t kType = XCB_ATOM_INTEGER;

    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
    std::array<quint32, 4> secret_{};
};

#endif

// What the program knows of the window system's queue, for as long as the
// application lives (it owns this).
class CatchUp : public QObject {
  public:
    static CatchUp* of_application() {
        static QPointer<CatchUp> catch_up;
        if (!catch_up) {
            auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
            if (!app) return nullptr;
            catch_up = new CatchUp(app);
        }
        return catch_up;
    }

    // Whether it waited for the window system.
    bool catch_up() {
        WindowSystemLink* to = link();
        if (!to) return false;
        taken_ms_ = tick_ms();
        const bool waits = !silent_ && (stale(taken_ms_) || to->holds_unread());
        if (waits) wait_for(send(*to));
        // Marks start again after a quiet spell; a silent window system
        // answers one of them once it is back.
        if (in_flight_.empty() && !pacer_.isActive()) send(*to);
        return waits;
    }

    void came_back(quint32 number) {
        if (!later(number, back_) || later(number, sent_)) return;
        const qint64 now = tick_ms();
        qint64 sent_ms = now;
        while (!in_flight_.empty() && !later(in_flight_.front().number, number)) {
            sent_ms = in_flight_.front().sent_ms;
            in_flight_.pop_front();
        }
        back_ = number;
        proof_ms_ = sent_ms;
        const qint64 trip = now - sent_ms;
        round_trips_.push_back(trip);
        if (round_trips_.size() > kRoundTripsKept) round_trips_.pop_front();
        // A late answer is no sign the next one comes in time.
        if (trip <= kWindowSystemLimitMs) silent_ = false;
        if (in_flight_.empty() && now - taken_ms_ <= kKeepMarkingMs)
            pacer_.start(static_cast<int>(std::max<qint64>(0, kMarkEveryMs - (now - sent_ms_))));
        // Not from inside the toolkit's handling of the mark: what waited
        // may draw.
        if (!readers_.empty()) QTimer::singleShot(0, this, [this] { tell_readers(); });
    }

    void stand_in(WindowSystemLink* link) {
        stand_in_ = link;
        // Whatever the one before still hands back counts for nothing.
        back_ = sent_;
        in_flight_.clear();
        proof_ms_.reset();
        round_trips_.clear();
        silent_ = false;
        pacer_.stop();
        // What the one before was sent was read there or never will be; the
        // new one answers for what is sent from now on.
        if (!readers_.empty()) {
            QTimer::singleShot(0, this, [this] {
                tell_readers();
                for (const Reader& reader : readers_) ask_for(reader.point);
            });
        }
    }

    quint32 sent() const { return sent_; }

    bool read(quint32 point) { return !link() || later(back_, point); }

    void when_read(quint32 point, QObject* context, std::function<void()> then) {
        readers_.push_back({point, context, std::move(then)});
        if (read(point)) {
            QTimer::singleShot(0, this, [this] { tell_readers(); });
        } else {
            ask_for(point);
        }
    }

  private:
    struct Mark {
        quint32 number;
        qint64 sent_ms;
    };
    struct Reader {
        quint32 point;
        QPointer<QObject> context;
        std::function<void()> then;
    };

    explicit CatchUp(QObject* app) : QObject(app) {
        pacer_.setSingleShot(true);
        connect(&pacer_, &QTimer::timeout, this, [this] {
            WindowSystemLink* to = link();
            if (to && in_flight_.empty() && tick_ms() - taken_ms_ <= kKeepMarkingMs) send(*to);
        });
    }

    // Runs what waited for the window system to read what it was sent, where
    // it has; those it runs may wait anew.
    void tell_readers() {
        std::vector<Reader> due;
        for (auto reader = readers_.begin(); reader != readers_.end();) {
            if (!reader->context || read(reader->point)) {
                due.push_back(std::move(*reader));
                reader = readers_.erase(reader);
            } else {
                ++reader;
            }
        }
        for (const Reader& reader : due) {
            if (reader.context) reader.then();
        }
    }

    // A mark sent after `point`, unless one is on its way.
    void ask_for(quint32 point) {
        WindowSystemLink* to = link();
        if (to && (in_flight_.empty() || !later(in_flight_.back().number, point))) send(*to);
    }

    WindowSystemLink* link() {
        if (stand_in_) return stand_in_;
#if VRQ_HAVE_XCB
        if (!looked_for_x_) {
            looked_for_x_ = true;
            x_mark_ = XMark::of(static_cast<QGuiApplication*>(parent()));
        }
        return x_mark_.get();
#else
        return nullptr;
#endif
    }

    quint32 send(WindowSystemLink& to) {
        ++sent_;
        sent_ms_ = tick_ms();
        in_flight_.push_back({sent_, sent_ms_});
        to.send_mark(sent_);
        return sent_;
    }

    bool stale(qint64 now) const {
        if (!proof_ms_) return true;
        const qint64 shortest =
            round_trips_.empty() ? 0 : *std::min_element(round_trips_.begin(), round_trips_.end());
        return now - *proof_ms_ > kFreshMs + kRoundTripsInTheBound * shortest;
    }

    // Until mark `number` is back, or the window system is found silent
    // (here, or in a wait nested in this one).
    void wait_for(quint32 number) {
        const QDeadlineTimer deadline(kWindowSystemLimitMs, Qt::PreciseTimer);
        QTimer wake;  // the loop sleeps until an event comes: one comes at the limit
        wake.setSingleShot(true);
        wake.setTimerType(Qt::PreciseTimer);
        wake.start(kWindowSystemLimitMs);
        QEventLoop loop;
        while (later(number, back_) && !silent_) {
            if (deadline.hasExpired()) {
                silent_ = true;
                return;
            }
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

    WindowSystemLink* stand_in_ = nullptr;
#if VRQ_HAVE_XCB
    bool looked_for_x_ = false;
    std::unique_ptr<XMark> x_mark_;
#endif
    quint32 sent_ = 0;
    quint32 back_ = 0;
    qint64 sent_ms_ = 0;
    std::deque<Mark> in_flight_;
    std::optional<qint64> proof_ms_;
    std::deque<qint64> round_trips_;
    bool silent_ = false;
    qint64 taken_ms_ = 0;
    QTimer pacer_;
    std::vector<Reader> readers_;
};

}  // namespace

// Elsewhere than on X nothing is asked: Qt's own round trip there
// (QGuiApplication::sync, on Wayland) blocks with no bound.
bool catch_up_with_window_system() {
    CatchUp* catch_up = CatchUp::of_application();
    return catch_up && catch_up->catch_up();
}

void prepare_window_system() {
    qputenv("QT_XCB_NO_MITSHM", "1");
}

quint32 sent_to_window_system() {
    CatchUp* catch_up = CatchUp::of_application();
    return catch_up ? catch_up->sent() : 0;
}

bool window_system_read(quint32 point) {
    CatchUp* catch_up = CatchUp::of_application();
    return !catch_up || catch_up->read(point);
}

void when_window_system_read(quint32 point, QObject* context, std::function<void()> then) {
    if (CatchUp* catch_up = CatchUp::of_application()) {
        catch_up->when_read(point, context, std::move(then));
    } else {
        QTimer::singleShot(0, context, std::move(then));
    }
}

void mark_came_back(quint32 number) {
    if (CatchUp* catch_up = CatchUp::of_application()) catch_up->came_back(number);
}

void set_window_system_link(WindowSystemLink* link) {
    if (CatchUp* catch_up = CatchUp::of_application()) catch_up->stand_in(link);
}

}  // namespace platform
