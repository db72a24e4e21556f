#include "platform/window_system.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>

#if VRQ_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace platform {

namespace {

WindowSystemHook window_system_hook;

#if VRQ_HAVE_XCB

// The mark on an X display: a client message the program sends to a window
// of its own. The X server writes the events of a connection in the order
// it made them, so a click it made before the mark is ahead of it on the
// wire. Qt reads the wire on a thread of its own and hands the events on to
// the window's thread in that order too: when the mark comes through there,
// everything before it has come through as well, which QGuiApplication's
// sync() (a reply on the wire, with the reader thread not yet run) does not
// promise.
class XMark : public QObject, public QAbstractNativeEventFilter {
  public:
    // The mark of the application's display; nullptr where the window
    // system is no X server.
    static XMark* of(QGuiApplication* app) {
        static XMark* mark = nullptr;
        static bool looked = false;
        if (!looked) {
            looked = true;
            const auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
            xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
            if (connection && xcb_connection_has_error(connection) == 0) {
                mark = new XMark(app, connection);  // the application owns it
                QObject::connect(mark, &QObject::destroyed, [] { mark = nullptr; });
            }
        }
        return mark;
    }

    // Sends a mark and gives its number.
    quint32 send() {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window_;
        event.type = atom_;
        event.data.data32[0] = ++sent_;
        // No event mask: the message goes to the window's own client.
        xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
        return sent_;
    }

    // Whether mark `number` (or a later one) has come through.
    bool back(quint32 number) const { return static_cast<qint32>(back_ - number) >= 0; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
        const auto* mark = static_cast<const xcb_client_message_event_t*>(message);
        if (mark->window != window_ || mark->type != atom_) return false;
        back_ = mark->data.data32[0];
        return true;
    }

  private:
    XMark(QGuiApplication* app, xcb_connection_t* connection)
        : QObject(app), connection_(connection) {
        static const char kName[] = "_VRQ_ISP_INPUT_MARK";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
        if (atom) atom_ = atom->atom;
        std::free(atom);
        // An input-only window that is never shown: the marks' address.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window_ = xcb_generate_id(connection);
        xcb_create_window(connection, 0, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(connection);
        app->installNativeEventFilter(this);
    }

    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
    xcb_atom_t atom_ = 0;
    quint32 sent_ = 0;
    quint32 back_ = 0;
};

#endif

}  // namespace

bool ask_window_system(int limit_ms) {
    if (window_system_hook) {
        window_system_hook();
        return true;
    }
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return true;
#if VRQ_HAVE_XCB
    if (XMark* mark = XMark::of(app)) {
        const quint32 asked = mark->send();
        const QDeadlineTimer deadline(limit_ms);
        QTimer wake;  // the loop sleeps until an event comes: one comes at the limit
        wake.setSingleShot(true);
        wake.start(limit_ms);
        QEventLoop loop;
        while (!mark->back(asked)) {
            if (deadline.hasExpired()) return false;
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }
#endif
    // Another window system: the toolkit's own round trip (none offscreen).
    QGuiApplication::sync();
    return true;
}

void set_window_system_hook(WindowSystemHook hook) {
    window_system_hook = std::move(hook);
}

}  // namespace platform
