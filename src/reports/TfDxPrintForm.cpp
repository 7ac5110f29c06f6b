// The grid and scheduler print form.
#include "TfDxPrintForm.h"

#include "grid/ovDbGrid.h"
#include "text/TextLoading.h"
#include "TGridPrintout.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrintPreviewWidget>
#include <QStyle>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

TfDxPrintForm::TfDxPrintForm(QWidget *parent)
    : TAdvancedForm(parent), FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("TfDxPrintForm"));
    setWindowTitle(QStringLiteral("::"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(bar);
    FPreview = new QPrintPreviewWidget(FPrinter.get(), this);
    FPreview->setObjectName(QStringLiteral("Preview"));
    layout->addWidget(FPreview, 1);
    // Each preview refresh asks FPaint to draw; until ConsumeGridProperties recognises a component
    // FPaint is empty and the preview stays blank.
    connect(FPreview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        if (FPaint)
            FPaint(*printer);
    });
    // Each toolbar action takes its text from TextByKey and uses the same key as its object name.
    const auto add = [this, bar](const char *key, QStyle::StandardPixmap icon, auto slot) {
        QAction *a = bar->addAction(style()->standardIcon(icon), TextByKey(QLatin1String(key)));
        a->setObjectName(QLatin1String(key));
        connect(a, &QAction::triggered, this, slot);
    };
    add("repprint", QStyle::SP_FileIcon, [this] { Print(); });
    add("repexportpdfhint", QStyle::SP_DialogSaveButton, [this] { exportWithDialog(); });
    bar->addSeparator();
    add("repzoomin", QStyle::SP_ArrowUp, [this] { FPreview->zoomIn(); });
    add("repzoomout", QStyle::SP_ArrowDown, [this] { FPreview->zoomOut(); });
    add("repzoompagewidth", QStyle::SP_ArrowRight, [this] { FPreview->fitToWidth(); });
    bar->addSeparator();
    add("dxportrait", QStyle::SP_FileDialogDetailedView, [this] { FPreview->setPortraitOrientation(); });
    add("dxlandscape", QStyle::SP_FileDialogListView, [this] { FPreview->setLandscapeOrientation(); });
}

// Defaulted here, where the types held by unique_ptr are complete.
TfDxPrintForm::~TfDxPrintForm() = default;

void TfDxPrintForm::ConsumeGridProperties(QObject *AComponent, const QString &ATitle, const QString &AFilter)
{
    QString title = ATitle;
    // Dots are removed from the title: "Guests." becomes "Guests".
    title.remove(u'.');
    FPrinter->setPageMargins(QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter);
    FPrinter->setDocName(title);
    // A grid is turned into a document once, now, so later changes to the grid do not reach the
    // printout; a scheduler is rendered afresh on every paint, and one destroyed meanwhile leaves
    // the page empty.
    if (auto *grid = qobject_cast<TovDBGrid *>(AComponent)) {
        FDocument = TGridPrintout::Document(*grid, title);
        FPaint = [this](QPrinter &printer) { TGridPrintout::Print(*FDocument, printer, MarginMm); };
    } else if (AComponent && AComponent->inherits("TSchedulerView")) {
        // The scheduler lives beside this layer: it is known by its class name and drawn as shown.
        QPointer<QWidget> scheduler(qobject_cast<QWidget *>(AComponent));
        FPaint = [this, scheduler, title](QPrinter &printer) {
            if (scheduler)
                paintScheduler(scheduler, title, printer);
        };
    } else {
        // Any other component leaves FPaint and the caption unchanged.
        return;
    }
    FPreviewCaption = title + u' ' + AFilter;
    FPreview->updatePreview();
    FPreview->fitToWidth();
}

void TfDxPrintForm::paintScheduler(QWidget *scheduler, const QString &title, QPrinter &printer)
{
    QPainter painter(&printer);
    // The printable area in the printer's device pixels, which the scale below must fit.
    const QRectF room = printer.pageLayout().paintRectPixels(printer.resolution());
    double top = 0;
    if (!title.isEmpty()) {
        QFont font = scheduler->font();
        font.setBold(true);
        painter.setFont(font);
        const QRectF used =
            painter.boundingRect(QRectF(0, 0, room.width(), room.height()), Qt::AlignLeft, title);
        painter.drawText(used, title);
        // The picture starts one and a half title heights below the top.
        top = used.height() * 1.5;
    }
    // Drawn as the screen shows it, at twice the screen's resolution: thin grid lines drawn straight
    // on a printer's device pixels would vanish.
    const QSize size = scheduler->size();
    QImage picture(size * 2, QImage::Format_RGB32);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::white);
    scheduler->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    // One scale for both axes fits the whole widget: room 4800 by 6600 px, widget 1200 by 800 and
    // no title give min(4, 8.25) = 4, so 4800 by 3200.
    const double fit = qMin(room.width() / size.width(), (room.height() - top) / size.height());
    painter.drawImage(QRectF(0, top, size.width() * fit, size.height() * fit), picture);
}

bool TfDxPrintForm::ExportPdf(const QString &path)
{
    if (!FPaint)
        return false;
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(path);
    // A separate PDF printer copies the page layout of the form's printer, so the file matches
    // what the preview shows.
    pdf.setPageLayout(FPrinter->pageLayout());
    pdf.setCreator(QStringLiteral("Orvanta"));
    FPaint(pdf);
    // Success means the file exists and is not empty.
    return QFileInfo(path).size() > 0;
}

void TfDxPrintForm::Print()
{
    if (!FPaint)
        return;
    QPrintDialog dialog(FPrinter.get(), this);
    // The dialog edits the form's own printer settings, and printing happens only if it is
    // accepted.
    if (dialog.exec() == QDialog::Accepted)
        FPaint(*FPrinter);
}

void TfDxPrintForm::exportWithDialog()
{
    QString path = QFileDialog::getSaveFileName(this, windowTitle(), QString(),
                                                TextByKey(QStringLiteral("repfilterpdf")));
    if (path.isEmpty())
        return;
    // The check ignores case, so "a.PDF" is kept as it is.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    ExportPdf(path);
}
