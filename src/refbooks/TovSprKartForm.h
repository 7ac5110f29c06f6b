#pragma once

// The record card of a reference book: labelled editors built from the book's field definitions
// on tabbed pages, viewing and editing, saving to the server in one transaction together with the
// rows of its listing panels, or editing one row of a listing panel's local table.

#include "net/WireClient.h"
#include "shell/uAdvancedForm.h"
#include "TfEntityListForm.h"
#include "TovRecordMode.h"

#include <QList>
#include <QPointer>

class TovSession;
class QLabel;
class QPushButton;
class QTabWidget;
class TAnyTableListingPanel;
class TovDataSet;
class TovField;
class TovMemTable;
class TovQuery;
class TovRecordLock;
class TovSprPanelCode;
class TovNumberBox;

class TovSprKartForm : public TAdvancedForm
{
    Q_OBJECT

public:
    explicit TovSprKartForm(TovSession &session, QWidget *parent = nullptr);
    ~TovSprKartForm() override;

    qint64 IdTypeSpr = 0;
    QString AliasName, TableName;
    qint64 IdRecord = 0;
    qint64 IdSource = 0; // copy of a server record: the record whose values are copied
    TovQuery *q = nullptr;
    TovDataSet *LocalTable = nullptr;
    bool isLocalTable = false;
    QString RelationField;
    qint64 RelationValue = 0;
    // The list's lock of the record: edit holds it, switching to edit takes it.
    TovRecordLock *Lock = nullptr;
    // Set when the user saved; the opener of a local row marks the row from it.
    bool Saved = false;

    // The card for a record of a book's list, in the request's mode.
    static TAdvancedForm *CreateForList(TfEntityListForm::TCardRequest &request);

    void MakeControls();
    void InitQuery();
    void LoadData();
    TovRecordMode RecordMode() const { return FRecordMode; }
    void SetRecordMode(TovRecordMode mode);

    // The buttons' work, callable by tests. Save returns false and keeps the card open with every
    // typed value when the input is bad or the server refuses.
    bool Save();
    void CancelCard(bool ask = true);

    // One editor per field definition that has one.
    struct TEditor {
        QString field;  // the definition's field name, upper case
        QString column; // alias_field
        int type = 0;
        QWidget *widget = nullptr;
        QLabel *caption = nullptr;
    };
    const QList<TEditor> &Editors() const { return FEditors; }
    QWidget *EditorOf(const QString &field) const;
    QList<TAnyTableListingPanel *> ListingPanels() const;
    QPushButton *Button(const QString &key) const;
    QTabWidget *Pages() const { return FPages; }
    bool HasEdits() const; // a box or a listing panel's row changed since the card loaded
    static QWidget *MarkTarget(QWidget *editor); // the box that shows an editor's mark

    void FormClose() override;

private:
    TovSession &FSession;
    struct TFieldDef {
        int page = 1, nomer = 0, type = 0, isAlways = 0;
        QString name, note, length, spr, listValues, relation, parentSpr, addedTable;
    };
    QList<TFieldDef> ReadFieldDefs() const;
    QWidget *Page(int number, const QString &note);
    QWidget *CreateEditor(const TFieldDef &d, bool &fills, bool &noCaption);
    QWidget *CreateListingPanel(const TFieldDef &d);
    void OpenOverPanel(TAnyTableListingPanel *panel, TovRecordMode mode);
    void WatchChanges(QWidget *editor);
    void MarkEdited(QWidget *editor);
    void ClearMarks();
    void SetEditable(bool editable);
    void LoadEditors();
    void LoadEditor(const TEditor &e);
    QString StoreEditors(); // the first message of bad input, empty when all is stored
    QString StoreEditor(const TEditor &e);
    QString StoreText(const TEditor &e, TovField &f, const QString &text);
    QString StoreNumber(const TEditor &e, TovField &f, const TovNumberBox &box);
    QString CheckLength(const TEditor &e, const QString &text) const;
    QString StorePassword();
    void CopyCurrentRow();
    void WriteToServer();
    ovnet::ResolveDelta AddedTableDelta(const QString &table) const;
    void Finish();

    TovRecordMode FRecordMode = ovViewRecordMode;
    QList<TFieldDef> tFields;
    QList<QWidget *> slGroups;
    QList<TEditor> FEditors;
    QTabWidget *FPages = nullptr;
    QHash<QString, QPushButton *> FButtons;
    bool FLoading = false;
    bool FReturned = false;
    bool FRowsEdited = false; // a listing panel's row was saved
    QStringList FAddedTables; // joined by the record statement, written with the record
    QString FStoredPassword;  // the digest read with the record, kept when the box stays empty
};
