#pragma once

// A drop panel: a dock panel of one grid that shows chosen fields of the grid's current record.
// Column headers dragged onto it become items; items move with the left and widen with the right
// mouse button. The panels are written into and read from the grid's layout document.

#include <QDockWidget>
#include <QDomElement>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <vector>

class QGroupBox;
class QMainWindow;
class QXmlStreamWriter;
class TovColumn;
class TovDataSet;
class TovDBGrid;

enum TControlKind { ckTextEdit, ckCheckBox, ckImageComboBox, ckMemo };

class TovDropBox : public QDockWidget
{
    Q_OBJECT
public:
    static constexpr int MinItemWidth = 80;
    static constexpr int MaxItemExtent = 4000; // what a stored layout may ask for at the most
    static int BoundedExtent(int value) { return qBound(MinItemWidth, value, MaxItemExtent); }

    // Same shape as AskChoice; tests replace it so that nothing waits for a click.
    using TAskChoice = std::function<int(const QString &caption, const QString &message, int imageNumber,
                                         const QList<int> &buttonImages, const QString &buttonTexts)>;
    TAskChoice Ask;

    explicit TovDropBox(QWidget *parent = nullptr);
    ~TovDropBox() override;

    QGroupBox *GroupBox() const { return FGroupBox; }
    TovDBGrid *grid() const { return FGrid; }
    void SetGrid(TovDBGrid *grid); // also lists the panel with the grid

    // Items, by number in the order of creation.
    int ItemsCount() const { return int(FItems.size()); }
    QWidget *ItemBox(int index) const;
    QString ItemCaption(int index) const;
    void SetItemCaption(int index, const QString &caption);
    QString ItemFieldName(int index) const;
    void SetItemFieldName(int index, const QString &field);
    TovDataSet *ItemDataSource(int index) const;
    void SetItemDataSource(int index, TovDataSet *source);
    bool ItemReadOnly(int index) const;
    void SetItemReadOnly(int index, bool readOnly);
    int ItemLeft(int index) const;
    void SetItemLeft(int index, int left);
    int ItemTop(int index) const;
    void SetItemTop(int index, int top);
    int ItemWidth(int index) const;
    void SetItemWidth(int index, int width);
    QString ItemKind(int index) const;
    int ItemParam(int index) const;
    // What the item shows of the current record: the text, "1"/"0"/"" for a check box (empty for
    // null), the image number or -1 for an image.
    QString ItemText(int index) const;

    void AddItem(TControlKind kind, int nParam = 0);
    void ClearItems();
    void SaveToXML(QXmlStreamWriter &w) const;
    void LoadFromXML(const QDomElement &node);

    // A header dropped at a point of the group box.
    void DropColumn(TovColumn *column, const QPoint &at, Qt::KeyboardModifiers modifiers);

    // The grid's side: a new panel, the panel under a point, and the panels in the layout document.
    static TovDropBox *CreateFor(TovDBGrid &grid);
    static bool DropOnPanels(TovDBGrid &grid, TovColumn *column, const QPoint &globalPos,
                             Qt::KeyboardModifiers modifiers);
    static void ExportPanels(const TovDBGrid &grid, QXmlStreamWriter &w);
    static void ImportPanels(TovDBGrid &grid, const QDomElement &panels);
    static QMainWindow *DockSiteFor(const TovDBGrid &grid);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct TItem {
        QWidget *box = nullptr;
        QWidget *inner = nullptr;
        QWidget *editor = nullptr;
        QWidget *close = nullptr;
        TControlKind kind = ckTextEdit;
        int param = 0;
        QString field;
        QPointer<TovDataSet> source;
        bool readOnly = false;
    };
    const TItem *item(int index) const;
    TItem *item(int index);
    QWidget *makeEditor(TControlKind kind, QWidget *parent) const;
    void fitItem(TItem &item);
    void showValue(const TItem &item);
    void refreshItems();
    void removeItem(QWidget *box);
    bool itemMouse(QWidget *box, QEvent *event);
    void followGrid(QEvent *event);
    void writePanel(QXmlStreamWriter &w) const;
    void readPlace(const QDomElement &e);

    QGroupBox *FGroupBox = nullptr;
    QPointer<TovDBGrid> FGrid;
    bool FHiddenWithForm = false;
    QDomElement FPendingPlace; // read from a layout before the grid had a place to dock into
    std::vector<TItem> FItems;
    QPoint FPress{-1, -1}; // where a move or resize started within the item; x = -1: none
};
