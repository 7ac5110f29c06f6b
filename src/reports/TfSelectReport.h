// The report-selection window of the designer's open command: the server's report files, or a local
// file to copy to the server. Result 1: a listed name was chosen; 6: a local file; otherwise cancelled.
#pragma once

#include <QDialog>

class QListWidget;

class TfSelectReport : public QDialog
{
    Q_OBJECT
public:
    static constexpr int mrListed = 1, mrLocalFile = 6;

    TfSelectReport(const QStringList &names, QWidget *parent = nullptr);
    QString Chosen() const { return FChosen; }
    // The window run modally; `chosen` receives the name or the local path.
    static int Select(const QStringList &names, QString &chosen);

private:
    QListWidget *FList;
    QString FChosen;
};
