// Marks of a list's records: keys, the whole-list commands, the panel and the .INS file commands.

#include "TovInsertRecord.h"

#include "TovGridModel.h"

#include "dataaccess/ovDataSet.h"
#include "dataaccess/ovValue.h"
#include "ovDbGrid.h"
#include "shell/csOpenDialog.h"
#include "shell/ovCommonDialogs.h"
#include "shell/ovMsgQuest.h"
#include "text/TextLoading.h"
#include "TovGridView.h"
#include "TovInsFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>

namespace
{
// Only these two flags are tested bit by bit; Space instead compares the whole Shift value.
constexpr int ssAlt = 2, ssCtrl = 4; // the shift state's flags that the commands read

QString askFile(QFileDialog::AcceptMode mode, const QString &title, const QString &filter)
{
    TcsFileDialog dialog(DialogHostWindow(), mode);
    dialog.setWindowTitle(title);
    dialog.setNameFilter(ToolkitFileFilter(filter));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true); // a saved selection is simply replaced
    // A cancelled dialog, or an accepted one with no file, gives an empty string, which each
    // caller treats as "do nothing".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

// A value read as an identifier: null, or anything that is no integer, reads as 0.
qint64 idOf(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return 0;
    // If the conversion throws a std::exception, the value reads as 0, which is never marked, so
    // one bad field neither stops a walk nor a paint.
    try {
        return ovvalue::toInteger(value);
    } catch (const std::exception &) {
        return 0;
    }
}
} // namespace

void TovInsertRecord::SetGrid(TovDBGrid *grid)
{
    FGrid = grid;
    if (!grid)
        return;
    // The hook makes a new filter for each export. With no marks, no grid model or no grid it
    // returns an empty function. Otherwise the filter reads the row's FieldIDName value and tests
    // it against FMarks as they are when the filter runs; a null value reads as 0 and never
    // matches.
    grid->ExportMarkedRows = [this]() -> std::function<bool(int)> {
        if (!FGrid || FMarks.isEmpty() || !FGrid->GridModel())
            return {};
        const QString idField = FGrid->FieldIDName;
        return [this, idField](int sourceRow) {
            return FMarks.contains(FGrid->GridModel()->fieldValue(sourceRow, idField).toLongLong());
        };
    };
}

TovInsertRecord::TovInsertRecord(QObject *parent) : QObject(parent)
{
    // The defaults open real dialogs; callers may replace any member of Dialogs after
    // construction.
    Dialogs.selectFileToSave = [](const QString &title, const QString &filter) {
        return askFile(QFileDialog::AcceptSave, title, filter);
    };
    Dialogs.selectFileToOpen = [](const QString &title, const QString &filter) {
        return askFile(QFileDialog::AcceptOpen, title, filter);
    };
    Dialogs.askButtons = AskButtons;
    Dialogs.message = ShowMessage;
}

TovDataSet *TovInsertRecord::dataSet() const
{
    return FGrid ? FGrid->DataSet() : nullptr;
}

qint64 TovInsertRecord::currentId() const
{
    TovDataSet *ds = dataSet();
    // Only an open, non-empty data set that has the FFieldId field gives an identifier; every
    // other case gives 0.
    const TovField *f = ds && ds->Active() && !ds->IsEmpty() ? ds->FindField(FFieldId) : nullptr;
    return f ? idOf(f->Value()) : 0;
}

bool TovInsertRecord::editing() const
{
    const TovDataSet *ds = dataSet();
    return ds && (ds->state() == TovDataSet::State::Edit || ds->state() == TovDataSet::State::Insert);
}

