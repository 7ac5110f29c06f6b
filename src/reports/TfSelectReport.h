// The report-selection window of the designer's open command: the server's report files with when each
// changed, or a local file to send to the server. Result 1: a listed name was chosen; 6: the user went
// for a local file (its path, empty when he cancelled the file dialog); otherwise cancelled.
#pragma once

#include "reports/core/TovReport.h"

#include <QDialog>

class QTreeWidget;

class TfSelectReport : public QDialog
{
    Q_OBJECT
public:
    static constexpr int mrListed = 1, mrLocalFile = 6;

    TfSelectReport(const QList<TServerFile> &files, QWidget *parent = nullptr);
    QString Chosen() const { return FChosen; }
    QTreeWidget *Grid() const { return FGrid; }
    // The window run modally; `chosen` receives the name or the local path.
    static int Select(const QList<TServerFile> &files, QString &chosen);

private:
    void chooseListed();
    void chooseLocal();

    QTreeWidget *FGrid;
    QString FChosen;
};
