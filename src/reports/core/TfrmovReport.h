// The invisible holder of the report manager: the designer's defaults for new reports and the report
// data components' registrar.
#pragma once

#include <QObject>
#include <QString>

class TfrxOVComponents;

class TfrmovReport : public QObject
{
    Q_OBJECT
public:
    explicit TfrmovReport(QObject *parent = nullptr);

    // Defaults of a new report in the designer.
    QString DefaultFontName = QStringLiteral("Arial");
    double DefaultFontSize = 10;
    double DefaultMargin = 10; // mm, every side
    int DefaultPaperSize = 9;  // A4
    QString SaveFolder;        // the designer's save folder

    TfrxOVComponents *OVComponents;
};