// Marking one identifier, without refreshing the panel.
void TovInsertRecord::insertOne(qint64 IdRecord)
{
    // Zero, negative and already marked identifiers change nothing and fire no event, so
    // OnAfterInsertRecord fires once for each new mark.
    if (IdRecord <= 0 || FMarks.contains(IdRecord))
        return;
    TovDataSet *ds = dataSet();
    // Only a mark for the current record remembers a position; the others get NoBookmark, and
    // GotoInsertRecord then finds them with Locate. current can be true only if dataSet() returned
    // a set, because currentId is 0 without one.
    const bool current = !FFieldId.isEmpty() && currentId() == IdRecord;
    FMarks.insert(IdRecord, current ? ds->GetBookmark() : TovMarkList::NoBookmark);
    if (OnAfterInsertRecord)
        OnAfterInsertRecord(IdRecord);
}

void TovInsertRecord::DoInsert(qint64 IdRecord)
{
    insertOne(IdRecord);
    RefreshInsertPanel();
}

void TovInsertRecord::DoUnInsert(qint64 IdRecord)
{
    // The handler runs while the mark is still there; the panel is refreshed even when nothing was
    // removed.
    if (FMarks.contains(IdRecord)) {
        if (OnBeforeUnInsertRecord)
            OnBeforeUnInsertRecord(IdRecord);
        FMarks.remove(IdRecord);
    }
    RefreshInsertPanel();
}

void TovInsertRecord::ChangeInsertState(qint64 IdRecord)
{
    // 0 is what currentId gives when there is no record, so a toggle on an empty list does
    // nothing.
    if (IdRecord <= 0)
        return;
    if (FMarks.contains(IdRecord))
        DoUnInsert(IdRecord);
    else
        DoInsert(IdRecord);
}

// The walk runs with the controls off and without the after-scroll handler, so that neither the
// grid nor the form follows each step; records without an identifier are passed over.
void TovInsertRecord::DoInsertAll()
{
    TovDataSet *ds = dataSet();
    if (!ds || !ds->Active())
        return;
    ds->DisableControls();
    // The handler is taken out and replaced with null; it is put back after the walk, even when
    // the walk threw.
    const TovDataSet::Event afterScroll = std::exchange(ds->AfterScroll, nullptr);
    try {
        const TovField &f = ds->FieldByName(FFieldId);
        // Any std::exception from the field lookup or the walk ends the walk.
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const qint64 id = idOf(f.Value());
            // insert refuses 0 and identifiers that are already marked, so records with a null
            // identifier fire no event, and marks that already exist keep their old position.
            if (FMarks.insert(id, ds->GetBookmark())) {
                if (OnAfterInsertRecord)
                    OnAfterInsertRecord(id);
            }
        }
    } catch (const std::exception &) {
        // the records marked so far stay marked
    }
    ds->AfterScroll = afterScroll;
    try {
        // The move to the first record is tried even after a failure. Its own exception is
        // swallowed, so the controls are still enabled again.
        ds->First();
    } catch (const std::exception &) {
    }
    ds->EnableControls();
    RefreshInsertPanel();
}

void TovInsertRecord::DoUnInsertAll()
{
    // takeFirst removes the marks in text order, so the marks 10, 2 and 9 reach the handler as 10,
    // 2, 9. Unlike in DoUnInsert, each mark is already gone when its handler runs.
    while (!FMarks.isEmpty()) {
        const qint64 id = FMarks.takeFirst();
        if (OnBeforeUnInsertRecord)
            OnBeforeUnInsertRecord(id);
    }
    RefreshInsertPanel();
}

void TovInsertRecord::GotoInsertRecord(qint64 IdRecord)
{
    TovDataSet *ds = dataSet();
    if (!ds || !FMarks.contains(IdRecord))
        return;
    // The remembered position is tried first. If there is none, it throws, or it lands on another
    // record, Locate by FFieldId finds the record.
    const qint64 bookmark = FMarks.bookmark(IdRecord);
    if (bookmark != TovMarkList::NoBookmark) {
        try {
            ds->GotoBookmark(bookmark);
        } catch (const std::exception &) {
            // a stale position: the identifier still finds the record
        }
    }
    if (currentId() != IdRecord)
        ds->Locate(FFieldId, {QVariant(qlonglong(IdRecord))});
}

