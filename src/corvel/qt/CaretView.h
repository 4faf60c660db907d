#pragma once

#include <optional>

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "corvel/model/CharData.h"
#include "corvel/qt/TextAttributes.h"
#include "corvel/terminal/CursorStyle.h"

namespace corvel {

class TerminalView;

// The terminal view's cursor: a cell-sized child widget drawn as a block,
// underline or bar in the caret colour, with the character under a block
// caret redrawn in the caret text colour, a hollow outline while the view
// lacks focus, and a blink that fades its opacity. Mouse events pass through.
//
// The blink is a timer of its own rather than an animation that follows the
// display's refresh. A fade goes down in equal steps of opacity, and a frame
// is drawn for each step when the curve reaches it: few frames where the
// curve moves slowly, about 35 ms apart where it moves fast. A frame
// repaints the caret's cell alone, and none is drawn while the caret cannot
// be seen (its window hidden, minimized or covered).
class CaretView : public QWidget {
    Q_OBJECT
public:
    // One blink fades out over this long and back in over as long again.
    static constexpr int fadeMilliseconds = 700;
    // A fade shows this many steps of opacity, one frame each. Steps of a
    // twelfth look as smooth as a finer fade: where the curve is fastest
    // they come 35 ms apart.
    static constexpr int opacitySteps = 12;
    // While the caret cannot be seen, whether it can again is looked at
    // this often (without drawing anything).
    static constexpr int unseenCheckMilliseconds = 250;

    // The blink's opacity a given time after it started: an ease-in fade
    // from 1 to 0 over fadeMilliseconds, the same curve back, and again,
    // in steps of 1 / opacitySteps.
    static double blinkOpacity(qint64 milliseconds);
    // The first time after the given one (both counted from the blink's
    // start) at which the opacity changes.
    static qint64 nextOpacityChange(qint64 milliseconds);

    // frame: the cell in the terminal view's coordinates.
    CaretView(const QRectF& frame, CursorStyle style, TerminalView* terminal);

    // The cell the caret covers; the widget spans the whole pixels around it.
    QRectF cellFrame() const { return cellFrame_; }
    void setCellFrame(const QRectF& frame);

    CursorStyle style() const { return style_; }
    void setStyle(CursorStyle style);

    QColor defaultCaretColor() const { return defaultCaretColor_; }
    QColor caretColor() const { return caretColor_; }
    void setCaretColor(const QColor& color);
    std::optional<QColor> defaultCaretTextColor() const { return std::nullopt; }
    std::optional<QColor> caretTextColor() const { return caretTextColor_; }
    void setCaretTextColor(const std::optional<QColor>& color);

    bool tracksFocus() const { return tracksFocus_; }
    void setTracksFocus(bool value);
    bool focused() const { return focused_; }
    void setFocused(bool value);

    // The cell under the caret; its character is drawn inside a block caret.
    void setText(const CharData& cell);
    bool hasText() const { return hasText_; }

    // Starts or stops blinking for the current style, then redraws.
    void updateCursorStyle();
    // With true, blinks without end; with false, stays fully opaque.
    void updateAnimation(bool blink);
    void disableAnimations();
    bool isBlinking() const { return blinking_; }
    double opacity() const { return opacity_; }
    void updateView() { repaintCaret(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Tells the terminal view first, for hosts that show it transformed.
    void repaintCaret();
    // Draws the blink's frame due now and sets the timer for the next one.
    void stepBlink();
    // The caret shows on a screen: it and its window are shown, the window
    // is not minimized and the window system has not said it is covered.
    bool canBeSeen() const;

    QPointer<TerminalView> terminal_;
    QRectF cellFrame_;
    CursorStyle style_;
    QColor defaultCaretColor_;
    QColor caretColor_;
    std::optional<QColor> caretTextColor_;
    bool tracksFocus_ = true;
    bool focused_ = false;
    bool hasText_ = false;
    QString text_;
    FontFace face_ = FontFace::normal;
    double opacity_ = 1;
    bool blinking_ = false;
    QElapsedTimer blinkClock_;
    // When the timer is due: the next change of opacity, from the blink's
    // start.
    qint64 nextChange_ = 0;
    QTimer blinkTimer_;
};

} // namespace corvel
