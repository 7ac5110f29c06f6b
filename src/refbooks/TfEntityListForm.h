#pragma once

// Any reference book of the server as a sortable list, built from the book's metadata: columns,
// list statement, rights and restrictions, the record card with a record lock, deletion with the
// integrity check, unlock, and the grid layout of the user.

#include "dataaccess/ovStringList.h"
#include "shell/uAdvancedTunableForm.h"
#include "SprListStatement.h"

#include <functional>
#include <memory>
#include <QHash>

class QAction;
class QLabel;
class QMenu;
class TovCommandBar;
class QVBoxLayout;
class TovDBGrid;
class TovIncrementalSearch;
class TovInsertRecord;
class TovQuery;
class TovLiveSubscription;
class TovRecordLock;
class TovSession;

class TfEntityListForm : public TAdvancedTunableForm
{
    Q_OBJECT

public:
    enum TCardMode { cmView = 0, cmAdd = 1, cmEdit = 2, cmCopy = 3 };

    // What the record card needs to open; it is shown as a sub-form of the list. The lock is held
    // in edit mode; a card switching to edit takes it through Lock->Take(), and whatever it holds
    // when the card returns is released by the list.
    struct TCardRequest {
        TfEntityListForm *List = nullptr;
        int Mode = cmView;
        qint64 IdRecord = 0;
        qint64 IdSource = 0; // copy: the record copied; IdRecord is the copy's new identifier
        bool EditVisible = false;
        TovRecordLock *Lock = nullptr;
    };
    // Creates the card for a request, or nullptr (the record card, set by whoever opens the list).
    std::function<TAdvancedForm *(TCardRequest &)> CardFactory;

    explicit TfEntityListForm(TovSession &session, QWidget *parent = nullptr);
    ~TfEntityListForm() override;

    TovQuery *qSpr = nullptr;
    TovQuery *qRefreshOneRecord = nullptr;
    TovDBGrid *grd = nullptr;

    int IdTypeSpr() const { return FIdTypeSpr; }
    void SetIdTypeSpr(int id);
    QString SystemFilterText() const { return FSystemFilterText; }
    void SetSystemFilterText(const QString &text);
    virtual void InitData();
    void RefreshData();
    void RefreshOneRecord(qint64 idRecord);
    // The list statement as it would be opened now.
    QStringList ListStatement();

    void OpenCard(int mode);
    void DeleteCurrent();
    void UnlockCurrent();
    qint64 CurrentId() const; // prefix + "Id" of the current row, 0 when none

    // Commands by key ("add", "edit", "delete", "unlock"...); nullptr for an unknown key.
    QAction *Action(const QString &key) const { return FActions.value(key); }
    TovCommandBar *ToolBar() const { return FToolBar; }
    QMenu *GridMenu() const { return FGridMenu; }
    // The bar of the typing search; hidden unless the opener shows it.
    QWidget *SearchBar() const { return FSearchBar; }
    void ShowSearchBar(bool show);
    TovIncrementalSearch *SearchBox() const { return FSearch; }
    // The marks of the list's records; their keys work only where the book offers marking.
    TovInsertRecord *InsertRecord() const { return FInsertRecord; }
    bool MarkingOn() const { return FMarking; }
    bool FunctionGranted(int function) const;
    // Live updates: rows changed at another desk are read again; other changes mark the list stale
    // until it is refreshed.
    TovLiveSubscription *Live() const { return FLive; }
    bool IsStale() const;
    void LiveChanged(const QStringList &names);
    static constexpr int kLiveRows = 500;

    int IdRights = 0;
    QString TableName, AliasName, FieldsPrefix, FieldName;
    QString FirstFilterText, FullFilterText;
    bool IsStatusAsDocument = false;
    bool FisRestrictEdit = false, FIsRestrictDelete = false, FIsRestrictAdd = false;
    TovStringList S_AnyTableFields, S_TableList, S_FieldsFromSpr, S_LookupFields, S_Boolean, S_Mask,
        S_FieldsListIndex, S_ValuesListIndex, S_Memo, S_AliasesList;
    bool IsLoadingUserSetting = false;

    void FormClose() override;
    void AfterShow() override;

protected:
    virtual void GridDblClick();
    void showEvent(QShowEvent *event) override;
    QVBoxLayout *MainLayout() const { return FLayout; }
    // The list query's after-scroll handler, detached while the list reopens.
    std::function<void()> AfterScroll;

private:
    void BuildCommands();
    void BuildSearchAndMarks();
    QAction *AddCommand(const QString &key, const QString &textKey, const QKeySequence &shortcut = {});
    void ApplyRights(const class TovMemTable &definition);
    void ReadDefinition(const TovMemTable &definition);
    void FillFieldLists();
    void BuildColumns();
    void AddFieldColumn(int type, const QString &fieldName, const QString &addedTable, const QString &note,
                        int width, const QString &length);
    void AddLookupColumns();
    void AddMemoPanel(const QString &name);
    void SetupSortReplaces();
    TSprListStatement StatementParts() const;
    bool ShowsEveryRow(); // the list holds as many rows as its statement finds now
    void ReopenList();
    void CopyRow(const class TovDataSet &from);
    void RefreshKeepingRow(); // a list in windows: read again, the current row kept
    void RunCard(TCardRequest &request, std::unique_ptr<TovRecordLock> lock);
    void Move(int step);
    void BuildLive();
    void WatchTableBeforeReading();
    void WatchRows();

    TovSession &FSession;
    int FIdTypeSpr = 0;
    bool FLayoutStored = false; // the user has a stored layout that a failing list may clear
    QString FSystemFilterText;
    QHash<QString, QAction *> FActions;
    TovCommandBar *FToolBar = nullptr;
    QMenu *FGridMenu = nullptr;
    QWidget *FSearchBar = nullptr;
    TovIncrementalSearch *FSearch = nullptr;
    TovInsertRecord *FInsertRecord = nullptr;
    bool FMarking = false;
    QVBoxLayout *FLayout = nullptr;
    QList<QWidget *> FMemoPanels;
    TovLiveSubscription *FLive = nullptr;
    QLabel *FStaleBar = nullptr;
};
