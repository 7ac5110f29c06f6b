/*
 * Looks up one record of a book table for a code editor and keeps the editor's id, code and name
 * in step with it. Three queries are made on demand as children of the editor: a list of the book,
 * a one-row read by :Id and one by :Code. InitQuerySelected rebuilds the one-row SQL from the
 * settings and filters. Leaving the code box runs a by-code look-up, while SetIdValue and the
 * clear button read by identifier. FShown marks whose row is shown, and ShowSelectedRecord copies
 * that row into FId, FCode, FName and both boxes.
 */
#include "TovPanelCode.h"

#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/ovStrUtils.h"
#include "shell/ovCommonDialogs.h"
#include "shell/TransparentMessage.h"
#include "text/ErrorTexts.h"
#include "text/TextLoading.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace
{
const QString kSeparator = u'\t' + QString(43, u'*') + u'\t';

// Each non-blank filter is appended as " AND (...)", so the base must end in a WHERE condition. "…
// WHERE ID = :Id" with filter "X=1" gives "… WHERE ID = :Id AND (X=1)".
QString sqlLine(const QString &base, const QString &filter, const QString &filterOneRecord)
{
    QString text = base;
    if (!filter.trimmed().isEmpty())
        text += QStringLiteral(" AND (") + filter + u')';
    if (!filterOneRecord.trimmed().isEmpty())
        text += QStringLiteral(" AND (") + filterOneRecord + u')';
    return text;
}
} // namespace

QString TovPanelCode::UndefinedText()
{
    return TextByKey(QStringLiteral("sprvalueundefined"));
}

TovPanelCode::TovPanelCode(TovSession &session, QWidget *parent)
    : TovCustomPanelCode(parent), FSession(session)
{
    FCodeEdit->installEventFilter(this);
    // The settings ask the editor whether it is being set up, and call FilterChanged when the
    // filter text changes outside that mode.
    FPanelCodeDbProp.IsOnUpdateMode = [this] { return FIsOnUpdateMode; };
    FPanelCodeDbProp.OnFilterChanged = [this] { FilterChanged(); };
    FEdit->setText(UndefinedText());
    WasCreate = true;
}

TovPanelCode::~TovPanelCode() = default; // the queries are children of the editor

TovMainSettings *TovPanelCode::Connection() const
{
    return FPanelCodeDbProp.Connection ? FPanelCodeDbProp.Connection : &FSession.Settings();
}

QString TovPanelCode::EditCodeText() const
{
    return FCodeEdit->text();
}

void TovPanelCode::SetEditCodeText(const QString &text)
{
    // The text is set only when it differs, so no textChanged is emitted for the same text.
    if (FCodeEdit->text() != text)
        FCodeEdit->setText(text);
}

QString TovPanelCode::EditNameText() const
{
    return FEdit->text();
}

void TovPanelCode::SetEditNameText(const QString &text)
{
    if (FEdit->text() != text)
        FEdit->setText(text);
}

void TovPanelCode::SetEnabled(bool value)
{
    FEnabled = value;
    setEnabled(value);
    FEdit->setEnabled(value);
}

void TovPanelCode::ShowUndefined()
{
    FEdit->setText(UndefinedText());
}

// The query is made on first use and bound to the connection. Its SQL starts empty, so the
// comparison in InitQuerySelected always sees a change the first time. The member itself is set
// through the reference.
TovQuery *TovPanelCode::EnsureQuery(TovQuery *&query, const QString &name)
{
    if (!query) {
        query = new TovQuery(this);
        query->setObjectName(name);
        Connection()->BindQuery(query);
        query->SetSQL({QString()});
    }
    return query;
}

// Every open counts towards LookupCount.
void TovPanelCode::OpenCounted(TovQuery *query)
{
    ++FLookupCount;
    query->Open();
}

