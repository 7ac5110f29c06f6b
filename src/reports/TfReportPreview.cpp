// The plain report preview.
#include "TfReportPreview.h"

#include "ovCommonDialogs.h"
#include "OvError.h"
#include "PageRenderer.h"
#include "ReportDocument.h"
#include "TextLoading.h"

#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

TfReportPreview::TfReportPreview(ovrep::ReportDocument &report, QWidget *parent)
    : QDialog(parent), FReport(report)
{
    setObjectName(QStringLiteral("TfReportPreview"));
    setWindowTitle(TextByKey(QStringLiteral("::TfReportPreview")) + QStringLiteral(": ") +
                   report.definition().name);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    const auto add = [this, bar](const char *key, auto slot) {
        QAction *a = bar->addAction(TextByKey(QLatin1String(key)));
        a->setObjectName(QLatin1String(key));
        connect(a, &QAction::triggered, this, slot);
    };
    add("repfirstpage", [this] { ShowPage(0); });
    add("repprevpage", [this] { ShowPage(FPage - 1); });
    add("repnextpage", [this] { ShowPage(FPage + 1); });
    add("replastpage", [this] { ShowPage(int(FReport.prepared().pages.size()) - 1); });
    add("repzoomin", [this] { SetZoom(FZoom * 1.25); });
    add("repzoomout", [this] { SetZoom(FZoom / 1.25); });
    add("repexportpdf", [this] { Export(true); });
    add("repexportxlsx", [this] { Export(false); });
    FPageLabel = new QLabel(this);
    bar->addWidget(FPageLabel);
    layout->addWidget(bar);
    auto *scroll = new QScrollArea(this);
    FImage = new QLabel;
    FImage->installEventFilter(this);
    scroll->setWidget(FImage);
    scroll->setAlignment(Qt::AlignHCenter);
    layout->addWidget(scroll);
    resize(900, 1000);
    ShowPage(0);
}

void TfReportPreview::ShowPage(int index)
{
    const auto &pages = FReport.prepared().pages;
    if (pages.isEmpty())
        return;
    FPage = qBound(0, index, int(pages.size()) - 1);
    FImage->setPixmap(QPixmap::fromImage(ovrep::PageRenderer::image(pages.at(FPage), FZoom)));
    FImage->adjustSize();
    FPageLabel->setText(TextByKey(QStringLiteral("reppageof")).arg(FPage + 1).arg(pages.size()));
}

void TfReportPreview::SetZoom(double zoom)
{
    FZoom = qBound(0.25, zoom, 4.0);
    ShowPage(FPage);
}

bool TfReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FImage && event->type() == QEvent::MouseButtonPress && OnClickObject &&
        !FReport.prepared().pages.isEmpty()) {
        const QPointF px = static_cast<QMouseEvent *>(event)->position();
        const double dotsPerMm = 96 * FZoom / 25.4;
        if (const auto *o = ovrep::PageRenderer::objectAt(FReport.prepared().pages.at(FPage), px / dotsPerMm))
            OnClickObject(*o);
    }
    return QDialog::eventFilter(watched, event);
}

bool TfReportPreview::ExportTo(const QString &path)
{
    try {
        if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
            FReport.exportXlsx(path);
        else
            FReport.exportPdf(path);
        return true;
    } catch (const ovnet::OvError &e) {
        ShowMessage(e.message());
        return false;
    }
}

void TfReportPreview::Export(bool pdf)
{
    const QString filter = TextByKey(pdf ? QStringLiteral("repfilterpdf") : QStringLiteral("repfilterxlsx"));
    const QString path = QFileDialog::getSaveFileName(this, windowTitle(), QString(), filter);
    if (!path.isEmpty())
        ExportTo(path);
}
