#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>

class QWindow;

namespace corvel {

// Whether the window system has said that a top-level window is wholly
// covered by other windows, so that what it would draw cannot be seen.
//
// On X11 a followed window asks the server to tell of changes of its
// visibility; it counts as covered from the server saying that it is fully
// obscured until the server says otherwise or shows any of it again (an
// expose or a map). Qt's own event mask of the window is kept, with the
// visibility bit added. Under a compositing manager windows are never
// obscured, and elsewhere (Wayland, offscreen) and for windows not followed
// nothing counts as covered. Main thread.
class WindowCoverage final : public QAbstractNativeEventFilter {
public:
    // The one of the application, listening to the window system from its
    // first use.
    static WindowCoverage& shared();

    // Starts following the window's native window (again, after Qt made it
    // anew or changed its event mask). Nothing without a native window.
    void follow(QWindow* window);
    bool isCovered(const QWindow* window) const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    WindowCoverage() = default;

    // Covered or not, by native window.
    QHash<quint32, bool> covered_;
};

} // namespace corvel
