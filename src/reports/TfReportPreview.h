// A plain preview of a prepared report: one page at a time, paging, zoom, export to PDF and XLSX.
// The full preview window with its print and mail commands replaces it later.
#pragma once

#include <functional>
#include <QDialog>

class QLabel;
namespace ovrep
{
class ReportDocument;
struct PreparedObject;
} // namespace ovrep

class TfReportPreview : public QDialog
{
    Q_OBJECT
public:
    explicit TfReportPreview(ovrep::ReportDocument &report, QWidget *parent = nullptr);

    int PageIndex() const { return FPage; }
    void ShowPage(int index);
    void SetZoom(double zoom);
    std::function<void(const ovrep::PreparedObject &)> OnClickObject;
    // Writes the report; the format follows the extension. False and a message on failure.
    bool ExportTo(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Export(bool pdf);

    ovrep::ReportDocument &FReport;
    QLabel *FImage;
    QLabel *FPageLabel;
    int FPage = 0;
    double FZoom = 1.0;
};