void TovPanelCode::InitQuerySelected(bool byCode)
{
    const TovPanelCodeDbProp &p = FPanelCodeDbProp;
    // A custom SQL text replaces the generated one, which takes the first row whose code or id
    // column equals the parameter.
    const QString base =
        byCode ? (!FCustomSQLTextByCode.isEmpty()
                      ? FCustomSQLTextByCode
                      : QStringLiteral("SELECT First 1 * FROM ") + p.TableName + QStringLiteral(" WHERE ") +
                            p.FieldCode() + QStringLiteral(" = :Code"))
               : (!FCustomSQLTextById.isEmpty()
                      ? FCustomSQLTextById
                      : QStringLiteral("SELECT First 1 * FROM ") + p.TableName + QStringLiteral(" WHERE ") +
                            p.FieldId() + QStringLiteral(" = :Id"));
    const QString text = sqlLine(base, p.FilterText(), p.FilterTextOneRecord);
    TovQuery *q = byCode ? EnsureQuery(FQuerySelectedByCode, QStringLiteral("FQuerySelectedByCode"))
                         : EnsureQuery(FQuerySelectedById, QStringLiteral("FQuerySelectedById"));
    // Unchanged SQL leaves the query as it is, open or closed, with its parameter.
    if (q->GetSQL().value(0) == text)
        return;
    const QString name = byCode ? QStringLiteral("Code") : QStringLiteral("Id");
    // The parameter value survives the SQL change. It is the old value when the old SQL had the
    // parameter, otherwise an empty code or id -1.
    const QVariant kept = q->Params().FindParam(name) ? q->ParamByName(name).Value()
                          : byCode                    ? QVariant(QString())
                                                      : QVariant(qlonglong(-1));
    const bool wasOpen = q->Active();
    q->Close();
    q->SetSQL({text});
    if (byCode)
        q->ParamByName(name).SetAsString(kept.toString());
    else
        q->ParamByName(name).SetAsInteger(kept.toLongLong());
    // The query is reopened only if it was open, and that counts as a look-up.
    if (wasOpen)
        OpenCounted(q);
}

void TovPanelCode::ShowSelectedRecord()
{
    // The row comes from FShown when a by-code look-up set it, otherwise from the by-id query.
    // With neither query, nothing changes.
    TovQuery *q = FShown ? FShown : FQuerySelectedById;
    if (!q)
        return;
    const TovPanelCodeDbProp &p = FPanelCodeDbProp;
    // With no row, a simple code keeps whatever was typed as its code and name with id 0.
    // Otherwise both values and the code box are cleared, and the name box shows the undefined
    // text.
    if (!q->Active() || q->IsEmpty()) {
        FId = 0;
        if (p.IsSimpleCode) {
            FCode = FCodeEdit->text();
            FName = FEdit->text();
            return;
        }
        FCode.clear();
        FCodeEdit->clear();
        FName.clear();
        ShowUndefined();
        return;
    }
    q->First();
    FId = q->FieldByName(p.FieldId()).AsInteger();
    // The code is read from the code column or, when none is set, from the name column, and is
    // trimmed.
    FCode =
        (!p.FieldCode().trimmed().isEmpty() ? q->FieldByName(p.FieldCode()) : q->FieldByName(p.FieldName()))
            .AsString()
            .trimmed();
    FCodeEdit->setText(FCode);
    FName = p.FieldName().isEmpty() ? QString() : q->FieldByName(p.FieldName()).AsString().trimmed();
    FEdit->setText(FName);
}

// Whether the record shown is the one with this identifier (0: none shown).
bool TovPanelCode::ShowsId(qint64 id) const
{
    const TovQuery *q = FShown ? FShown : FQuerySelectedById;
    const bool any = q && q->Active() && !q->IsEmpty();
    // Id 0 means that nothing is shown: true only when the query is missing, closed or empty.
    if (id == 0)
        return !any;
    return any && q->FieldByName(FPanelCodeDbProp.FieldId()).AsInteger() == id;
}

// A value set by program, picked or cleared replaces whatever was typed before: from here on
// the record shown is the one read by identifier.
void TovPanelCode::SetIdValue(qint64 id)
{
    try {
        // When the same id is already shown, the editor only redraws: no request is sent and
        // AfterUserSetCode is not called.
        if (id == FId && ShowsId(id)) {
            ShowSelectedRecord();
            return;
        }
        FShown = nullptr;
        // When the by-id row already holds this id, no request is sent.
        if (!ShowsId(id)) {
            InitQuerySelected(false);
            FQuerySelectedById->Close();
            FQuerySelectedById->ParamByName(QStringLiteral("Id")).SetAsInteger(id);
            // Id 0 leaves the query closed, so ShowSelectedRecord clears the editor.
            if (id != 0)
                OpenCounted(FQuerySelectedById);
        }
        ShowSelectedRecord();
        if (AfterUserSetCode)
            AfterUserSetCode(this);
    } catch (const std::exception &) {
        // A failure is reported and nothing is restored.
        ReportException(QStringLiteral("TovPanelCode"), QStringLiteral("SetIdValue"));
    }
}

