#pragma once

// The toolbar of a listing panel: moving in the local table, opening a record card over a row,
// and the commands that have no work here yet.

#include <QHash>
#include <QWidget>

class QAction;
class TovCommandBar;

class TfrSprKart : public QWidget
{
    Q_OBJECT

public:
    explicit TfrSprKart(QWidget *parent = nullptr);
    // "first", "prior", "next", "last", "add", "copy", "view", "edit", "refresh", "filter",
    // "unfilter", "delete", "print", "reports", "export"
    QAction *Action(const QString &key) const { return FActions.value(key); }
    QStringList Keys() const { return FKeys; }

private:
    TovCommandBar *FBar = nullptr;
    QHash<QString, QAction *> FActions;
    QStringList FKeys;
};
