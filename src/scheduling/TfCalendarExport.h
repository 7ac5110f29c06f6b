#pragma once

// "Export to calendar": which resource (or the whole group), which period, with or without guest
// names, and where to save the .ics file.

#include "TCalendarExport.h"
#include "TSchedulerEvent.h"

#include <functional>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class TovDialogs;

class TfCalendarExport : public QDialog
{
    Q_OBJECT

public:
    // `resources` of the group (group -1: every resource, as the reservations window shows them),
    // `groupName` the entry for all of them; `current` chosen first (0: all); the period's first day.
    TfCalendarExport(ovnet::WireClient &client, TovDialogs &dialogs, qint64 group, const QString &groupName,
                     const QList<TSchedulerResource> &resources, qint64 current, const QDate &from,
                     QWidget *parent = nullptr);

    // Asks where to save; empty: not saved. Tests answer instead of a file dialog.
    std::function<QString(const QString &suggested)> AskPath;
    // The entry for all of the resources first (data 0), then each resource (data: its id).
    static QComboBox *TargetChooser(const QString &groupName, const QList<TSchedulerResource> &resources,
                                    qint64 current, QWidget *parent);
    // Makes the document and saves it; true when saved (the dialog then closes).
    bool Export();

    QComboBox *cbTarget = nullptr;
    QDateEdit *deFrom = nullptr;
    QDateEdit *deTo = nullptr;
    QCheckBox *cbNames = nullptr;

private:
    TCalendarExport FExport;
    TovDialogs &FDialogs;
    qint64 FGroup;
    QString FGroupName;
};
