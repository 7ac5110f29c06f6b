// The preview's pages: preparation shown page by page, paging, zoom, outline and thumbnails.
#include "TfReportPreview.h"

#include "reports/engine/PageRenderer.h"
#include "reports/engine/ReportDocument.h"
#include "text/TextLoading.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

namespace
{
// Millimetres to screen pixels at zoom 1. For example, 96 / 25.4 is about 3.78, so a 210 mm wide
// page is about 794 pixels wide. The highlight frame and the mouse hit tests both scale object
// rects by this value.
constexpr double kDotsPerMm = 96 / 25.4; // zoom 1 is 96 dpi on the screen
// pageReady lets events through on the first page and after that at most once in each 100 ms span.
constexpr int kRepaintMs = 100;          // how often a long preparation lets the window repaint
} // namespace

// While preparation runs, or when the finished document has no pages, pages come from FSoFar, the
// copies gathered by pageReady. Otherwise they come from the prepared document. Any index outside
// the chosen list gives nullptr, so callers test the pointer instead of the count.
const ovrep::PreparedPage *TfReportPreview::page(int index) const
{
    const auto &pages =
        FPreparing || frxReport1.prepared().pages.isEmpty() ? FSoFar : frxReport1.prepared().pages;
    return index >= 0 && index < pages.size() ? &pages.at(index) : nullptr;
}

// Makes the same choice of list as page(), so the count always matches the pages that page() can
// return.
int TfReportPreview::PageCount() const
{
    const int prepared = int(frxReport1.prepared().pages.size());
    return FPreparing || prepared == 0 ? int(FSoFar.size()) : prepared;
}

// Runs the caller's preparation with a hook that receives each page as it is laid out. FPreparing,
// FCancelled and DoNotClose are set for the run. The buttons are disabled until the run ends.
bool TfReportPreview::Prepare(const std::function<bool()> &prepare)
{
    FSoFar.clear();
    FPreparing = true;
    FCancelled = false;
    DoNotClose = true;
    updateControls();
    // pageReady processes events, so the window may be destroyed inside prepare(). The QPointer
    // detects this, and no member is touched afterwards.
    QPointer<TfReportPreview> self(this);
    // The hook returns false once FCancelled has been set.
    frxReport1.OnPageReady = [this](const ovrep::PreparedPage &p, int index) { return pageReady(p, index); };
    const bool ok = prepare();
    if (!self)
        return false;
    frxReport1.OnPageReady = nullptr;
    FPreparing = false;
    DoNotClose = false;
    // On failure FSoFar is kept. While the prepared document has no pages, page() falls back to
    // it, so the pages made before the failure stay visible.
    if (ok)
        FSoFar.clear(); // the prepared pages carry the page counts the first pass left empty
    updateControls();
    // Clamps the kept page to the new count. With no pages the index is -1, and ShowPage clears
    // the image.
    ShowPage(qMin(FPage, PageCount() - 1));
    // The side panel is refilled only when visible, with whichever of outline or thumbnails is its
    // current widget.
    if (FSidePanel->isVisible())
        FSidePanel->currentWidget() == FOutline ? fillOutline() : fillThumbnails();
    return ok;
}

// Stores a copy of each page. Events are processed for page 0, which is also shown at once, and
// later at most every kRepaintMs. Between those times only FSoFar grows.
bool TfReportPreview::pageReady(const ovrep::PreparedPage &p, int index)
{
    FSoFar.append(p);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (index == 0 || now - FLastEvents >= kRepaintMs) {
        if (index == 0)
            ShowPage(0);
        updatePageInfo();
        FLastEvents = now;
        // Lets the first page paint and keeps Esc, paging and scrolling alive while the rest is laid out.
        QApplication::processEvents();
    }
    return !FCancelled;
}

// Any index is clamped to the pages that exist, so -1 shows the first page and a large index shows
// the last.
void TfReportPreview::ShowPage(int index)
{
    const int count = PageCount();
    if (count == 0) {
        FImage->clear();
        updatePageInfo();
        return;
    }
    FPage = qBound(0, index, count - 1);
    // Drawn for the screen's own pixels, so that a scaled screen shows sharp text.
    const double ratio = devicePixelRatioF();
    // Rendered at zoom times the device ratio. For example, zoom 1.5 on a 2x screen renders at 3,
    // and the ratio set below shows the result at the size of zoom 1.5.
    QImage image = ovrep::PageRenderer::image(*page(FPage), FZoom * ratio);
    // The found object is framed only when it lies on the shown page and its index is inside that
    // page's objects.
    if (FFoundPage == FPage && FFoundObject >= 0 && FFoundObject < page(FPage)->objects.size()) {
        QPainter painter(&image);
        const QRectF r = page(FPage)->objects.at(FFoundObject).rect;
        // Example: an object at x = 10 mm, at zoom 1 and ratio 1, is framed from x = 37.8 px.
        const double scale = kDotsPerMm * FZoom * ratio;
        // The pen width is scaled by the ratio, so the frame stays 2 logical pixels wide.
        painter.setPen(QPen(Qt::red, 2 * ratio));
        painter.drawRect(QRectF(r.topLeft() * scale, r.size() * scale));
    }
    image.setDevicePixelRatio(ratio);
    FImage->setPixmap(QPixmap::fromImage(image));
    // Resizes the label to the new pixmap, which updates the scroll area's range.
    FImage->adjustSize();
    updatePageInfo();
}

