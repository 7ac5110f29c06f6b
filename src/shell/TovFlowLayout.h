// Items left to right, wrapping to a new row where the width ends; rows as high as their tallest item.
#pragma once

#include <QLayout>
#include <QList>

class TovFlowLayout : public QLayout
{
public:
    explicit TovFlowLayout(QWidget *parent = nullptr, int spacing = 2);
    ~TovFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(FItems.size()); }
    QLayoutItem *itemAt(int index) const override { return FItems.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const; // the height used
    QList<QLayoutItem *> FItems;
};
