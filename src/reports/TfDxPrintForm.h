// Printing a form's grid (as shown) or scheduler: a print preview inside a tab of its own, from
// which the user prints or writes a PDF.
#pragma once

#include "shell/uAdvancedForm.h"

#include <functional>
#include <memory>

class QPrinter;
class QPrintPreviewWidget;
class QTextDocument;

class TfDxPrintForm : public TAdvancedForm
{
    Q_OBJECT
public:
    static constexpr double MarginMm = 10; // every side of the page

    explicit TfDxPrintForm(QWidget *parent = nullptr);
    ~TfDxPrintForm() override;

    // Prepares and shows the preview of a grid or scheduler; any other component shows nothing.
    void ConsumeGridProperties(QObject *AComponent, const QString &ATitle, const QString &AFilter);
    QString PreviewCaption() const { return FPreviewCaption; }
    QPrintPreviewWidget *Preview() const { return FPreview; }
    // The same pages as a PDF file; false when there is nothing to print or the file cannot be written.
    bool ExportPdf(const QString &path);
    void Print();

private:
    void paintScheduler(QWidget *scheduler, const QString &title, QPrinter &printer);
    void exportWithDialog();

    std::unique_ptr<QPrinter> FPrinter;
    QPrintPreviewWidget *FPreview = nullptr;
    std::unique_ptr<QTextDocument> FDocument;
    std::function<void(QPrinter &)> FPaint;
    QString FPreviewCaption;
};
