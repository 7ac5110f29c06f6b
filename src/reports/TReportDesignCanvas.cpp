// Painting and mouse and key handling of the designer's page.
#include "TReportDesignCanvas.h"

#include "reports/engine/ReportFonts.h"

#include "reports/engine/ReportFileNames.h"
#include "text/TextLoading.h"

#include <QKeyEvent>
#include <QPainter>

namespace
{
// Side in pixels of the filled resize square drawn at a selected object's bottom-right corner;
// mousePressEvent tests a square two pixels larger, so the handle is easier to catch.
constexpr int kHandle = 6;

double snap(double mm)
{
    // Rounds to the nearest half millimetre: 12.3 gives qRound(24.6) = 25, so 12.5; 12.2 gives
    // qRound(24.4) = 24, so 12.0.
    return qRound(mm * 2) / 2.0; // half-millimetre grid
}
} // namespace

TReportDesignCanvas::TReportDesignCanvas(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, mouseMoveEvent arrives only while a button is held, so every move it sees
    // is a drag.
    setMouseTracking(false);
}

void TReportDesignCanvas::SetPage(ovrep::ReportPage *page)
{
    FPage = page;
    // Keeps the selection only where its indices still fit the new page: a band past the end
    // clears both indices, an object past its band's end clears only the object and leaves the
    // band selected; selectionChanged is not emitted here.
    if (!FPage || FBand >= FPage->bands.size())
        FBand = FObject = -1;
    else if (FBand >= 0 && FObject >= FPage->bands.at(FBand).objects.size())
        FObject = -1;
    UpdateSize();
    update();
}

void TReportDesignCanvas::UpdateSize()
{
    if (!FPage)
        return;
    // An empty page keeps room for the hint on how to begin.
    const int height = FPage->bands.isEmpty() ? kEmptyPageHeight : BandTop(int(FPage->bands.size()));
    // Page width in mm times four pixels plus two for the border pixels, e.g. a 210 mm page gives
    // 842 px; BandTop of the band count is the bottom of the last band.
    setMinimumSize(int(FPage->width() * kScale) + 2, height + 2);
}

int TReportDesignCanvas::BandTop(int band) const
{
    int y = 0;
    // Sums caption strip plus band body for every band above `band`; with bands of 20 mm and 30
    // mm, BandTop(1) = 16 + 80 = 96 and BandTop(2) = 96 + 16 + 120 = 232.
    for (int i = 0; i < band && FPage && i < FPage->bands.size(); ++i)
        y += kCaption + int(FPage->bands.at(i).height * kScale);
    return y;
}

QRect TReportDesignCanvas::ObjectRect(int band, int object) const
{
    // Needs a page and valid indices; the object's rect is in mm from the band body's top and the
    // page's left margin, and sizes below 2 px are raised so thin objects stay visible and
    // clickable.
    const QRectF r = FPage->bands.at(band).objects.at(object).rect;
    const int left = int(FPage->leftMargin * kScale);
    return QRect(left + int(r.x() * kScale), BandTop(band) + kCaption + int(r.y() * kScale),
                 qMax(2, int(r.width() * kScale)), qMax(2, int(r.height() * kScale)));
}

void TReportDesignCanvas::Select(int band, int object)
{
    FBand = band;
    // Indices are not checked here, and selectionChanged is emitted even when the selection stays
    // the same.
    FObject = object;
    update();
    emit selectionChanged();
}

ovrep::ReportObject *TReportDesignCanvas::SelectedItem() const
{
    if (!FPage || FBand < 0 || FObject < 0)
        return nullptr;
    // The pointer points into the band's object list, so it goes stale when that list changes and
    // callers fetch it again after such a change.
    return &FPage->bands[FBand].objects[FObject];
}

std::pair<int, int> TReportDesignCanvas::HitTest(const QPoint &pos) const
{
    if (!FPage)
        return {-1, -1};
    for (int b = 0; b < FPage->bands.size(); ++b) {
        // Objects are scanned last to first, so the one painted on top wins, with two pixels of
        // slack; they are tested before the band's own range, so an object sticking out below its
        // band is still found.
        for (int o = int(FPage->bands.at(b).objects.size()) - 1; o >= 0; --o)
            if (ObjectRect(b, o).adjusted(-2, -2, 2, 2).contains(pos))
                return {b, o};
        // The range covers the caption strip and the body, so a click on either selects the band
        // itself.
        if (pos.y() >= BandTop(b) && pos.y() < BandTop(b + 1))
            return {b, -1};
    }
    // Below the last band nothing is hit, and a press there clears the selection.
    return {-1, -1};
}

void TReportDesignCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!FPage)
        return;
    const int width = int(FPage->width() * kScale);
    if (FPage->bands.isEmpty()) {
        const QRect page(0, 0, width, kEmptyPageHeight);
        p.fillRect(page, Qt::white);
        p.setPen(Qt::darkGray);
        // wrapped within what the scroll area shows: the page is wider than most windows
        const QRect shown = page.intersected(visibleRegion().boundingRect()).adjusted(12, 0, -12, 0);
        p.drawText(shown, Qt::AlignCenter | Qt::TextWordWrap, TextByKey(QStringLiteral("repdemptypage")));
        return;
    }
    for (int b = 0; b < FPage->bands.size(); ++b) {
        const ovrep::ReportBand &band = FPage->bands.at(b);
        const int top = BandTop(b);
        const QRect caption(0, top, width, kCaption);
        // The caption is highlighted only when the band itself, not one of its objects, is
        // selected.
        p.fillRect(caption, b == FBand && FObject < 0 ? QColor(0xb0, 0xc8, 0xe8) : QColor(0xdd, 0xdd, 0xdd));
        p.setPen(Qt::black);
        p.drawText(caption.adjusted(4, 0, 0, 0), Qt::AlignVCenter,
                   band.name + QStringLiteral(": ") +
                       TextByKey(QStringLiteral("repband") + ovrep::bandKindName(band.kind)));
        p.fillRect(QRect(0, top + kCaption, width, int(band.height * kScale)), Qt::white);
        for (int o = 0; o < band.objects.size(); ++o) {
            const ovrep::ReportObject &obj = band.objects.at(o);
            const QRect r = ObjectRect(b, o);
            // The dotted grey pen frames every non-line object; a line object instead runs from
            // its rect's top-left to bottom-right in its own colour.
            p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
            if (obj.kind == ovrep::ObjectKind::Line) {
                p.setPen(QPen(obj.color, 1));
                p.drawLine(r.topLeft(), r.bottomRight());
            } else {
                if (obj.fill.isValid())
                    p.fillRect(r, obj.fill);
                p.drawRect(r);
                QFont font = ovrep::ReportFonts::font(obj);
                // Points to pixels: 1 pt is 0.3528 mm and each mm is 4 px, so a 10 pt font gives
                // 14 px; never below 6 px.
                font.setPixelSize(qMax(6, int(obj.fontSize * 0.3528 * kScale)));
                p.setFont(font);
                p.setPen(obj.color);
                p.drawText(r.adjusted(2, 1, -2, -1), int(obj.align) | Qt::TextWordWrap, obj.text);
            }
            if (b == FBand && o == FObject) {
                p.setPen(QPen(Qt::blue, 1));
                p.drawRect(r);
                p.fillRect(QRect(r.bottomRight() - QPoint(kHandle - 1, kHandle - 1), QSize(kHandle, kHandle)),
                           Qt::blue);
            }
        }
    }
}

void TReportDesignCanvas::mousePressEvent(QMouseEvent *event)
{
    setFocus();
    // Every press changes the selection, so a click on empty space deselects.
    const auto [band, object] = HitTest(event->pos());
    Select(band, object);
    FDrag = Drag::None;
    // Only a selected object starts a drag; BeforeChange runs at the press even if the mouse never
    // moves, and mouseReleaseEvent then always pairs it with AfterChange.
    if (ovrep::ReportObject *o = SelectedItem()) {
        const QRect r = ObjectRect(band, object);
        const QRect handle(r.bottomRight() - QPoint(kHandle, kHandle), QSize(kHandle + 2, kHandle + 2));
        FDrag = handle.contains(event->pos()) ? Drag::Resize : Drag::Move;
        FDragStart = event->pos();
        FStartRect = o->rect;
        if (BeforeChange)
            BeforeChange();
    }
}

void TReportDesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    ovrep::ReportObject *o = SelectedItem();
    if (!o || FDrag == Drag::None)
        return;
    // The offset in mm since the press is applied to the rect saved at the press, so snapping does
    // not pile up over many moves; 10 px right is 2.5 mm.
    const QPointF delta = QPointF(event->pos() - FDragStart) / kScale;
    if (FDrag == Drag::Move)
        o->rect.moveTopLeft(QPointF(snap(qMax(0.0, FStartRect.x() + delta.x())),
                                    snap(qMax(0.0, FStartRect.y() + delta.y()))));
    else
        o->rect.setSize(QSizeF(snap(qMax(1.0, FStartRect.width() + delta.x())),
                               snap(qMax(0.0, FStartRect.height() + delta.y()))));
    update();
}

void TReportDesignCanvas::mouseReleaseEvent(QMouseEvent *)
{
    // AfterChange only follows a press that began a drag, matching the BeforeChange call there.
    if (FDrag != Drag::None && AfterChange)
        AfterChange();
    FDrag = Drag::None;
}

void TReportDesignCanvas::keyPressEvent(QKeyEvent *event)
{
    QPointF step;
    switch (event->key()) {
    case Qt::Key_Left:
        step = {-1, 0};
        break;
    case Qt::Key_Right:
        step = {1, 0};
        break;
    case Qt::Key_Up:
        step = {0, -1};
        break;
    case Qt::Key_Down:
        step = {0, 1};
        break;
    default:
        // Keys other than the arrows go to the base handler and reach the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    if (!SelectedItem())
        return;
    if (BeforeChange)
        BeforeChange();
    ovrep::ReportObject *o = SelectedItem(); // after the snapshot, which may move the page
    // Keys move or resize by whole millimetres without snapping: an object at x = 12.3 moves to
    // 13.3.
    if (event->modifiers() & Qt::ShiftModifier)
        o->rect.setSize(
            QSizeF(qMax(1.0, o->rect.width() + step.x()), qMax(0.0, o->rect.height() + step.y())));
    else
        o->rect.moveTopLeft(QPointF(qMax(0.0, o->rect.x() + step.x()), qMax(0.0, o->rect.y() + step.y())));
    update();
    if (AfterChange)
        AfterChange();
}
