/*
 * Places a top-level window by its outer bounds. Apply sizes and moves the window at once using
 * whatever frame is known. If the window is hidden or still frameless, a helper stays as an event
 * filter. On the first move, resize or show after a frame appears, it corrects the inner size once
 * and deletes itself. If no frame ever shows up, a timer deletes the helper after three seconds.
 */
#include "WindowPlacement.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace
{
// A window manager that draws no frame never reports one; stop waiting after this.
constexpr int kFrameWaitMs = 3000;

QMargins frameOf(const QWidget *window)
{
    // Each margin is the distance between frame and client edges; all four are zero while no frame
    // has been given.
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}
} // namespace

QRect TWindowPlacement::Clamped(QRect outer, QSize screenSize, const QRect &available)
{
    // For example, a 1200-wide rectangle on a 1024-wide screen becomes 1024 wide at x 0. Height is
    // handled the same way.
    if (outer.width() > screenSize.width()) {
        outer.setWidth(screenSize.width());
        outer.moveLeft(0);
    }
    if (outer.height() > screenSize.height()) {
        outer.setHeight(screenSize.height());
        outer.moveTop(0);
    }
    if (!available.isValid())
        return outer;
    outer.setWidth(qMin(outer.width(), available.width()));
    outer.setHeight(qMin(outer.height(), available.height()));
    // The left edge is kept between available.left and the last position where the right edge
    // still fits. With available x 0..1023 and width 800, left may be 0..224.
    outer.moveLeft(qBound(available.left(), outer.left(), available.right() - outer.width() + 1));
    outer.moveTop(qBound(available.top(), outer.top(), available.bottom() - outer.height() + 1));
    return outer;
}

QRect TWindowPlacement::Inner(const QRect &outer, const QMargins &frame)
{
    return outer.marginsRemoved(frame);
}

void TWindowPlacement::Apply(QWidget *window, const QRect &outer)
{
    // The helper is a child of the window, so it is also destroyed with the window if neither the
    // filter nor the timer removed it first.
    auto *placement = new TWindowPlacement(window, outer);
    placement->Place();
    if (!frameOf(window).isNull() && window->isVisible()) {
        delete placement; // the frame is known already: placed for good
        return;
    }
    window->installEventFilter(placement);
    QTimer::singleShot(kFrameWaitMs, placement, &QObject::deleteLater);
}

TWindowPlacement::TWindowPlacement(QWidget *window, const QRect &outer)
    : QObject(window), FWindow(window), FOuter(outer)
{
}

void TWindowPlacement::Place()
{
    const QRect inner = Inner(FOuter, frameOf(FWindow));
    FWindow->move(FOuter.topLeft()); // a top-level window's position is its frame's
    FWindow->resize(inner.size());
}

bool TWindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == FWindow && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) &&
        FWindow->isVisible() && !frameOf(FWindow).isNull()) {
        FWindow->removeEventFilter(this);
        // Maximised meanwhile: the restored bounds were set before and stay for un-maximising.
        if (!FWindow->isMaximized())
            QTimer::singleShot(0, FWindow, [w = FWindow, outer = FOuter] {
                w->move(outer.topLeft());
                w->resize(Inner(outer, frameOf(w)).size());
            });
        // Only one correction is made; later moves and resizes by the user are left alone.
        deleteLater();
    }
    return QObject::eventFilter(watched, event);
}
