#pragma once

// The layout dialog of a list grid: its columns as check entries in display order, the fixed
// column count and the alternating-row highlight. The grid fills it and reads it back after OK.

#include <QDialog>
#include <QFont>

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TovColumn;
class TovDBGrid;

class TovGridSetting : public QDialog
{
    Q_OBJECT
public:
    // State numbers of the entries: the column is hidden / shown.
    static constexpr int StateUnchecked = 1;
    static constexpr int StateChecked = 2;

    explicit TovGridSetting(QWidget *parent = nullptr);

    // The grid's side: fill the dialog from the grid, apply its result to the grid, or both around
    // a modal run (true when the user saved).
    static void Fill(TovGridSetting &dialog, const TovDBGrid &grid);
    static void Apply(const TovGridSetting &dialog, TovDBGrid &grid);
    static bool IsSystemColumn(const TovDBGrid &grid, const TovColumn &column);
    static bool Edit(TovDBGrid &grid);

    // Entries: a title, a state and the column's display position as the grid filled them.
    QTreeWidgetItem *AddEntry(const QString &title, bool checked, int position);
    int EntryCount() const;
    int EntryState(int index) const;
    int EntryPosition(int index) const;
    QString EntryTitle(int index) const;
    int SelectedIndex() const; // -1 without a selection

    // The commands (menu items, buttons and keys lead here).
    void ToggleEntry();
    void CheckAll(bool checked);
    void MoveUp();
    void MoveDown();
    // Drops the selected entry on the entry at `target`: it lands just before it.
    bool DropOn(int target);

    QColor AlternateColor() const;
    void SetAlternateColor(const QColor &color);

    QSpinBox *edFixed = nullptr;
    QToolButton *btNodeUp = nullptr;
    QToolButton *btNodeDown = nullptr;
    QTreeWidget *csTreeView = nullptr;
    QCheckBox *cbHighlightAlternate = nullptr;
    QComboBox *cbAlternateColor = nullptr;
    QPushButton *btFont = nullptr; // picks GridFont
    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;
    QMenu *pmTree = nullptr;
    QAction *acCheck = nullptr, *acCheckAll = nullptr, *acUncheckAll = nullptr;
    QAction *acMoveUp = nullptr, *acMoveDown = nullptr;
    QFont GridFont;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildTopPanel();
    QWidget *buildAppearance();
    void buildMenu();
    void moveEntry(int from, int to);
    void setEntryState(QTreeWidgetItem *item, int state);
    void chooseOtherColor(int index);
    int FLastColorIndex = 0;
};