void TovPanelCode::AfterSetCode()
{
    if (BeforeUserSetCode)
        BeforeUserSetCode(this);
    AfterSetCodeQuery();
}

// A look-up that fails keeps the value the editor had and shows it again, and says so: the box
// must never show one record while another would be saved.
void TovPanelCode::AfterSetCodeQuery()
{
    // The typed text is taken before the try, so the failure notice can name it.
    const QString typed = FCodeEdit->text();
    try {
        // Creating the by-id query here means the shown query below is never null.
        if (!FQuerySelectedById)
            InitQuerySelected(false);
        const QString fieldCode = FPanelCodeDbProp.FieldCode();
        // Without a code column no look-up is made, and only the blank check below runs.
        if (!fieldCode.trimmed().isEmpty()) {
            TovQuery *shown = FShown ? FShown : FQuerySelectedById;
            // The shown row's trimmed code is compared with the typed text as it stands. A match
            // sends no request.
            const bool same = shown->Active() && !shown->IsEmpty() &&
                              shown->FieldByName(fieldCode).AsString().trimmed() == typed;
            if (!same) {
                InitQuerySelected(true);
                FQuerySelectedByCode->Close();
                FQuerySelectedByCode->ParamByName(QStringLiteral("Code")).SetAsString(typed);
                OpenCounted(FQuerySelectedByCode);
                // the row found (or none) is the record: shown and kept without a second request
                FShown = FQuerySelectedByCode;
                ShowSelectedRecord();
                if (AfterUserSetCode)
                    AfterUserSetCode(this);
                // When no row is found, the name box shows the undefined text.
                if (FId == 0)
                    ShowUndefined();
            }
        }
        if (typed.trimmed().isEmpty())
            ShowUndefined();
    } catch (const std::exception &e) {
        ReportException(QStringLiteral("TovPanelCode"), QStringLiteral("AfterSetCodeQuery"));
        // FCode and FName are the last values ShowSelectedRecord kept, so both boxes return to the
        // record that would be saved.
        FCodeEdit->setText(FCode);
        if (FId == 0)
            ShowUndefined();
        else
            FEdit->setText(FName);
        FSession.Dialogs().Notice(TextByKey(QStringLiteral("sprlookupfailed"))
                                      .arg(typed, UserErrorText(QString::fromUtf8(e.what()))),
                                  true);
    }
}

// The list query is built once, then the by-code SQL is prepared.
void TovPanelCode::InitDataSet()
{
    if (!FQuery)
        InitQuery(FPanelCodeDbProp.DefaultOrder, QString());
    InitQuerySelected(true);
}

void TovPanelCode::InitQuery(const QString &orderField, const QString &)
{
    try {
        const TovPanelCodeDbProp &p = FPanelCodeDbProp;
        QStringList lines{QStringLiteral("SELECT * FROM ") + p.TableName};
        if (!p.FilterText().trimmed().isEmpty())
            lines << QStringLiteral("WHERE ((") + p.FilterText() + QStringLiteral("))");
        // The order is the given field, else the default order, else the name column, and it is
        // passed through UpperKey.
        const QString order = !orderField.isEmpty()       ? orderField
                              : !p.DefaultOrder.isEmpty() ? p.DefaultOrder
                                                          : p.FieldName();
        lines << QStringLiteral("ORDER BY ") + ovutil::UpperKey(order);
        if (!FQuery) {
            FQuery = new TovQuery(this);
            FQuery->setObjectName(QStringLiteral("FQuery"));
            Connection()->BindQuery(FQuery);
            // When the list is opened, the AfterDataSetOpen callback is called.
            FQuery->SetKeyFields(QStringLiteral("ID"));
            FQuery->AfterOpen = [this](TovDataSet &) {
                if (AfterDataSetOpen)
                    AfterDataSetOpen(this);
            };
        }
        if (FQuery->GetSQL() == lines)
            return;
        // A new SQL closes the list; it is not reopened here.
        FQuery->Close();
        FQuery->SetSQL(lines);
    } catch (const std::exception &) {
        ReportException(QStringLiteral("TovPanelCode"), QStringLiteral("InitQuery"));
    }
}