void TovInsertRecord::RefreshInsertPanel()
{
    if (FInsertPanel) {
        const QString caption = TextByKey(QStringLiteral("insmarkedcount")).arg(CountInsert());
        // The text is set only when it differs; the panel is hidden while the count is 0.
        if (FInsertPanel->text() != caption)
            FInsertPanel->setText(caption);
        FInsertPanel->setVisible(CountInsert() > 0);
    }
    if (OnRefreshInsertPanel)
        OnRefreshInsertPanel(this);
}

void TovInsertRecord::repaintGrid() const
{
    if (!FGrid)
        return;
    // Both bands are repainted, since either one may show the marked rows.
    FGrid->View()->viewport()->update();
    FGrid->FixedView()->viewport()->update();
}

void TovInsertRecord::toggleCurrent(bool moveDown)
{
    ChangeInsertState(currentId());
    try {
        // The Down key is posted rather than sent, so the event loop moves the view after this key
        // handling returns, and the next plain Space marks the next row.
        if (moveDown)
            QCoreApplication::postEvent(FGrid->View(),
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
        repaintGrid();
    } catch (const std::exception &) {
    }
}

// The key goes on to the host whatever is done here.
void TovInsertRecord::KeyDown(int Key, int Shift)
{
    if (!FGrid)
        return;
    // Space is left to the incremental search while the search holds text, and to editing while a
    // record is edited.
    const bool searching = FGrid->IncSearch() && !FGrid->SearchText().isEmpty();
    // Plain Space toggles the mark and moves down; Space with Shift equal to
    // TovDBGrid::AllShiftFlags toggles it without moving.
    if (Key == Qt::Key_Space && (Shift == 0 || Shift == TovDBGrid::AllShiftFlags)) {
        if (!editing() && !searching)
            toggleCurrent(Shift == 0);
    } else if ((Key == Qt::Key_A || Key == Qt::Key_D) && Shift == ssCtrl) {
        if (editing())
            return;
        if (Key == Qt::Key_A)
            DoInsertAll();
        else
            DoUnInsertAll();
        if (TovDataSet *ds = dataSet(); ds && ds->Active())
            ds->First();
    } else if (Key == Qt::Key_C && (Shift & (ssCtrl | ssAlt)) == (ssCtrl | ssAlt)) {
        SaveToFile();
    } else if (Key == Qt::Key_V && (Shift & (ssCtrl | ssAlt)) == (ssCtrl | ssAlt)) {
        LoadFromFile();
    }
}

void TovInsertRecord::SaveToFile()
{
    // With no marks the user is told so, and no file dialog opens.
    if (FMarks.isEmpty()) {
        Dialogs.message(TextByKey(QStringLiteral("insnomarks")));
        return;
    }
    const QString chosen = Dialogs.selectFileToSave(TextByKey(QStringLiteral("inssavetitle")),
                                                    TextByKey(QStringLiteral("insfilter")));
    if (chosen.isEmpty())
        return;
    // ".INS" is added when missing and the path is made absolute, so the messages show the full
    // name; "sel" chosen in the working directory becomes that directory's "sel.INS".
    const QString path = QFileInfo(TovInsFile::FileName(chosen)).absoluteFilePath();
    try {
        // S_Id lists the marks in text order, so the file is written in that order.
        TovInsFile::Write(path, S_Id());
    } catch (const std::exception &e) { // the command ends; the marks stay as they are
        Dialogs.message(TextByKey(QStringLiteral("inswritefailed")).arg(path, QString::fromUtf8(e.what())));
        return;
    }
    Dialogs.message(TextByKey(QStringLiteral("insfilemade")).arg(path));
}

// Identifiers are not checked against the list: marks for records it does not show are kept.
void TovInsertRecord::LoadFromFile()
{
    const QString chosen = Dialogs.selectFileToOpen(TextByKey(QStringLiteral("insloadtitle")),
                                                    TextByKey(QStringLiteral("insfilter")));
    if (chosen.isEmpty())
        return;
    const QString path = QFileInfo(TovInsFile::FileName(chosen)).absoluteFilePath();
    // The extension is added before the existence check, so choosing "sel" opens "sel.INS".
    if (!QFileInfo::exists(path)) {
        Dialogs.message(TextByKey(QStringLiteral("insfilenotfound")).arg(path));
        return;
    }
    repaintGrid();
    TovDataSet *ds = dataSet();
    // Controls stay off for the whole load and are enabled again on both the failure path and the
    // success path, each time before the message.
    if (ds)
        ds->DisableControls();
    // The loaded count is how much the marks grew, so repeats in the file and identifiers already
    // marked are not counted. With 3 marks that include 7, a file of 5, 5, 7 reports 1.
    const int before = CountInsert();
    TovInsFile::Contents contents;
    try {
        contents = TovInsFile::Read(path);
    } catch (const std::exception &e) {
        if (ds)
            ds->EnableControls();
        Dialogs.message(TextByKey(QStringLiteral("insreadfailed")).arg(path, QString::fromUtf8(e.what())));
        return;
    }
    // Each identifier is marked without refreshing the panel; the panel is refreshed once after
    // the whole file.
    for (qint64 id : std::as_const(contents.ids))
        insertOne(id);
    RefreshInsertPanel();
    repaintGrid();
    QString text = TextByKey(QStringLiteral("insloaded")).arg(CountInsert() - before);
    if (contents.junkLines > 0) // one word for the whole file, never one per line
        text += u'\n' + TextByKey(QStringLiteral("insjunklines")).arg(contents.junkLines);
    if (ds)
        ds->EnableControls();
    Dialogs.message(text);
}

void TovInsertRecord::MakeS_InsertDocsCopy(const QString &Caption, qint64 CurrentId)
{
    FDocsCopy.clear();
    // With no marks, the current identifier alone is taken without asking. Otherwise answer 1
    // takes the current record, answer 2 takes all marks in text order, and any other answer
    // leaves the list empty.
    if (FMarks.isEmpty()) {
        FDocsCopy << QString::number(CurrentId);
        return;
    }
    const int answer = Dialogs.askButtons(Caption, TextByKey(QStringLiteral("insdocsquestion")),
                                          TextByKey(QStringLiteral("insdocsbuttons")));
    if (answer == 1)
        FDocsCopy << QString::number(CurrentId);
    else if (answer == 2)
        FDocsCopy = S_Id();
}

void TovInsertRecord::oncxGetIconIndex(QObject *, int GridRecord, int, int, const QString &, const QVariant &,
                                       int &Index) const
{
    if (!FGrid)
        return;
    const TovDataSet *ds = dataSet();
    // The identifier is read from the field behind the grid's IDIndex column at the given data set
    // row, not from the Value argument.
    const TovColumn *idColumn = FGrid->Columns(FGrid->IDIndex);
    const TovField *f = ds && ds->Active() && idColumn ? ds->FindField(idColumn->FieldName()) : nullptr;
    // A closed set, a missing column or field, or a row outside 0 to RecordCount-1 gives index 0.
    if (!f || GridRecord < 0 || GridRecord >= ds->RecordCount()) {
        Index = 0;
        return;
    }
    const QVariant value = ds->valueAt(GridRecord, f->Index());
    // 1 shows the mark; TovDBGrid::IndicatorImage shows only indexes above 0.
    Index = FMarks.contains(idOf(value)) ? 1 : 0;
}

void TovInsertRecord::GetImageComboBoxDisplayValue(const QVariant &AEditValue, QString &,
                                                   int &AImageIndex) const
{
    bool ok = false;
    // The edit value is read as trimmed text, so " 42 " matches mark 42; text that is not an
    // integer, or is not marked, gets -1.
    const qint64 id = ovvalue::toString(AEditValue).trimmed().toLongLong(&ok);
    AImageIndex = ok && FMarks.contains(id) ? 1 : -1;
}
