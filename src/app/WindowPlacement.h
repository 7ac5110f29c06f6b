#pragma once

#include <QObject>
#include <QRect>

class QWidget;

// Puts a top-level window's outer bounds (frame included, as settings.ini keeps them) where they
// belong. A window has no frame until the window manager gives it one, so the inner size is set
// again once the frame is known; otherwise every start would grow the window by its frame.
class TWindowPlacement : public QObject
{
    Q_OBJECT
public:
    // The start-up rules (wider or taller than the screen: screen size at 0), then kept inside the
    // screen's available area, which at a large scale factor may be smaller than the design size.
    static QRect Clamped(QRect outer, QSize screenSize, const QRect &available);
    // The window geometry that gives these outer bounds with this frame.
    static QRect Inner(const QRect &outer, const QMargins &frame);
    // Applies outer now and again once the frame is known (the helper removes itself then).
    static void Apply(QWidget *window, const QRect &outer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TWindowPlacement(QWidget *window, const QRect &outer);
    void Place();

    QWidget *FWindow;
    QRect FOuter;
};
