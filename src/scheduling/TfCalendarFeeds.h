#pragma once

// A desk user's calendar subscriptions: an address for a resource or the whole group, which a
// calendar application polls (the address is shown once, to copy); the user's addresses, and
// revoking one.

#include "TSchedulerEvent.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TovDialogs;

namespace ovnet
{
class WireClient;
}

class TfCalendarFeeds : public QDialog
{
    Q_OBJECT

public:
    TfCalendarFeeds(ovnet::WireClient &client, TovDialogs &dialogs, qint64 group, const QString &groupName,
                    const QList<TSchedulerResource> &resources, qint64 current, QWidget *parent = nullptr);

    bool Create(); // the new address shows in edAddress
    bool Revoke(); // the chosen one
    void Reload();

    QComboBox *cbTarget = nullptr;
    QCheckBox *cbNames = nullptr;
    QLineEdit *edLabel = nullptr;
    QLineEdit *edAddress = nullptr;
    QPushButton *btCreate = nullptr;
    QPushButton *btCopy = nullptr;
    QTreeWidget *List = nullptr;
    QPushButton *btRevoke = nullptr;

private:
    QVariant call(const QString &function, const QVariantList &args, bool *ok);

    ovnet::WireClient &FClient;
    TovDialogs &FDialogs;
    qint64 FGroup;
};
