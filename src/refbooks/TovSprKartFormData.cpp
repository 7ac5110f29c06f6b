// The record card's data: loading the editors, the modes, checking and saving, cancelling.

#include "dataaccess/baseMainSettings.h"

#include "dataaccess/ovDataError.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"
#include "net/ovCodePages.h"
#include "net/OvError.h"
#include "net/WireError.h"
#include "shell/TovDateBox.h"
#include "TAnyTableListingPanel.h"
#include "text/ErrorTexts.h"
#include "text/TextLoading.h"
#include "TfAnyTableFiltered.h"
#include "TfEntityListForm.h"
#include "TovColorBox.h"
#include "TovNumberBox.h"
#include "TovPathBox.h"
#include "TovPictureBox.h"
#include "TovRecordLock.h"
#include "TovSprKartForm.h"
#include "TovSprPanelCode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolButton>

namespace
{
// Only the book with this alias has its password column hashed by StorePassword.
const QString kPasswordBook = QStringLiteral("OVUSERPSW");
const QString kPasswordColumn = QStringLiteral("OVUSERPSW_USERPASSWORD");
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kDateTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");

} // namespace

// Every kind of editor connects its own change signal to MarkEdited. Listing panels and buttons
// get none; a panel reports its rows through OnRowsChanged instead.
void TovSprKartForm::WatchChanges(QWidget *editor)
{
    auto mark = [this, editor] { MarkEdited(editor); };
    if (auto *e = qobject_cast<QLineEdit *>(editor))
        connect(e, &QLineEdit::textChanged, this, mark);
    else if (auto *c = qobject_cast<QComboBox *>(editor))
        connect(c, &QComboBox::currentTextChanged, this, mark);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(editor))
        connect(m, &QPlainTextEdit::textChanged, this, mark);
    else if (auto *b = qobject_cast<QCheckBox *>(editor))
        connect(b, &QCheckBox::stateChanged, this, mark);
    else if (auto *s = qobject_cast<QSpinBox *>(editor))
        connect(s, &QSpinBox::valueChanged, this, mark);
    else if (auto *p = qobject_cast<TovPanelCode *>(editor))
        connect(p->CodeEdit(), &QLineEdit::textChanged, this, mark);
    else if (auto *d = qobject_cast<TovDateBox *>(editor))
        connect(d, &TovDateBox::changed, this, mark);
    else if (auto *n = qobject_cast<TovNumberBox *>(editor))
        connect(n, &TovNumberBox::changed, this, mark);
    else if (auto *f = qobject_cast<TovPathBox *>(editor))
        connect(f, &TovPathBox::changed, this, mark);
    else if (auto *c = qobject_cast<TovColorBox *>(editor))
        connect(c, &TovColorBox::changed, this, mark);
    else if (auto *pic = qobject_cast<TovPictureBox *>(editor))
        connect(pic, &TovPictureBox::changed, this, mark);
}

// The box inside a composite editor carries its mark.
QWidget *TovSprKartForm::MarkTarget(QWidget *editor)
{
    // The mark goes on the inner box because the outer widget of a composite editor is not the
    // part the user sees as the field.
    if (auto *code = qobject_cast<TovPanelCode *>(editor))
        return code->CodeEdit();
    if (auto *d = qobject_cast<TovDateBox *>(editor))
        return d->Edit();
    if (auto *n = qobject_cast<TovNumberBox *>(editor))
        return n->Edit();
    if (auto *f = qobject_cast<TovPathBox *>(editor))
        return f->Edit();
    if (auto *c = qobject_cast<TovColorBox *>(editor))
        return c->Swatch();
    if (auto *pic = qobject_cast<TovPictureBox *>(editor))
        return pic->View();
    return editor;
}

// A style sheet, not the palette: the skin's style sheet would hide a palette colour.
void TovSprKartForm::MarkEdited(QWidget *editor)
{
    // Values set by LoadEditors are not user edits, so they leave no mark.
    if (FLoading)
        return;
    QWidget *target = MarkTarget(editor);
    // In view mode a change clears the mark rather than setting one.
    const bool edited = FRecordMode != ovViewRecordMode;
    target->setStyleSheet(edited ? QStringLiteral("background-color: #FFFFDF;") : QString());
    // HasEdits reads this property rather than the style, so the two must always be set together.
    target->setProperty("edited", edited);
}

