// The invisible holder of the report manager: the designer's defaults for new reports and the report
// data components' registrar.
#pragma once

#include <QWidget>

class TfrxOVComponents;

class TfrmovReport : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmovReport(QWidget *parent = nullptr);

    // Defaults of a new report in the designer.
    QString DefaultFontName = QStringLiteral("Arial");
    double DefaultFontSize = 10;
    double DefaultMargin = 10; // mm, every side
    int DefaultPaperSize = 9;  // A4
    QString SaveFolder;        // the designer's save folder

    TfrxOVComponents *OVComponents;
};
