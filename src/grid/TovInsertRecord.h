#pragma once

#include "TovMarkList.h"

#include <functional>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

class TovDataSet;
class TovDBGrid;

// The marks of one list grid: identifiers of records the user picked for an operation on all of them
// (printing, copying, a packet of documents), shown in the grid's row indicator, kept in .INS files.
// The host form passes its grid's keys to KeyDown and answers the grid's indicator question with
// oncxGetIconIndex. Identifiers are positive 64-bit integers; null, zero and negative ones are never
// marked, whichever way they come.
class TovInsertRecord : public QObject
{
    Q_OBJECT
public:
    using TovInsertRecordEvent = std::function<void(qint64 IdRecord)>;
    using TNotifyEvent = std::function<void(TovInsertRecord *Sender)>;

    // The dialogs the commands use; tests put their own answers in.
    struct TDialogs {
        std::function<QString(const QString &title, const QString &filter)> selectFileToSave;
        std::function<QString(const QString &title, const QString &filter)> selectFileToOpen;
        std::function<int(const QString &caption, const QString &message, const QString &buttons)> askButtons;
        std::function<void(const QString &text)> message;
    };
    TDialogs Dialogs;

    explicit TovInsertRecord(QObject *parent = nullptr);

    TovDBGrid *Grid() const { return FGrid; }
    // Also offers the grid's export the marked rows (see TovDBGrid::ExportMarkedRows).
    void SetGrid(TovDBGrid *grid);
    QLabel *InsertPanel() const { return FInsertPanel; }
    void SetInsertPanel(QLabel *panel) { FInsertPanel = panel; }
    QString FieldId() const { return FFieldId; }
    void SetFieldId(const QString &name) { FFieldId = name.toUpper(); }
    QString FieldIns() const { return FFieldIns.isEmpty() ? FFieldId : FFieldIns; }
    void SetFieldIns(const QString &name) { FFieldIns = name.toUpper(); }

    TovInsertRecordEvent OnAfterInsertRecord;
    TovInsertRecordEvent OnBeforeUnInsertRecord;
    TNotifyEvent OnRefreshInsertPanel;

    int CountInsert() const { return FMarks.count(); }
    bool IsInserted(qint64 IdRecord) const { return FMarks.contains(IdRecord); }
    QStringList S_Id() const { return FMarks.texts(); }
    QStringList S_InsertDocsCopy() const { return FDocsCopy; }
    QString ListId() const { return S_Id().join(u','); }

    void DoInsert(qint64 IdRecord);
    void DoUnInsert(qint64 IdRecord);
    void ChangeInsertState(qint64 IdRecord);
    void DoInsertAll();
    void DoUnInsertAll();
    void GotoInsertRecord(qint64 IdRecord);
    void SaveToFile();
    void LoadFromFile();
    void MakeS_InsertDocsCopy(const QString &Caption, qint64 CurrentId);
    void KeyDown(int Key, int Shift);
    void RefreshInsertPanel();

    void oncxGetIconIndex(QObject *Sender, int GridRecord, int nCol, int nRow, const QString &FieldName,
                          const QVariant &Value, int &Index) const;
    void GetImageComboBoxDisplayValue(const QVariant &AEditValue, QString &AText, int &AImageIndex) const;

private:
    TovDataSet *dataSet() const;
    qint64 currentId() const; // the current record's identifier, 0 for none or null
    bool editing() const;
    void insertOne(qint64 IdRecord);
    void toggleCurrent(bool moveDown);
    void repaintGrid() const;

    QPointer<TovDBGrid> FGrid;
    QPointer<QLabel> FInsertPanel;
    QString FFieldId;
    QString FFieldIns;
    TovMarkList FMarks;
    QStringList FDocsCopy;
};
