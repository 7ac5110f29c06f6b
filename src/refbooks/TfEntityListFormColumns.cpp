// TfEntityListForm: the grid's columns built from the book's field definitions.

#include "dataaccess/baseMainSettings.h"

#include "dataaccess/ovMemTable.h"
#include "dataaccess/ovValue.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"
#include "grid/ovDbGrid.h"
#include "text/TextLoading.h"
#include "TfEntityListForm.h"

#include <QDockWidget>
#include <QLocale>
#include <QVBoxLayout>

namespace
{
constexpr int kTypeCurrency = 3, kTypeMemo = 7, kTypeDateTime = 19, kTypeColour = 23;
// Reference fields without a column of their own: subordinate listing, button, look-up (added apart).
const QSet<int> kNoColumnTypes = {12, 13, 18};
constexpr int kDefaultWidth = 150;
constexpr int kMemoHeight = 150;

// ",0" or ",0.00" as digits after the point in the field length ("15.2").
int currencyDecimals(const QString &length)
{
    // "15.2" and "15,2" both give 2 and "10" gives 0. At most two digits are read, so "15.375"
    // gives 37.
    int dot = length.indexOf(u'.');
    if (dot < 0)
        dot = length.indexOf(u','); // "15,2" as "15.2"
    return dot < 0 ? 0 : length.mid(dot + 1, 2).toInt();
}

QString moneyText(const QVariant &value, int decimals)
{
    if (ovvalue::isNull(value))
        return QString();
    const double v = ovvalue::toFloat(value);
    // Null and zero both display empty. Other values use the text locale with fixed decimals, so
    // 1234.5 with 2 decimals shows as 1234.50 in that locale's form.
    return v == 0 ? QString() : TextLocale().toString(v, 'f', decimals);
}
} // namespace

void TfEntityListForm::SetupSortReplaces()
{
    // Maps grid field names back to qualified names for ordering. A plain NAME gives
    // PREFIX_NAME=ALIAS.NAME, and a qualified T.NAME gives T_NAME=T.NAME. A dot at position 0 does
    // not count.
    grd->SortFieldReplaces.Clear();
    for (int i = 0; i < S_AnyTableFields.Count(); ++i) {
        const QString name = S_AnyTableFields.Names(i);
        if (name.indexOf(u'.', 1) < 0)
            grd->SortFieldReplaces.Add(FieldsPrefix + name + u'=' + AliasName + u'.' + name);
        else
            grd->SortFieldReplaces.Add(QString(name).replace(u'.', u'_') + u'=' + name);
    }
}

void TfEntityListForm::BuildColumns()
{
    SetupSortReplaces();
    TovMemTable &fields = FSession.Settings().GetSprFieldsDefinition(FIdTypeSpr);
    // Even an empty definition still builds the status column and the system columns.
    if (fields.IsEmpty())
        FSession.Dialogs().Message(TextByKey(QStringLiteral("sprnofields")));
    grd->ClearColumns();
    // The status column always comes first: 40 wide with a text caption for document-like books,
    // otherwise a 20-wide image column.
    TovColumn *status = grd->CreateColumn();
    status->SetFieldName(FieldsPrefix + QStringLiteral("Status"));
    status->SettingsTitle = TextByKey(QStringLiteral("sprstatus"));
    if (IsStatusAsDocument) {
        status->SetCaption(TextByKey(QStringLiteral("sprstatus")));
        status->SetWidth(40);
        status->Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    } else {
        status->SetImageComboBox(2);
        status->SetCaption(QStringLiteral(" "));
        status->SetWidth(20);
    }
    for (fields.First(); !fields.Eof(); fields.Next()) {
        auto text = [&](const char *n) { return fields.FieldByName(QLatin1String(n)).AsString().trimmed(); };
        auto number = [&](const char *n) { return int(fields.FieldByName(QLatin1String(n)).AsInteger()); };
        // Virtual fields and fields not shown in the register get no column.
        if (number("ISVIRTUAL") == 1 || number("SHOWINREESTR") == 0)
            continue;
        AddFieldColumn(number("FIELDTYPE"), text("FIELDNAME").toUpper(), text("ADDITIONTABLENAME").toUpper(),
                       text("FIELDNOTE"), number("WIDTHINREESTR"), text("FIELDLENGTH"));
    }
    AddLookupColumns();
    // Hidden system columns bring each row's colour and font fields into the grid.
    for (const char *system : {"RECORDCOLOR", "RECORDFONT"}) {
        TovColumn *c = grd->CreateColumn();
        c->SetFieldName(QLatin1String(system));
        c->System = true;
        c->SetWidth(0);
        c->SetVisible(false);
    }
    for (int i = 0; i < grd->ColumnCount(); ++i) // only money is summed, never a number of a record
        if (!grd->Columns(i)->GroupSummaryFormat)
            grd->Columns(i)->GroupSummaryFormat = QString();
}