void TovSprKartForm::ClearMarks()
{
    for (const TEditor &e : FEditors) {
        // A reload makes every editor unmarked again, so HasEdits starts from false.
        MarkTarget(e.widget)->setStyleSheet(QString());
        MarkTarget(e.widget)->setProperty("edited", false);
    }
}

bool TovSprKartForm::HasEdits() const
{
    // A saved panel row counts even when no box is marked.
    if (FRowsEdited)
        return true;
    for (const TEditor &e : FEditors)
        if (MarkTarget(e.widget)->property("edited").toBool())
            return true;
    return false;
}

void TovSprKartForm::SetEditable(bool editable)
{
    for (const TEditor &e : FEditors) {
        // Combo boxes and check boxes have no read-only state here, so they are disabled instead;
        // buttons are left as they are.
        if (auto *l = qobject_cast<QLineEdit *>(e.widget))
            l->setReadOnly(!editable);
        else if (auto *m = qobject_cast<QPlainTextEdit *>(e.widget))
            m->setReadOnly(!editable);
        else if (auto *s = qobject_cast<QSpinBox *>(e.widget))
            s->setReadOnly(!editable);
        else if (auto *p = qobject_cast<TovPanelCode *>(e.widget))
            p->SetReadOnlyPanel(!editable);
        else if (auto *panel = qobject_cast<TAnyTableListingPanel *>(e.widget))
            panel->SetReadOnly(!editable);
        else if (auto *d = qobject_cast<TovDateBox *>(e.widget))
            d->SetReadOnly(!editable);
        else if (auto *n = qobject_cast<TovNumberBox *>(e.widget))
            n->SetReadOnly(!editable);
        else if (auto *f = qobject_cast<TovPathBox *>(e.widget))
            f->SetReadOnly(!editable);
        else if (auto *c = qobject_cast<TovColorBox *>(e.widget))
            c->SetReadOnly(!editable);
        else if (auto *pic = qobject_cast<TovPictureBox *>(e.widget))
            pic->SetReadOnly(!editable);
        else if (qobject_cast<QComboBox *>(e.widget) || qobject_cast<QCheckBox *>(e.widget))
            e.widget->setEnabled(editable);
    }
}

void TovSprKartForm::LoadData()
{
    // For a server record, LocalTable points at q. When copying, the source record is read, so the
    // editors show its values.
    if (!isLocalTable) {
        LocalTable = q;
        q->Close();
        q->ParamByName(QStringLiteral("ID")).SetAsInteger(IdSource > 0 ? IdSource : IdRecord);
        q->Open();
    }
    for (TAnyTableListingPanel *panel : ListingPanels()) {
        // The panels read the source record's rows too; for a new or copied record, SetRecordMode
        // then points them at IdRecord.
        panel->SetRelationValue(IdSource > 0 ? IdSource : IdRecord);
        panel->ReadData();
    }
    LoadEditors();
}

void TovSprKartForm::LoadEditors()
{
    FLoading = true;
    for (const TEditor &e : FEditors)
        LoadEditor(e);
    FLoading = false;
    ClearMarks();
}

void TovSprKartForm::LoadEditor(const TEditor &e)
{
    // An empty table, or a column the statement does not select, loads the editor as blank.
    const TovField *f = LocalTable && !LocalTable->IsEmpty() ? LocalTable->FindField(e.column) : nullptr;
    const bool none = !f || f->IsNull();
    if (auto *code = qobject_cast<TovSprPanelCode *>(e.widget))
        code->SetIdValue(none ? 0 : f->AsInteger());
    else if (auto *free = qobject_cast<TovPanelCode *>(e.widget))
        free->SetEditCodeText(none ? QString() : f->AsString());
    else if (auto *d = qobject_cast<TovDateBox *>(e.widget))
        d->SetValue(none ? QDateTime() : f->AsDateTime());
    else if (auto *n = qobject_cast<TovNumberBox *>(e.widget))
        n->SetValue(none ? QVariant() : QVariant(f->AsString()));
    else if (auto *path = qobject_cast<TovPathBox *>(e.widget))
        path->SetText(none ? QString() : f->AsString());
    else if (auto *colour = qobject_cast<TovColorBox *>(e.widget))
        colour->SetValue(none ? std::nullopt : std::optional<qint64>(f->AsInteger()));
    else if (auto *pic = qobject_cast<TovPictureBox *>(e.widget))
        pic->SetValue(none ? QByteArray() : f->Value().toByteArray());
    else if (auto *l = qobject_cast<QLineEdit *>(e.widget))
        l->setText(none || e.column == kPasswordColumn ? QString() : f->AsString());
    else if (auto *c = qobject_cast<QComboBox *>(e.widget))
        e.type == 10 ? c->setCurrentIndex(none ? -1 : int(f->AsInteger()))
                     : c->setCurrentText(none ? QString() : f->AsString());
    else if (auto *m = qobject_cast<QPlainTextEdit *>(e.widget))
        m->setPlainText(none ? QString() : f->AsString());
    else if (auto *b = qobject_cast<QCheckBox *>(e.widget))
        b->setCheckState(none ? Qt::PartiallyChecked : f->AsInteger() == 1 ? Qt::Checked : Qt::Unchecked);
    else if (auto *s = qobject_cast<QSpinBox *>(e.widget))
        s->setValue(none ? 0 : int(f->AsInteger()));
}

