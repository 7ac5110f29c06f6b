#pragma once

#include "dataaccess/ovStringList.h"
#include "TovColumn.h"

#include <functional>
#include <memory>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QPointer>

class QDockWidget;
class QDomElement;
class QMouseEvent;
class QLabel;
class QTableView;
class QXmlStreamWriter;
class TovDataSet;
class TovSession;
class TovDataSetModel;
class TovGridModel;
class TovGridView;

enum TPossibleGridMode { pmAnyMode, pmOnlyGridMode, pmOnlyDefaultMode, pmDenyMode };

// A cell's look as the content-style rule builds it; an invalid colour keeps the view's own.
struct TovGridStyle {
    QColor Color;
    QColor TextColor;
    QFont Font;
    bool operator==(const TovGridStyle &) const = default;
};

// Colours as the system stores them: an integer $00BBGGRR.
QColor ColorFromTColor(qint64 value);
qint64 TColorFromColor(const QColor &color);

// The list grid: a banded view over a data set (band 0 frozen at the left while it has columns),
// per-user layouts on the server, sorting by the server, keys, menus and the cell-style rule.
// The grid keeps no data: its views read the data set's rows on demand through the item model.
class TovDBGrid : public QFrame
{
    Q_OBJECT
public:
    // The shift state passed with keys: ssShift 1, ssAlt 2, ssCtrl 4, mouse buttons 8/16/32, ssDouble 64.
    static constexpr int AllShiftFlags = 0x7F;

    using TOnGetIconIndexEvent =
        std::function<void(QObject *Sender, int GridRecord, int nCol, int nRow, const QString &FieldName,
                           const QVariant &Value, int &Index)>;
    using TOnSortEvent =
        std::function<void(const QString &Field, const QString &OldSQL, QString &ParseSQL, bool &AllowSort)>;
    using TdfOutCellPainter = std::function<void(int ARecord, TovColumn *AItem, const QString &FieldName,
                                                 const QVariant &Value, TovGridStyle &AStyle, bool &Done)>;
    using TNotifyEvent = std::function<void(TovDBGrid *Sender)>;
    using TKeyEvent = std::function<void(TovDBGrid *Sender, int &Key, int Shift)>;
    using TKeyPressEvent = std::function<void(TovDBGrid *Sender, QChar &Key)>;
    using TMouseEvent = std::function<void(TovDBGrid *Sender, QMouseEvent *event)>;

    explicit TovDBGrid(QWidget *parent = nullptr);
    ~TovDBGrid() override;

    virtual void InitSetting();

    // Data
    void SetDataSource(TovDataSet *dataSet);
    TovDataSet *DataSet() const;
    TovGridModel *GridModel() const { return FModel; }
    QTableView *View() const; // the scrolling band
    QTableView *FixedView() const;
    int FocusedRecord() const; // the data set's row of the focused row, -1 for none

    // Modes
    bool GridMode() const { return FGridMode; }
    void SetGridMode(bool on);
    TPossibleGridMode PossibleGridMode() const { return FPossibleGridMode; }
    void SetPossibleGridMode(TPossibleGridMode mode);
    TPossibleGridMode PossibleSearchMode = pmAnyMode;
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    bool IncSearch() const { return FIncSearch; }
    // What Esc ends before it may close the form: a type-ahead search or an open cell editor.
    bool EndActiveWork();
    void SetIncSearch(bool on);
    int NStartSearch = 0;
    int NLocalSearch = 0;
    bool RuntimePropEditor = true;
    bool SortingDisabled = false;
    // The field the rows come ordered by when no column is sorted (the statement's own order): Ctrl+F
    // searches it then.
    QString ImplicitOrderField;
    QString SearchFieldName;
    QString GridOwnerName;
    QString FieldIDName = QStringLiteral("ID");
    QMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu *menu);

    // Columns
    TovColumn *CreateColumn();
    void ClearColumns();
    int ColumnCount() const { return int(FColumns.size()); }
    TovColumn *Columns(int index) const { return FColumns.value(index); }
    TovColumn *ColumnByField(const QString &FieldName) const;
    TovColumn *ColumnByPos(int index) const;
    void MakeSystemColumns();
    void ReColumnPosChanged();
    int IDIndex = -1, INSIndex = -1, RECORDCOLORIndex = -1, RECORDFONTIndex = -1;
    int FixedColumn() const { return FFixedColumn; }
    void SetFixedColumn(int count);
    void BeginUpdate();
    void EndUpdate();

    // Look
    void SetGridFont(const QFont &font);
    QFont GridFont() const;
    static QString FontString(const QFont &font);
    bool HighlightAlternationRows = false;
    QColor HighlightAlternationRowsColor = ColorFromTColor(0xF3F3F3);
    bool Highlight = false;
    QColor BGColor() const { return FBGColor; } // invalid: the default look
    void SetBGColor(const QColor &color);
    // The content-style rule: false when the cell keeps the view's own style.
    bool dfGetContentStyle(int row, TovColumn *column, TovGridStyle &style) const;
    bool HeaderAutoHeight = true;
    int HeaderHeight() const;

    // Layout on the server (the logged-in user's identifier)
    // The layout stored for the session's user (UsersGridSetting).
    bool LoadUserSetting(const TovSession &session);
    void SaveUserSetting(const TovSession &session, qint64 IdUserProFile = 0);
    bool ClearUserSetting(const TovSession &session, bool Question);
    bool EditUserSetting();
    QString ExportUserSettingsToXML() const;
    void ImportUserSettingsFromXML(const QString &sXML);
    // The grid's drop panels, in creation order; hidden ones stay listed until cleared.
    QList<QPointer<QDockWidget>> FloatPanelsList;
    void ClearFloatPanels();
    void ShowFloatPanels(bool show);
    QString FormName() const;
    QString GridName() const;

    // Sorting on the server
    QStringList SortFieldNames;
    TovStringList SortFieldReplaces;
    QString SortFieldName() const;
    void SetSortFieldName(const QString &value);
    QString SortFieldNameFew() const { return FSortFieldNameFew; }
    void SetSortFieldNameFew(const QString &value);
    bool doSorting(const QString &ParseField, bool OpenData);
    QString GetFullOrderString(const QString &OrderString) const;
    void HeaderClick(TovColumn *column, bool shift); // a left mouse-up on the column's header

    // Keys, mouse, menus
    void DiagnosticWindow();
    QStringList DiagnosticLines() const;
    QString DiagnosticCaption() const;
    QMenu *PopupMenuIndicator() const { return FIndicatorMenu; }
    void PopupIndicatorMenu(const QPoint &globalPos);
    // Export of the grid as shown (Ctrl+Shift+E): asks for the file (XLSX or CSV) and, when
    // ExportMarkedRows is set and says there are marks, whether only the marked rows go; a long export
    // shows its progress with a cancel button. `fileName` given: no file dialog.
    bool ExportWithDialog(const QString &fileName = QString());
    // The selected rows to the clipboard as tab-separated text and HTML (Ctrl+C).
    void CopySelection();
    // Set by a form with row marks: the filter of the marked data set rows, or none when nothing is marked.
    std::function<std::function<bool(int sourceRow)>()> ExportMarkedRows;
    void ShowFindHint();                                // Ctrl+F without a sorted column
    bool LastHeaderShift() const { return FLastShift; } // Shift at the last header mouse-up

    TNotifyEvent OnDblClick;
    // A click on a check box of a check column, its row already current. Without it an editable
    // grid writes 1 or 0 into the record; a read-only grid does nothing.
    std::function<void(TovDBGrid *, TovColumn *)> OnCheckBoxClick;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress; // a typed character (Backspace as 8) after OnKeyDown; a null Key: taken
    TMouseEvent OnMouseDown;
    TOnGetIconIndexEvent OnGetIconIndex;
    TOnSortEvent OnSort;
    TdfOutCellPainter OnOutCellPainter;

    // Used by the grid's own views, header and delegate.
    int IndicatorImage(int row) const; // -1: none
    TovColumn *ColumnOfSection(int logical) const { return Columns(logical); }
    QString SearchText() const { return FSearchText; }
    TovColumn *SearchColumn() const { return FSearchColumn; }
    void columnsChanged();
    void groupingChanged();
    void windowingChanged();
    void sortMarksChanged();