void TfEntityListForm::AddFieldColumn(int type, const QString &fieldName, const QString &addedTable,
                                      const QString &note, int width, const QString &length)
{
    if (kNoColumnTypes.contains(type))
        return;
    // An empty table name, ANYTABLE, or the book's own table counts as not added.
    const bool added =
        !addedTable.isEmpty() && addedTable != QLatin1String("ANYTABLE") && addedTable != TableName;
    // Type 2 binds the bare field name, an added table's field binds as TABLE_FIELD, and any other
    // field as PREFIX_FIELD, such as GOODS_PRICE.
    const QString bound = type == 2 ? fieldName
                          : added   ? addedTable + u'_' + fieldName
                                    : FieldsPrefix + fieldName;
    // A memo is listed in S_Memo and gets a panel instead of a column.
    if (type == kTypeMemo) {
        S_Memo.Add(bound);
        AddMemoPanel(bound);
        return;
    }
    TovColumn *c = grd->CreateColumn();
    c->SetFieldName(bound);
    c->SetCaption(note);
    // A width below 1 falls back to 150.
    c->SetWidth(width < 1 ? kDefaultWidth : width);
    c->Alignment = Qt::AlignCenter;
    if (type == kTypeColour) {
        // A colour field shows no text in its cell.
        c->OnGetDisplayText = [](const QVariant &) { return QString(); };
    } else if (type == kTypeCurrency) {
        const int decimals = currencyDecimals(length);
        c->Alignment = Qt::AlignRight | Qt::AlignVCenter;
        c->OnGetDisplayText = [decimals](const QVariant &v) { return moneyText(v, decimals); };
        // ID and fields whose name contains NDOC are left out of summing.
        if (fieldName != QLatin1String("ID") && !fieldName.contains(QLatin1String("NDOC")))
            c->GroupSummaryFormat = QStringLiteral(",0.00");
    } else if (type == kTypeDateTime) {
        c->SetGroupIndex(-1); // grouped by date when the user groups on it
    }
    // These lists are checked against the bound name, so they must hold names built with the same
    // prefix.
    if (S_Boolean.Contains(bound)) {
        c->SetIsCheckBox(true);
    } else if (S_FieldsListIndex.Contains(bound)) {
        c->Alignment = Qt::AlignLeft | Qt::AlignVCenter;
        const TovStringList values = S_ValuesListIndex;
        // Captures a copy of the values list. For field PREFIX_KIND, a value of 3 shows the text
        // stored under the key PREFIX_KIND_3.
        c->OnGetDisplayText = [values, bound](const QVariant &v) {
            return ovvalue::isNull(v) ? QString()
                                      : values.Values(bound + u'_' + ovvalue::toString(v).trimmed());
        };
    }
    if (fieldName.contains(QLatin1String("WASPRINTED")))
        c->SetImageComboBox(8);
}

void TfEntityListForm::AddLookupColumns()
{
    for (int i = 0; i < S_LookupFields.Count(); ++i) {
        const QString name = S_LookupFields.Names(i);
        // Entries ending in "." hold a look-up's caption and width, such as "Caption;120", and are
        // not columns.
        if (name.endsWith(u'.'))
            continue;
        TovColumn *c = grd->CreateColumn();
        c->SetFieldName(name);
        c->Alignment = Qt::AlignCenter;
        const QString look = S_LookupFields.Values(name + u'.');
        const int semicolon = look.indexOf(u';');
        // A caption is set only when text comes before the ";", and a width only when the part
        // after it is positive, so "City;0" sets a caption and keeps the default width.
        if (semicolon > 0)
            c->SetCaption(look.left(semicolon));
        if (semicolon >= 0 && look.mid(semicolon + 1).toInt() > 0)
            c->SetWidth(look.mid(semicolon + 1).toInt());
    }
}

// A memo is read in a panel under the list rather than in a cell.
void TfEntityListForm::AddMemoPanel(const QString &name)
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pMemo_") + name);
    panel->setFixedHeight(kMemoHeight);
    // Each memo panel goes after the grid in the main layout and is kept in FMemoPanels.
    MainLayout()->addWidget(panel);
    FMemoPanels << panel;
}