void TovSprKartForm::SetRecordMode(TovRecordMode mode)
{
    // Switching a server record to edit takes its lock; held by another, the card stays as it is.
    if (mode == ovEditRecordMode && FRecordMode == ovViewRecordMode && !isLocalTable && Lock &&
        !Lock->Held() && !Lock->Take(true)) {
        // The click already checked the button, so it is unchecked again to match the unchanged
        // mode.
        Button(QStringLiteral("changing"))->setChecked(false);
        return;
    }
    // This is worked out before the mode changes, so a row already in Edit or Insert is neither
    // edited twice nor reloaded.
    const bool inEdit =
        LocalTable->state() == TovDataSet::State::Edit || LocalTable->state() == TovDataSet::State::Insert;
    FRecordMode = mode;
    for (const char *key : {"prosmotr", "changing", "save"})
        Button(QLatin1String(key))->hide();
    Button(QStringLiteral("prosmotr"))->show();
    Button(QStringLiteral("changing"))->show();
    Button(QStringLiteral("prosmotr"))->setChecked(mode == ovViewRecordMode);
    Button(QStringLiteral("changing"))->setChecked(mode != ovViewRecordMode);
    if (mode == ovViewRecordMode) {
        // Going back to view drops unposted changes and reloads the editors from the row as it
        // was.
        if (inEdit)
            LocalTable->Cancel();
        SetEditable(false);
        LoadEditors();
        return;
    }
    Button(QStringLiteral("save"))->show();
    SetEditable(true);
    if (mode == ovEditRecordMode && !inEdit)
        LocalTable->Edit();
    if (mode == ovNewRecordMode)
        LocalTable->Append();
    if (mode == ovCopyRecordMode)
        CopyCurrentRow();
    // The digest is kept only when editing an existing record. The column is cleared so that
    // StorePassword sees empty unless a new password is typed, which means a new or copied record
    // must be given a password.
    if (const TovField *pw = LocalTable->FindField(kPasswordColumn)) {
        FStoredPassword = mode == ovEditRecordMode ? pw->AsString() : QString();
        LocalTable->FieldByName(kPasswordColumn).Clear();
    }
    if (mode == ovNewRecordMode || mode == ovCopyRecordMode) {
        // The row takes the new id, a nested card also sets the relation to its parent, and the
        // panels point at the new id so their rows attach to the new record.
        LocalTable->FieldByName(QStringLiteral("ID")).SetAsInteger(IdRecord);
        if (!RelationField.isEmpty())
            if (TovField *rel = LocalTable->FindField(AliasName + u'_' + RelationField))
                rel->SetAsInteger(RelationValue);
        for (TAnyTableListingPanel *panel : ListingPanels())
            panel->SetRelationValue(IdRecord);
    }
    // An edit that was already in progress keeps the typed values in the editors; every other mode
    // reloads them from the row.
    if (mode != ovEditRecordMode || !inEdit)
        LoadEditors();
}

// A column that refuses its value is skipped.
void TovSprKartForm::CopyCurrentRow()
{
    // The values are read before Append, because Append moves the table to the new empty row.
    QVariantList values;
    for (int i = 0; i < LocalTable->FieldCount(); ++i)
        values << LocalTable->Fields(i)->Value();
    LocalTable->Append();
    for (int i = 0; i < LocalTable->FieldCount(); ++i) {
        try {
            LocalTable->Fields(i)->SetValue(values[i]);
        } catch (const TovDataError &) {
        }
    }
}

