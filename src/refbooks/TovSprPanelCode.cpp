/*
 * Turns a reference book's definition row, looked up by FIdTypeSpr, into the code editor's table,
 * alias, code and name fields, filter and length limits, then hands over to the base InitDataSet.
 * The open button (index 1) builds a filtered list form for the same book and shows it modally
 * inside the nearest advanced form above the panel. A callback takes the chosen row's ID back into
 * the editor. ButtonClick relies on the TableName that InitDataSet sets when FIdTypeSpr is still
 * 0.
 */
#include "TovSprPanelCode.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovMemTable.h"
#include "dataaccess/ovQuery.h"
#include "TfAnyTableFiltered.h"

#include <QLineEdit>

namespace
{
// Background given to both edit boxes once a row has been taken from the pick list.
const QColor kPickedColor(0xFF, 0xFF, 0xDF);

// Reads a definition field as trimmed text; " 12 " gives 12, while "abc" or empty gives 0, which
// callers treat as no length limit.
int asInt(const TovMemTable &t, const char *name)
{
    bool ok = false;
    const int v = t.FieldByName(QLatin1String(name)).AsString().trimmed().toInt(&ok);
    return ok ? v : 0;
}
} // namespace

TovSprPanelCode::TovSprPanelCode(TovSession &session, QWidget *parent) : TovPanelCode(session, parent)
{
    // Only the key column is fixed here; InitDataSet sets every other field name from the book
    // definition.
    FPanelCodeDbProp.SetFieldId(QStringLiteral("Id"));
}

void TovSprPanelCode::InitDataSet()
{
    FIsOnUpdateMode = true;
    TovPanelCodeDbProp &p = FPanelCodeDbProp;
    TovMemTable &d = Connection()->GetSprDefinition(FIdTypeSpr);
    d.First();
    // An empty definition table yields empty strings, so an unknown book leaves every property
    // blank.
    auto text = [&](const char *name) {
        return d.IsEmpty() ? QString() : d.FieldByName(QLatin1String(name)).AsString().trimmed();
    };
    p.SetFilterText(QString());
    FFirstFilterText = text("FILTERTEXT");
    FUserFilterText = FUserFilterText.trimmed();
    // Book filter "ACTIVE=1" with user filter "KIND=2" gives "ACTIVE=1 and (KIND=2)"; user filter
    // alone gives "(KIND=2)"; an empty user filter leaves the book filter as is.
    p.SetFilterText(
        FUserFilterText.isEmpty()
            ? FFirstFilterText
            : (FFirstFilterText.isEmpty() ? QString() : FFirstFilterText + QStringLiteral(" and ")) + u'(' +
                  FUserFilterText + u')');
    p.TableName = text("TABLENAME").toUpper();
    FAliasName = text("ALIASNAME").toUpper();
    if (FAliasName.isEmpty())
        FAliasName = p.TableName;
    p.SetFieldCode(text("FIELDCODE"));
    p.SetFieldName(text("FIELDNAME"));
    p.CodeLength = d.IsEmpty() ? 0 : asInt(d, "CODELENGTH");
    p.DefaultOrder = p.FieldName();
    setToolTip(text("NAME"));
    // A length of 0 means unlimited, mapped to QLineEdit's own maximum of 32767.
    FCodeEdit->setMaxLength(p.CodeLength > 0 ? p.CodeLength : 32767);
    // With no separate code column the name is typed and matched: the name box hides and
    // NAMELENGTH becomes the limit.
    if (p.FieldCode().isEmpty() || p.FieldCode() == p.FieldName()) {
        // a book without a code of its own: the name is typed and matched
        p.SetFieldCode(p.FieldName());
        FEdit->hide();
        p.CodeLength = d.IsEmpty() ? 0 : asInt(d, "NAMELENGTH");
        FCodeEdit->setMaxLength(p.CodeLength > 0 ? p.CodeLength : 32767);
        SetInnerEditTextWidth(0);
    }
    FieldsPrefix = FAliasName + u'_';
    FIsOnUpdateMode = false;
    // The base runs last so it sees the finished table, fields and filter.
    TovPanelCode::InitDataSet();
}

TAdvancedForm *TovSprPanelCode::OwnerForm() const
{
    // Nearest TAdvancedForm ancestor; null when the panel sits outside one, and the button then
    // does nothing.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *form = qobject_cast<TAdvancedForm *>(w))
            return form;
    return nullptr;
}

void TovSprPanelCode::ButtonClick(QObject *sender, int index)
{
    if (index != 1) {
        TovPanelCode::ButtonClick(sender, index);
        return;
    }
    if (FReadOnlyPanel)
        return;
    if (BeforeButtonClick)
        BeforeButtonClick(this);
    // Uses the table name InitDataSet read; the found ID is kept for later clicks.
    if (FIdTypeSpr == 0)
        FIdTypeSpr = int(Connection()->GetSprIDByName(FPanelCodeDbProp.TableName));
    TAdvancedForm *owner = OwnerForm();
    if (!owner)
        return;
    auto *list = new TfAnyTableFiltered(FSession, owner);
    list->CardFactory = CardFactory;
    list->ShowSearchBar(true);
    list->SetIdTypeSpr(FIdTypeSpr);
    list->SetSystemFilterText(FUserFilterText);
    // A QPointer, so PickList() turns null once the list form is destroyed.
    FPickList = list;
    owner->ShowAdvModal(
        list, [this](TAdvancedForm *sender) { PickListReturned(static_cast<TfAnyTableFiltered *>(sender)); });
    // The list loads after it is shown; on failure it is closed unchanged and the error still
    // propagates.
    try {
        list->RefreshData();
    } catch (const std::exception &) {
        list->ModalReturn(); // nothing chosen; the editor keeps its value
        throw;
    }
}

void TovSprPanelCode::PickListReturned(TfAnyTableFiltered *list)
{
    // A value is taken only when the list closed with OK and its query has a current row.
    if (list->isOK && list->qSpr->Active() && !list->qSpr->IsEmpty()) {
        SetIdValue(list->qSpr->FieldByName(QStringLiteral("ID")).AsInteger());
        for (QLineEdit *box : {FCodeEdit, FEdit}) {
            QPalette pal = box->palette();
            pal.setColor(QPalette::Base, kPickedColor);
            box->setPalette(pal);
        }
        if (OnProcessPanelNewValue)
            OnProcessPanelNewValue(this);
    }
    // Focus comes back whether or not a row was chosen, provided the panel can take it.
    if (focusPolicy() != Qt::NoFocus && isEnabled())
        setFocus();
}
