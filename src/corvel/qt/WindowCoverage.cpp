#include "corvel/qt/WindowCoverage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>

#include <xcb/xcb.h>

namespace corvel {

namespace {

xcb_connection_t* x11Connection()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

WindowCoverage& WindowCoverage::shared()
{
    static WindowCoverage coverage;
    return coverage;
}

void WindowCoverage::follow(QWindow* window)
{
    if (!window || !window->handle())
        return;
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    // Listening from the application that runs now (tests make more than one).
    static QPointer<QCoreApplication> listeningIn;
    if (listeningIn != QCoreApplication::instance()) {
        listeningIn = QCoreApplication::instance();
        listeningIn->installNativeEventFilter(this);
    }
    const auto id = xcb_window_t(window->winId());
    xcb_get_window_attributes_reply_t* attributes
        = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr);
    if (!attributes)
        return;
    const uint32_t mask = attributes->your_event_mask;
    std::free(attributes);
    if (mask & XCB_EVENT_MASK_VISIBILITY_CHANGE) {
        covered_.insert(id, covered_.value(id, false));
        return;
    }
    // What the server said while the bit was off is not known: seen until
    // it says otherwise.
    const uint32_t withVisibility = mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &withVisibility);
    xcb_flush(connection);
    covered_.insert(id, false);
}

bool WindowCoverage::isCovered(const QWindow* window) const
{
    if (!window || !window->handle() || covered_.isEmpty())
        return false;
    return covered_.value(quint32(window->winId()), false);
}

bool WindowCoverage::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (covered_.isEmpty() || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const auto mark = [this](xcb_window_t window, bool covered) {
        if (auto it = covered_.find(window); it != covered_.end())
            *it = covered;
    };
    switch (event->response_type & 0x7f) {
    case XCB_VISIBILITY_NOTIFY: {
        const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
        mark(visibility->window, visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
        break;
    }
    case XCB_EXPOSE: mark(reinterpret_cast<const xcb_expose_event_t*>(event)->window, false); break;
    case XCB_MAP_NOTIFY: mark(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window, false); break;
    case XCB_DESTROY_NOTIFY: covered_.remove(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window); break;
    default: break;
    }
    // Qt handles every event as it would without us.
    return false;
}

} // namespace corvel