QString TovSprKartForm::CheckLength(const TEditor &e, const QString &text) const
{
    const TovField *f = LocalTable->FindField(e.column);
    const bool textual = f && (f->DataType() == ovnet::FieldType::Text);
    // A text column of size 20 given 25 characters returns the message with the caption, 25 and
    // 20; a column of size 0 is not checked.
    if (textual && f->Size() > 0 && text.size() > f->Size())
        return TextByKey(QStringLiteral("karttoolong"))
            .arg(e.caption ? e.caption->text() : e.field)
            .arg(text.size())
            .arg(f->Size());
    return QString();
}

QString TovSprKartForm::StoreEditors()
{
    // Storing stops at the first bad value and focuses its editor; the password is handled last,
    // after every box has been stored.
    for (const TEditor &e : FEditors) {
        const QString error = StoreEditor(e);
        if (!error.isEmpty()) {
            e.widget->setFocus();
            return error;
        }
    }
    return StorePassword();
}

QString TovSprKartForm::StoreEditor(const TEditor &e)
{
    const QString label = e.caption ? e.caption->text() : e.field;
    if (auto *code = qobject_cast<TovSprPanelCode *>(e.widget)) {
        // A code typed without leaving the box has not been looked up yet, so AfterSetCode looks
        // it up now.
        const QString typed = code->EditCodeText().trimmed();
        if (typed != code->Code().trimmed())
            code->AfterSetCode(); // typed and saved without leaving the box
        // A typed code that finds no record is an error; an empty code stores a null id.
        if (!typed.isEmpty() && code->GetId() == 0) {
            code->CodeEdit()->setText(typed); // kept for the user to correct
            return TextByKey(QStringLiteral("kartcodenotfound")).arg(label, typed);
        }
        if (TovField *f = LocalTable->FindField(code->OuterFieldName))
            f->SetValue(code->GetId() > 0 ? QVariant(code->GetId()) : QVariant());
        // The companion _N column, if the statement selects it, takes the displayed name.
        if (TovField *n = LocalTable->FindField(code->OuterFieldName + QStringLiteral("_N")))
            n->SetAsString(code->EditNameText());
        return QString();
    }
    TovField *f = LocalTable->FindField(e.column);
    // Type 10 combos store their index, not the text, and do so before the missing-column check
    // below.
    if (auto *c = qobject_cast<QComboBox *>(e.widget); c && e.type == 10) {
        if (f)
            f->SetAsInteger(c->currentIndex());
        return QString();
    }
    if (!f)
        return QString(); // not selected by the record statement: stays empty
    if (auto *n = qobject_cast<TovNumberBox *>(e.widget))
        return StoreNumber(e, *f, *n);
    if (auto *colour = qobject_cast<TovColorBox *>(e.widget)) {
        f->SetValue(colour->Value() ? QVariant(*colour->Value()) : QVariant());
        return QString();
    }
    if (auto *pic = qobject_cast<TovPictureBox *>(e.widget)) {
        f->SetValue(pic->IsEmpty() ? QVariant() : QVariant(pic->Value()));
        return QString();
    }
    QString text;
    if (auto *free = qobject_cast<TovPanelCode *>(e.widget))
        text = free->EditCodeText();
    else if (auto *d = qobject_cast<TovDateBox *>(e.widget))
        text = d->Text();
    else if (auto *path = qobject_cast<TovPathBox *>(e.widget))
        text = path->Text();
    else if (auto *l = qobject_cast<QLineEdit *>(e.widget))
        text = l->text();
    else if (auto *c = qobject_cast<QComboBox *>(e.widget))
        text = c->currentText();
    else if (auto *m = qobject_cast<QPlainTextEdit *>(e.widget))
        text = m->toPlainText();
    else if (auto *b = qobject_cast<QCheckBox *>(e.widget)) {
        f->SetValue(b->checkState() == Qt::PartiallyChecked ? QVariant() : QVariant(b->isChecked() ? 1 : 0));
        return QString();
    } else if (auto *s = qobject_cast<QSpinBox *>(e.widget)) {
        f->SetAsInteger(s->value());
        return QString();
    } else
        return QString();
    return StoreText(e, *f, text);
}

