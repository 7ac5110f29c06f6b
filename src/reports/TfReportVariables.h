// The questions a report asks before it is prepared: its own variables (those outside a category),
// one row each, a date box for date questions.
#pragma once

#include <QDialog>

class QDateEdit;
class QLineEdit;
namespace ovrep
{
class ReportDocument;
}

class TfReportVariables : public QDialog
{
    Q_OBJECT
public:
    explicit TfReportVariables(ovrep::ReportDocument &report, QWidget *parent = nullptr);

    // True when the report asks nothing, or the user answered; the answers are in the report's variables.
    static bool Ask(ovrep::ReportDocument &report, QWidget *parent);
    static bool HasQuestions(const ovrep::ReportDocument &report);

    void accept() override;

private:
    ovrep::ReportDocument &FReport;
    QList<QWidget *> FEditors; // in the order of the report's questions
};
