#pragma once

#include <QTableView>

class QAbstractButton;
class TovDBGrid;

// One band of the list grid: a table view that paints the empty-list text over an empty list.
class TovGridView : public QTableView
{
    Q_OBJECT
public:
    TovGridView(TovDBGrid *grid, int band);
    TovDBGrid *grid() const { return m_grid; }
    int band() const { return m_band; }
    int firstVisibleSection() const; // logical index, -1 when none
    QAbstractButton *cornerButton() const;
    // An open cell editor is closed without taking its text; false when none was open.
    bool CancelEdit();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TovDBGrid *m_grid;
    int m_band;
};
