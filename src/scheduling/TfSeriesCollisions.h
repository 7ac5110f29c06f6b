#pragma once

// The dates of a series that meet other bookings, with who holds each, and the two ways on: leave
// those dates out, or write nothing at all.

#include "TBookingSeries.h"

#include <QDialog>

class QTreeWidget;
class QPushButton;

class TfSeriesCollisions : public QDialog
{
    Q_OBJECT

public:
    TfSeriesCollisions(const QList<TBookingSeries::Collision> &collisions, int occurrences,
                       QWidget *parent = nullptr);

    // The chooser a window hands to TBookingSeries::WriteChecked: this dialog over `parent`.
    static TBookingSeries::Chooser AskOver(QWidget *parent);

    QTreeWidget *List = nullptr;
    QPushButton *btSkip = nullptr;
    QPushButton *btCancelAll = nullptr;
};
