#pragma once

#include <QHeaderView>

class TovDBGrid;

// Headers of the list grid. Across the top: captions centred at the top, wrapped at word
// boundaries and cut with an ellipsis, and the sort mark. Down the side: the row indicator with
// the focused row's arrow and the record's mark.
class TovGridHeader : public QHeaderView
{
    Q_OBJECT
public:
    TovGridHeader(TovDBGrid *grid, Qt::Orientation orientation, QWidget *parent);
    // Height of a caption wrapped into a section of that width.
    static int CaptionHeight(const QFontMetrics &fm, const QString &caption, int width);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    void paintCaption(QPainter *painter, const QRect &rect, int logicalIndex) const;
    void paintIndicator(QPainter *painter, const QRect &rect, int logicalIndex) const;
    TovDBGrid *m_grid;
};