// The record kept is read again under the new filter, however it was chosen: one the filter
// now excludes is dropped rather than saved.
void TovPanelCode::FilterChanged()
{
    InitQuery(FPanelCodeDbProp.DefaultOrder, QString());
    // Without a by-id query there is no record to read again.
    if (!FQuerySelectedById)
        return;
    const qint64 was = FId;
    // Both queries are closed first, so InitQuerySelected does not reopen them. Only the by-id
    // read below is sent.
    if (FQuerySelectedByCode)
        FQuerySelectedByCode->Close();
    FQuerySelectedById->Close();
    InitQuerySelected(false);
    InitQuerySelected(true);
    FShown = nullptr;
    if (was == 0)
        return;
    FQuerySelectedById->ParamByName(QStringLiteral("Id")).SetAsInteger(was);
    OpenCounted(FQuerySelectedById);
    // A record the filter now excludes gives an empty query, and ShowSelectedRecord drops it to id
    // 0. AfterUserSetCode is called only when the id changed.
    ShowSelectedRecord();
    if (FId != was && AfterUserSetCode)
        AfterUserSetCode(this);
}

void TovPanelCode::ButtonClick(QObject *, int index)
{
    // Only the clear button, index 0, acts here.
    if (index != 0)
        return;
    FCodeEdit->setFocus();
    // A simple code also empties the code box and runs the code path, which shows the undefined
    // name.
    SetIdValue(0);
    if (FPanelCodeDbProp.IsSimpleCode) {
        FCodeEdit->clear();
        AfterSetCodeQuery();
    }
}

bool TovPanelCode::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FCodeEdit) {
        // Leaving the code box looks up only when its text differs from the kept code and the
        // panel is editable.
        if (event->type() == QEvent::FocusOut && FCodeEdit->text() != FCode && !FReadOnlyPanel)
            AfterSetCode();
        else if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return TovCustomPanelCode::eventFilter(watched, event);
}

bool TovPanelCode::HandleKey(QKeyEvent *event)
{
    // The keypad modifier is ignored, so keypad Enter counts as an unmodified key.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    // Ctrl+Shift+Q shows the diagnostic lines even on a read-only panel.
    if (event->key() == Qt::Key_Q && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        ShowTextList(DiagnosticLines(), objectName());
        return true;
    }
    if (FReadOnlyPanel || mods != Qt::NoModifier)
        return false;
    if (event->key() == Qt::Key_F2) {
        ButtonClick(FButtons[1], 1);
        return true;
    }
    // Enter runs both callbacks without a look-up, and the key is consumed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (BeforeUserSetCode)
            BeforeUserSetCode(this);
        if (AfterUserSetCode)
            AfterUserSetCode(this);
        return true;
    }
    return false;
}

QStringList TovPanelCode::DiagnosticLines() const
{
    const TovPanelCodeDbProp &p = FPanelCodeDbProp;
    // The lines give the id, the typed code, the settings in upper case, and then the SQL of each
    // query that exists.
    QStringList lines{kSeparator,
                      QStringLiteral("Id= ") + QString::number(FId),
                      QStringLiteral("Code= ") + FCodeEdit->text(),
                      kSeparator,
                      QStringLiteral("TableName= ") + p.TableName.toUpper(),
                      QStringLiteral("FieldId= ") + p.FieldId().toUpper(),
                      QStringLiteral("FieldCode= ") + p.FieldCode().toUpper(),
                      QStringLiteral("FieldName= ") + p.FieldName().toUpper(),
                      QStringLiteral("FilterText= ") + p.FilterText().toUpper()};
    for (const TovQuery *q : {FQuerySelectedById, FQuerySelectedByCode})
        if (q)
            lines << kSeparator << q->GetSQL();
    if (FQuery)
        lines << kSeparator << u'\t' + QStringLiteral("QUERY") << FQuery->GetSQL();
    return lines;
}
