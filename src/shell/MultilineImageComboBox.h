#pragma once

#include <QComboBox>
#include <QPointer>
#include <QSize>

#include <QTableWidget>

// Columns and rows of the picker grid for n previews: with s the integer square root of n, s by s
// when n = s * s; otherwise n div s columns and s rows, one more row when s * (n div s) < n.
QSize SkinPickerGrid(int n);

// A combo box whose drop-down is a grid of pictures (the skin picker): each cell shows an item's
// icon and, with descriptions on, its name in bold below. Releasing the mouse on a cell selects it.
class TMultilineImageComboBox : public QComboBox
{
    Q_OBJECT

public:
    static constexpr int ImageSize = 48;
    static constexpr int DescriptionExtraWidth = 60;
    static constexpr int DescriptionExtraHeight = 35;
    static constexpr int CellTextMargin = 10;
    static constexpr int DescriptionRole = Qt::UserRole + 1;

    explicit TMultilineImageComboBox(QWidget *parent = nullptr);

    void SetShowDescriptions(bool show) { FShowDescriptions = show; }
    bool ShowDescriptions() const { return FShowDescriptions; }
    QSize CellSize() const;

    void showPopup() override;
    void hidePopup() override;
    // The grid shown by the drop-down (nullptr while closed).
    QTableWidget *PopupGrid() const { return FGrid; }

private:
    QTableWidget *BuildGrid(QWidget *popup);
    void CellReleased(int row, int column);

    bool FShowDescriptions = true;
    QPointer<QWidget> FPopup;
    QPointer<QTableWidget> FGrid;
};