// With no pages the current number shown is 0. During preparation the first status panel shows the
// first-pass text and the number of pages so far. After preparation it shows "page n of count".
void TfReportPreview::updatePageInfo()
{
    const int count = PageCount();
    const int n = count ? FPage + 1 : 0;
    if (FPreparing)
        Panels[0]->setText(TextByKey(QStringLiteral("repfirstpass")) + u' ' + QString::number(count));
    else
        Panels[0]->setText(TextByKey(QStringLiteral("reppageof")).arg(n).arg(count));
    PageE->setText(QString::number(n));
}

// An explicit zoom ends any fit mode. The value is clamped to MinZoom..MaxZoom.
void TfReportPreview::SetZoom(double zoom)
{
    FZoomMode = zmDefault;
    FZoom = qBound(MinZoom, zoom, MaxZoom);
    ShowPage(FPage);
    showZoomText();
}

void TfReportPreview::SetZoomMode(TZoomMode mode)
{
    FZoomMode = mode;
    applyZoomMode();
    showZoomText();
}

// The fit modes take the current page's size in mm and the viewport less a 24 px margin. Example:
// a viewport 818 px wide and a page 210 mm wide give (818 - 24) / (210 × 3.78), about 1.0. The
// whole-page mode uses the smaller of the width and height fits. The page is redrawn only when the
// zoom actually changes.
void TfReportPreview::applyZoomMode()
{
    const ovrep::PreparedPage *p = page(FPage);
    if (FZoomMode == zmDefault || !p || p->size.isEmpty())
        return;
    const QSize room = FPreview->viewport()->size() - QSize(24, 24);
    const double byWidth = room.width() / (p->size.width() * kDotsPerMm);
    const double byHeight = room.height() / (p->size.height() * kDotsPerMm);
    const double zoom =
        qBound(MinZoom, FZoomMode == zmPageWidth ? byWidth : qMin(byWidth, byHeight), MaxZoom);
    if (!qFuzzyCompare(zoom, FZoom)) {
        FZoom = zoom;
        ShowPage(FPage);
    }
}

// Items 6 and 7 set the fit modes, but only while the box still shows the item's own text. Any
// edited text is parsed as a percentage instead.
void TfReportPreview::ZoomCBChosen()
{
    FPreview->setFocus();
    const int index = ZoomCB->currentIndex();
    const QString typed = ZoomCB->currentText();
    if (index == 6 && typed == ZoomCB->itemText(6))
        SetZoomMode(zmPageWidth);
    else if (index == 7 && typed == ZoomCB->itemText(7))
        SetZoomMode(zmWholePage);
    else {
        QString t = typed;
        // "150 %" and "150%" both become "150". The locale's number form is tried first, then the
        // C form, so "12,5" in a comma locale gives 12.5 and a zoom of 0.125.
        const int percent = t.indexOf(u'%');
        if (percent >= 0)
            t[percent] = u' ';
        t.remove(u' ');
        bool ok = false;
        const double p = QLocale().toDouble(t, &ok);
        const double value = ok ? p : t.toDouble(&ok);
        if (!t.isEmpty() && ok)
            SetZoom(value / 100); // clamped: 0, negative or huge values take the nearest end
    }
    // The box shows the zoom in effect once the change has been applied.
    QTimer::singleShot(0, this, &TfReportPreview::showZoomText);
}

// The text is left alone while the drop-down list is open. Example: a zoom of 0.333 shows as
// "33%".
void TfReportPreview::showZoomText()
{
    if (!ZoomCB->view()->isVisible())
        ZoomCB->setEditText(QString::number(qRound(FZoom * 100)) + u'%');
}

// A typed number is clamped by ShowPage, so "0" shows page 1 and "999" shows the last page. Text
// that is not a number shows a message, and the box is reset to the current page.
void TfReportPreview::goToTypedPage()
{
    bool ok = false;
    const int n = PageE->text().trimmed().toInt(&ok);
    if (!ok) {
        SetMessageText(TextByKey(QStringLiteral("repbadpage")).arg(PageE->text()), false);
        updatePageInfo();
        return;
    }
    ShowPage(n - 1);
}