// A typed text into its column: numbers and dates are checked, texts against the column's size.
QString TovSprKartForm::StoreText(const TEditor &e, TovField &f, const QString &text)
{
    const QString label = e.caption ? e.caption->text() : e.field;
    // A blank entry clears the column, except for plain text (0) and memo (7) editors, which keep
    // their text as typed.
    if (text.trimmed().isEmpty() && e.type != 0 && e.type != 7) {
        f.Clear();
        return QString();
    }
    if (e.type == 4 || e.type == 19) {
        const QString format = e.type == 4 ? kDateFormat : kDateTimeFormat;
        // A date without time is parsed as dd.MM.yyyy at midnight, and a date with time as
        // dd.MM.yyyy hh:mm:ss; text that does not fit the format returns the message with its
        // hint.
        const QDateTime when = e.type == 4 ? QDateTime(QDate::fromString(text.trimmed(), format), QTime(0, 0))
                                           : QDateTime::fromString(text.trimmed(), format);
        if (!when.isValid())
            return TextByKey(QStringLiteral("kartbaddate"))
                .arg(label, text,
                     TextByKey(QLatin1String(e.type == 4 ? "kartdatehint" : "kartdatetimehint")));
        f.SetValue(e.type == 4 ? QVariant(when.date()) : QVariant(when));
        return QString();
    }
    const QString error = CheckLength(e, text);
    if (error.isEmpty())
        f.SetValue(text.isEmpty() && f.IsNull() ? QVariant() : QVariant(text));
    return error;
}

// A number within the mask: no minus unless it allows one, no more decimals than it has.
QString TovSprKartForm::StoreNumber(const TEditor &e, TovField &f, const TovNumberBox &box)
{
    const QString label = e.caption ? e.caption->text() : e.field;
    if (box.Text().trimmed().isEmpty()) {
        f.Clear();
        return QString();
    }
    const auto plain = box.Plain();
    // An empty Plain result means the text is not a number.
    if (!plain)
        return TextByKey(QStringLiteral("kartbadnumber")).arg(label, box.Text());
    if (plain->startsWith(u'-') && !box.AllowsNegative())
        return TextByKey(QStringLiteral("kartnegative")).arg(label);
    const qsizetype dot = plain->indexOf(u'.');
    // With 2 decimals, "3.14159" has 5 digits after the dot and is stored as "3.14"; "3.1" is
    // stored as typed.
    const bool tooPrecise = dot >= 0 && plain->size() - dot - 1 > box.Decimals();
    f.SetAsString(tooPrecise ? QString::number(plain->toDouble(), 'f', box.Decimals()) : *plain);
    return QString();
}

// The stored digest stays when the box is left empty; a new user needs a password.
QString TovSprKartForm::StorePassword()
{
    // Only the book with the password alias has this column handled here; for every other book
    // this step does nothing.
    TovField *pw = AliasName.compare(kPasswordBook, Qt::CaseInsensitive) == 0
                       ? LocalTable->FindField(kPasswordColumn)
                       : nullptr;
    if (!pw)
        return QString();
    const QString typed = pw->AsString();
    if (typed.isEmpty()) {
        // A new or copied user with an empty box is refused.
        if (FRecordMode != ovEditRecordMode)
            return TextByKey(QStringLiteral("kartpasswordneeded"));
        // When editing, an empty box puts the digest read at the start back, or null if there was
        // none.
        pw->SetValue(FStoredPassword.isEmpty() ? QVariant() : QVariant(FStoredPassword));
        return QString();
    }
    // The stored value is the MD5 of the text's cp1251 bytes, written as 32 upper-case hex digits.
    pw->SetAsString(QString::fromLatin1(
        QCryptographicHash::hash(ovutil::ToCp1251(typed), QCryptographicHash::Md5).toHex().toUpper()));
    return QString();
}

bool TovSprKartForm::Save()
{
    if (FRecordMode == ovViewRecordMode)
        return false;
    try {
        // A row still in browse state cannot take values, so it is put into Edit first.
        if (LocalTable->state() == TovDataSet::State::Browse)
            LocalTable->Edit();
        const QString error = StoreEditors();
        if (!error.isEmpty()) {
            FSession.Dialogs().Message(error);
            return false;
        }
        if (isLocalTable) {
            TovField &mark = LocalTable->FieldByName(QStringLiteral("ISEDIT"));
            const bool fresh = FRecordMode == ovNewRecordMode || FRecordMode == ovCopyRecordMode;
            // ISEDIT is 2 for a new or copied local row and at least 1 for an edited one, so a new
            // row edited again stays 2.
            mark.SetAsInteger(fresh ? 2 : qMax<qint64>(mark.AsInteger(), 1));
        }
        // The row is posted before the server write, so a failed write leaves the posted row, and
        // the editors keep their values for another try.
        LocalTable->Post();
        if (!isLocalTable)
            WriteToServer();
    } catch (const ovnet::OvError &e) {
        // the typed values stay in the editors and in the row; saving again retries
        FSession.Dialogs().Message(
            TextByKey(QStringLiteral("kartsavefailed")).arg(UserErrorText(e.message())));
        return false;
    }
    Saved = true;
    FSession.Dialogs().Notice(TextByKey(QStringLiteral("datasaved")), true);
    Finish();
    return true;
}

