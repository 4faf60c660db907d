// A terminal view with a blinking caret on a real X server, which a second
// window then covers wholly and uncovers again. Prints, a line each:
//   "visible N"    caret repaints over a while with the window in sight
//   "covered yes"  once the server said the window is covered ("no" if not)
//   "hidden N"     caret repaints over as long while it is covered
//   "blinking yes" whether the caret still blinks (paused, not stopped)
//   "uncovered yes" once the cover is gone again
//   "again N"      caret repaints over as long after that
// The cover takes no focus, so that the view keeps its blink.

#include "corvel/qt/CaretView.h"
#include "corvel/qt/TerminalView.h"
#include "corvel/qt/WindowCoverage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace {

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void runFor(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

bool waitFor(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return condition();
}

void report(const char* what, int value) { std::printf("%s %d\n", what, value); }
void report(const char* what, bool value) { std::printf("%s %s\n", what, value ? "yes" : "no"); }

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(14);
    corvel::TerminalView view(nullptr, font);
    view.setGeometry(40, 40, 400, 200);
    view.show();
    waitFor([&] { return view.windowHandle() && view.windowHandle()->isExposed(); }, 5000);
    view.feed("$ ");
    view.cursorStyleChanged(view.getTerminal(), corvel::CursorStyle::blinkBlock);
    runFor(300);

    corvel::CaretView& caret = *view.caretView();
    PaintCounter counter;
    caret.installEventFilter(&counter);
    const int stretch = 1500;
    runFor(stretch);
    report("visible", counter.paints);

    QWidget cover(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    cover.setAttribute(Qt::WA_ShowWithoutActivating);
    cover.setGeometry(0, 0, 600, 400);
    cover.show();
    const bool covered = waitFor([&] { return corvel::WindowCoverage::shared().isCovered(view.windowHandle()); }, 5000);
    report("covered", covered);
    // A frame already asked for may still come.
    runFor(100);
    counter.paints = 0;
    runFor(stretch);
    report("hidden", counter.paints);
    report("blinking", caret.isBlinking());

    cover.hide();
    const bool uncovered
        = waitFor([&] { return !corvel::WindowCoverage::shared().isCovered(view.windowHandle()); }, 5000);
    report("uncovered", uncovered);
    counter.paints = 0;
    runFor(stretch);
    report("again", counter.paints);
    std::fflush(stdout);
    return 0;
}
