#pragma once

// Inside a record card, the subordinate rows of another reference book that belong to the card's
// record: read into a local table, edited there through nested cards, and written by the card's
// save in the same transaction as the record.

#include "dataaccess/ovStringList.h"
#include "net/WireClient.h"
#include "TovRecordMode.h"

#include <functional>
#include <QHash>
#include <QPointer>
#include <QWidget>

class QAction;
class TfrSprKart;
class TovDBGrid;
class TovMemTable;
class TAdvancedForm;
class TovSession;

class TAnyTableListingPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TAnyTableListingPanel(TovSession &session, QWidget *parent = nullptr);
    ~TAnyTableListingPanel() override;

    TfrSprKart *frame = nullptr;
    qint64 FIdTypeSpr = 0;
    QString FFieldDefinition, FRelationField, FParentField, FUserFilterText;
    QString FBookName, FTableName, FAliasName, FFieldsPrefix, FFieldCode, FFieldName, FDataFilterText,
        FPIFieldName;
    TovStringList FS_FieldsInReestr, S_DeletedRecords;
    // The book's field lists: added tables, look-ups, check boxes, masks, list items.
    TovStringList S_TableList, S_FieldsFromSpr, S_LookupFields, S_Boolean, S_Mask, S_FieldsListIndex,
        S_ValuesListIndex;

    void Init();
    void ReadData();
    qint64 RelationValue() const { return FRelationValue; }
    // A new parent: the rows read for the old one get identifiers of their own and become new
    // rows of the new parent (how a copied record takes copies of its rows).
    void SetRelationValue(qint64 value);
    bool GetReadOnly() const { return FIsReadOnly; }
    void SetReadOnly(bool readOnly);
    void SetSystemDisabled(bool disabled);
    // What the card's save writes after its own row: inserted and changed rows, deletions.
    QList<ovnet::ResolveDelta> PendingDeltas() const;
    void ChangesWritten();
    // Opens a record card over the current row (the card of the panel's record does it).
    void OpenCard(int mode);
    std::function<void(TAnyTableListingPanel *panel, TovRecordMode mode)> OnOpenCard;
    // Removes the current row; the server's row goes with the card's next save.
    void DeleteCurrent();
    std::function<bool()> ConfirmDelete;
    // Packet input: one new row a value, the value in the book's packet-input field; the count.
    int AddPacket(const QStringList &values);
    QAction *PacketInputAction() const { return FPacketInput; }
    QString FooterText() const; // the sums of the numeric columns, as the footer shows them
    std::function<void()> OnRowsChanged;
    QPointer<TAdvancedForm> OpenedCard;

    TovMemTable *LocalTable() const { return FLocalTable; }
    TovDBGrid *Grid() const { return FGrid; }

private:
    TovSession &FSession;
    QString Statement() const;
    void CreateLocalTable(const QList<ovnet::WireColumn> &server);
    void BuildColumns();
    void AddColumn(const QString &name, const QString &captionAndWidth);
    void ReadAddedTables();
    QList<ovnet::ResolveDelta> AddedTableDeltas() const;
    void ApplyReadOnly();
    void AskPacket();
    void UpdateFooter();

    TovDBGrid *FGrid = nullptr;
    TovMemTable *FLocalTable = nullptr;
    QAction *FPacketInput = nullptr;
    qint64 FRelationValue = 0;
    bool FIsReadOnly = false, FSystemDisabled = false, FReadOnlySet = false, FPIUseSpace = false;
    QList<ovnet::WireColumn> FServerColumns; // the subordinate table's own columns, as read
    QHash<qint64, QVariantList> FOriginals;  // id -> the row as read, in FServerColumns order
    // Per added table: its columns as read and, per record id, its row as read.
    QHash<QString, QList<ovnet::WireColumn>> FAddedColumns;
    QHash<QString, QHash<qint64, QVariantList>> FAddedOriginals;
    QStringList FFooterFields; // local columns summed in the footer
    class QLabel *FFooter = nullptr;
};