signals:
    void layoutApplied();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TovColumn;
    void setupView(TovGridView *view);
    void applyColumns();
    void applyViewColumns(TovGridView *view, int band);
    void updateHeaderHeight();
    void makeBandsConsistent();
    void syncCurrentFromView(const QModelIndex &index);
    void syncCurrentFromDataSet(int row);
    bool hasColumnFor(const QString &field) const;
    void readColumns(const QDomElement &columns);
    void writeColumn(QXmlStreamWriter &w, const TovColumn *c) const;
    QByteArray storedDocument() const;
    bool applyStoredValue(const QByteArray &value);
    void onHeaderPress(QTableView *view, QMouseEvent *e);
    void onHeaderRelease(QTableView *view, QMouseEvent *e);
    bool onKey(QKeyEvent *e);
    bool onSearchKey(QKeyEvent *e);
    void endSearchUnlessFocused();
    bool onKeyPress(QKeyEvent *e);
    bool onWheel(QTableView *view, QWheelEvent *e);
    void onViewDoubleClick(const QModelIndex &index);
    void onIndicatorDoubleClick();
    bool toggleCheckBox(QTableView *view, const QPoint &pos);
    bool onCheckBox(QTableView *view, const QPoint &pos) const;
    void buildIndicatorMenu();
    void buildExportActions();
    void sortFailed();
    bool isCalculatedField(const QString &field) const;
    void diagnosticQueryLines(QStringList &lines) const;
    void diagnosticFieldLines(QStringList &lines) const;
    void diagnosticMenuLines(QStringList &lines) const;

    QList<TovColumn *> FColumns; // column order
    QList<TovColumn *> FBands[2];
    QHash<QString, int> FFieldIndex; // upper-cased field name -> column index
    std::unique_ptr<TovDataSetModel> FSourceModel;
    TovGridModel *FModel = nullptr;
    TovGridView *FView = nullptr;
    TovGridView *FFixedView = nullptr;
    QPointer<QMenu> FPopupMenu;
    QMenu *FIndicatorMenu = nullptr;
    int FUpdateCount = 0;
    bool FColumnsDirty = false;
    bool FApplying = false;
    bool FGridMode = false;
    TPossibleGridMode FPossibleGridMode = pmAnyMode;
    bool FReadOnly = false;
    bool FIncSearch = false;
    QString FSearchText;
    bool FSearchMoving = false;   // the search itself moves the row: that move does not end it
    QLabel *FSearchBox = nullptr; // what is typed, shown over the grid's bottom edge while searching
    void updateSearchBox(const QString &notFound = QString());
    QString FSavedStyleSheet[2]; // the bands' own look while type-ahead search runs
    TovColumn *FSearchColumn = nullptr;
    int FFixedColumn = 0;
    QColor FBGColor;
    QString FSortFieldName;
    QString FSortFieldNameFew;
    QByteArray FStartingXML;      // the stored document as last loaded
    bool FSettingsLoaded = false; // the column snapshot exists
    QString FSnapshotFont;
    bool FColumnResized = false;
    bool FLastShift = false;
    TovColumn *DragColumn = nullptr;
    QPoint FPressPos; // where the header press of DragColumn was, in the header's viewport
};