void TfReportPreview::fillOutline()
{
    FOutline->clear();
    // One item per page, labelled with the page word and its 1-based number.
    for (int i = 0; i < PageCount(); ++i)
        FOutline->addItem(TextByKey(QStringLiteral("repdpage")) + u' ' + QString::number(i + 1));
}

// The items are numbered first. Their icons are then drawn at zoom 0.2 in batches of 10, one batch
// per event-loop turn. The shared counter and the closure's pointer to itself let each scheduled
// copy schedule the next batch.
void TfReportPreview::fillThumbnails()
{
    FThumbnails->clear();
    const int count = PageCount();
    for (int i = 0; i < count; ++i)
        FThumbnails->addItem(QString::number(i + 1));
    // Pictures are drawn in small batches so that a long report does not freeze the window.
    auto next = std::make_shared<int>(0);
    auto draw = std::make_shared<std::function<void()>>();
    *draw = [this, next, draw, count] {
        // Stops when the list is hidden or its item count has changed since this fill began.
        if (!FThumbnails->isVisible() || FThumbnails->count() != count)
            return;
        // Example: 25 pages are drawn as 0–9, 10–19 and then 20–24.
        for (int end = qMin(count, *next + 10); *next < end; ++*next) {
            const QImage image = ovrep::PageRenderer::image(*page(*next), 0.2);
            FThumbnails->item(*next)->setIcon(QPixmap::fromImage(image));
        }
        if (*next < count)
            QTimer::singleShot(0, this, *draw);
    };
    QTimer::singleShot(0, this, *draw);
}

bool TfReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Mouse positions are in logical pixels, so dividing by dots-per-mm times zoom gives mm with
    // no device ratio. At zoom 1, x = 378 is 100 mm.
    if (watched == FImage && event->type() == QEvent::MouseButtonPress && OnClickObject && page(FPage)) {
        const QPointF px = static_cast<QMouseEvent *>(event)->position();
        if (const auto *o = ovrep::PageRenderer::objectAt(*page(FPage), px / (kDotsPerMm * FZoom)))
            OnClickObject(*o);
    }
    if (watched == FImage && event->type() == QEvent::MouseMove && page(FPage)) {
        // A tagged object answers a click: the hand says so.
        const QPointF px = static_cast<QMouseEvent *>(event)->position();
        const auto *o = ovrep::PageRenderer::objectAt(*page(FPage), px / (kDotsPerMm * FZoom));
        const bool tagged = o && o->source && !o->source->tag.isEmpty();
        // The cursor is set only when the tagged state differs from the current shape.
        if (tagged != (FImage->cursor().shape() == Qt::PointingHandCursor))
            tagged ? FImage->setCursor(Qt::PointingHandCursor) : FImage->unsetCursor();
    }
    // A double-click on any watched object leaves full screen, and the click is consumed.
    if (event->type() == QEvent::MouseButtonDblClick && FFullScreen) {
        SetFullScreen(false);
        return true;
    }
    if (watched == FPreview->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // Each Ctrl+wheel event steps the zoom by 0.25 whatever the delta size, and SetZoom
            // clamps the result.
            SetZoom(FZoom + (wheel->angleDelta().y() > 0 ? 0.25 : -0.25));
            return true;
        }
        // Past the end of a page the wheel turns to the next one.
        QScrollBar *bar = FPreview->verticalScrollBar();
        const bool down = wheel->angleDelta().y() < 0;
        // Turning the wheel down at the bottom moves to the next page at its top. Turning it up at
        // the top moves to the previous page at its bottom. The event is consumed so the scroll
        // area does not scroll as well.
        if (down && bar->value() == bar->maximum() && FPage + 1 < PageCount()) {
            ShowPage(FPage + 1);
            bar->setValue(0);
            return true;
        }
        if (!down && bar->value() == 0 && FPage > 0) {
            ShowPage(FPage - 1);
            bar->setValue(bar->maximum());
            return true;
        }
    }
    return TAdvancedTunableForm::eventFilter(watched, event);
}

void TfReportPreview::updateControls()
{
    // Output, search and page-setting buttons need a finished preparation with pages. The designer
    // button also needs OnDesign to be set.
    const bool ready = !FPreparing && !frxReport1.prepared().pages.isEmpty();
    for (const char *name : {"PrintB", "OpenB", "SaveB", "ExportB", "PdfB", "xlsb", "EmailB", "FindB",
                             "PageSettingsB", "MailPDF"})
        Button(QLatin1String(name))->setEnabled(ready);
    Button(QStringLiteral("DesignerB"))->setEnabled(!FPreparing && OnDesign);
}