// The record first, then the rows of its listing panels: one request, one transaction.
void TovSprKartForm::WriteToServer()
{
    // The record's own changes go first, then the added tables, then the panels' rows, all in one
    // resolve call.
    QList<ovnet::ResolveDelta> deltas{q->PendingDelta()};
    for (const QString &table : FAddedTables)
        deltas << AddedTableDelta(table);
    for (TAnyTableListingPanel *panel : ListingPanels())
        deltas << panel->PendingDeltas();
    try {
        q->Client()->resolve(deltas);
    } catch (const ovnet::WireError &e) {
        // The wire error becomes a TovDataError carrying the server's message and engine code.
        throw TovDataError(e.message(), e.engineCode());
    }
    // The pending changes are marked as resolved only after the server accepted them all.
    q->ChangesResolved();
    for (TAnyTableListingPanel *panel : ListingPanels())
        panel->ChangesWritten();
}

// The record's row of an added table (same identifier): changed when it is there, else inserted
// when the card gives it any value. Its row as stored now is what the change is measured from.
ovnet::ResolveDelta TovSprKartForm::AddedTableDelta(const QString &table) const
{
    ovnet::ResolveDelta d;
    d.table = table;
    d.keyFields = {QStringLiteral("ID")};
    d.columns << ovnet::WireColumn{QStringLiteral("ID"), ovnet::FieldType::Integer, 4, 0, table,
                                   QStringLiteral("ID")};
    // The new row starts with the record's id, in the same column order as the names list.
    QVariantList now{IdRecord};
    bool anyValue = false;
    QStringList names{QStringLiteral("ID")};
    for (const ovnet::WireColumn &c : q->columns()) {
        // Only columns that belong to this added table and name their own field are written.
        if (c.relation.compare(table, Qt::CaseInsensitive) != 0 || c.field.isEmpty())
            continue;
        ovnet::WireColumn own = c;
        own.name = c.field;
        d.columns << own;
        names << c.field;
        now << q->FieldByName(c.name).Value();
        anyValue = anyValue || !now.last().isNull();
    }
    // With only the ID column there is nothing to write, so an empty delta is returned.
    if (d.columns.size() < 2)
        return {};
    std::unique_ptr<TovQuery> stored(CreateQuery(FSession, nullptr));
    stored->SetSQLText(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                       QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ID = :ID"));
    stored->ParamByName(QStringLiteral("ID")).SetAsInteger(IdRecord);
    stored->Open();
    // With no stored row and every value null, the delta carries no rows, so no empty row is
    // inserted.
    if (stored->IsEmpty()) {
        if (anyValue)
            d.inserted << now;
        return d;
    }
    QVariantList was;
    // The stored row is read in the same column order as the new row, so the two compare column by
    // column.
    for (int i = 0; i < stored->FieldCount(); ++i)
        was << stored->Fields(i)->Value();
    d.oldRows << was;
    d.newRows << now;
    return d;
}

void TovSprKartForm::CancelCard(bool ask)
{
    // The question is asked only in an editing mode with edits; answering no keeps the card open.
    if (ask && FRecordMode != ovViewRecordMode && HasEdits() &&
        !FSession.Dialogs().AskYesNo(windowTitle(), TextByKey(QStringLiteral("kartcancelask"))))
        return;
    Finish();
}

// Every way out (save, cancel, the tab or the program closing) drops the unsaved row and returns
// to the opener once, whose handler releases the record's lock.
void TovSprKartForm::Finish()
{
    // Close triggers FormClose, which calls Finish again; this flag makes that second call return
    // at once.
    if (FReturned)
        return;
    FReturned = true;
    // A row left in Edit or Insert is cancelled, so the table or its query is not left mid-change.
    if (LocalTable &&
        (LocalTable->state() == TovDataSet::State::Edit || LocalTable->state() == TovDataSet::State::Insert))
        LocalTable->Cancel();
    try {
        ModalReturn();
    } catch (...) {
        // going back must not keep the card open
    }
    close();
}

void TovSprKartForm::FormClose()
{
    // Finish runs before the base handler so that closing the tab or the program also cancels the
    // row and returns to the opener.
    Finish();
    TAdvancedForm::FormClose();
}
