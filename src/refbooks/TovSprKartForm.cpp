// The record card: its pages and editors, built from the book's field definitions.

#include "TovSprKartForm.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovMemTable.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/ovSprBuilders.h"
#include "shell/TovDateBox.h"
#include "TAnyTableListingPanel.h"
#include "text/TextLoading.h"
#include "TfAnyTableFiltered.h"
#include "TfEntityListForm.h"
#include "TovColorBox.h"
#include "TovNumberBox.h"
#include "TovPanelCodeDbProp.h"
#include "TovPathBox.h"
#include "TovPictureBox.h"
#include "TovRecordLock.h"
#include "TovSprPanelCode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// Most editors share this fixed width so they line up in the form's field column; the colour box
// uses 150 instead.
constexpr int kEditorWidth = 420;

// Turns the definition's FIELDLENGTH text into a character limit: "-12" gives 12, and an empty
// text, zero or a decimal length such as "10,2" (which becomes "10.2" and is no integer) gives 50.
int MaxLength(const QString &fieldLength)
{
    bool ok = false;
    const int n =
        QString(fieldLength).remove(QLatin1Char('-')).replace(QLatin1Char(','), QLatin1Char('.')).toInt(&ok);
    return ok && n > 0 ? n : 50;
}

QLineEdit *TextBox(QWidget *parent, int maxLength, const QString &placeholder = QString())
{
    auto *e = new QLineEdit(parent);
    e->setMaxLength(maxLength);
    e->setFixedWidth(kEditorWidth);
    e->setPlaceholderText(placeholder);
    return e;
}
} // namespace

TovSprKartForm::TovSprKartForm(TovSession &session, QWidget *parent)
    : TAdvancedForm(session, parent), FSession(session)
{
    setWindowTitle(TextByKey(QStringLiteral("kartnotitle")));
    auto *root = new QVBoxLayout(this);
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("Pages"));
    root->addWidget(FPages, 1);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    // The keys carry a "::" prefix for the text lookup; mid(2) strips it for the object name and
    // the FButtons key, so "::save" is stored as "save".
    for (const char *key : {"::prosmotr", "::changing", "::save", "::cancel"}) {
        auto *b = new QPushButton(TextByKey(QLatin1String(key)), this);
        b->setObjectName(QLatin1String(key).mid(2));
        // Without autoDefault off, Enter in an editor could press one of these buttons.
        b->setAutoDefault(false);
        FButtons.insert(QLatin1String(key).mid(2), b);
        bar->addWidget(b);
    }
    root->addLayout(bar);
    // The two mode buttons act as a toggle; SetRecordMode keeps their checked state in step with
    // the mode.
    FButtons.value(QStringLiteral("prosmotr"))->setCheckable(true);
    FButtons.value(QStringLiteral("changing"))->setCheckable(true);
    connect(FButtons.value(QStringLiteral("prosmotr")), &QPushButton::clicked, this,
            [this] { SetRecordMode(ovViewRecordMode); });
    connect(FButtons.value(QStringLiteral("changing")), &QPushButton::clicked, this,
            [this] { SetRecordMode(ovEditRecordMode); });
    connect(FButtons.value(QStringLiteral("save")), &QPushButton::clicked, this, [this] { Save(); });
    connect(FButtons.value(QStringLiteral("cancel")), &QPushButton::clicked, this, [this] { CancelCard(); });
    auto *saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    // The save button is hidden in view mode, so Ctrl+Return saves only in an editing mode.
    connect(saveKey, &QShortcut::activated, this, [this] {
        if (FButtons.value(QStringLiteral("save"))->isVisible())
            Save();
    });
    auto *cancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelKey->setContext(Qt::WidgetWithChildrenShortcut);
    // Escape goes through CancelCard with its question, the same path as the cancel button.
    connect(cancelKey, &QShortcut::activated, this, [this] { CancelCard(); });
}

TovSprKartForm::~TovSprKartForm() = default;

TAdvancedForm *TovSprKartForm::CreateForList(TfEntityListForm::TCardRequest &request)
{
    // The unique_ptr deletes the card if any step below throws before release hands it to the
    // caller.
    auto card = std::make_unique<TovSprKartForm>(*request.List->Session());
    card->IdTypeSpr = request.List->IdTypeSpr();
    card->AliasName = request.List->AliasName;
    card->TableName = request.List->TableName;
    // The order matters. MakeControls needs IdTypeSpr and AliasName. InitQuery needs all three
    // names. LoadData needs q and the ids. SetRecordMode needs the LocalTable that LoadData sets.
    card->MakeControls();
    card->InitQuery();
    card->IdRecord = request.IdRecord;
    card->IdSource = request.IdSource;
    card->Lock = request.Lock;
    card->LoadData();
    card->SetRecordMode(TovRecordMode(request.Mode));
    // The change button stays usable when the list allows editing, or when the card already opens
    // in a non-view mode.
    card->Button(QStringLiteral("changing"))
        ->setEnabled(request.EditVisible || request.Mode != ovViewRecordMode);
    return card.release();
}

QPushButton *TovSprKartForm::Button(const QString &key) const
{
    return FButtons.value(key);
}

QWidget *TovSprKartForm::EditorOf(const QString &field) const
{
    // The match is case-insensitive and returns the first editor found; null means the field has
    // no editor.
    for (const TEditor &e : FEditors)
        if (e.field.compare(field, Qt::CaseInsensitive) == 0)
            return e.widget;
    return nullptr;
}

QList<TAnyTableListingPanel *> TovSprKartForm::ListingPanels() const
{
    QList<TAnyTableListingPanel *> out;
    for (const TEditor &e : FEditors)
        if (auto *p = qobject_cast<TAnyTableListingPanel *>(e.widget))
            out << p;
    return out;
}

QList<TovSprKartForm::TFieldDef> TovSprKartForm::ReadFieldDefs() const
{
    QList<TFieldDef> out;
    // The definitions are a shared table; this loop moves its cursor.
    TovMemTable &f = FSession.Settings().GetSprFieldsDefinition(IdTypeSpr);
    auto text = [&f](const char *name) { return f.FieldByName(QLatin1String(name)).AsString().trimmed(); };
    for (f.First(); !f.Eof(); f.Next()) {
        TFieldDef d;
        // A page number of zero or less puts the field on the first page.
        d.page = qMax<int>(1, int(f.FieldByName(QStringLiteral("PAGENUMBER")).AsInteger()));
        d.nomer = int(f.FieldByName(QStringLiteral("NOMER")).AsInteger());
        d.type = int(f.FieldByName(QStringLiteral("FIELDTYPE")).AsInteger());
        d.isAlways = int(f.FieldByName(QStringLiteral("ISALWAYS")).AsInteger());
        d.name = text("FIELDNAME").toUpper();
        d.note = text("FIELDNOTE");
        d.length = text("FIELDLENGTH");
        d.spr = text("FIELDSPR");
        d.listValues = f.FieldByName(QStringLiteral("LISTVALUES")).AsString();
        d.relation = text("RELATIONFIELDFORPARENT");
        d.parentSpr = text("PARENTFIELDSPR");
        d.addedTable = text("ADDITIONTABLENAME").toUpper();
        out << d;
    }
    // A stable sort keeps the definitions' own order for fields with equal page and nomer;
    // otherwise page 2, nomer 1 comes after page 1, nomer 9.
    std::stable_sort(out.begin(), out.end(), [](const TFieldDef &a, const TFieldDef &b) {
        return a.page != b.page ? a.page < b.page : a.nomer < b.nomer;
    });
    return out;
}

// Pages are made on demand; from the second on, the field that asked for a page names it.
QWidget *TovSprKartForm::Page(int number, const QString &note)
{
    // Creates every missing page up to the requested number. With one page existing and page 3
    // asked for, pages 2 and 3 are both made and both take this field's note as their caption.
    while (slGroups.size() < number) {
        const int n = int(slGroups.size()) + 1;
        auto *scroll = new QScrollArea(FPages);
        scroll->setWidgetResizable(true);
        auto *page = new QWidget(scroll);
        auto *form = new QFormLayout(page);
        form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
        scroll->setWidget(page);
        // The first tab always has the fixed properties caption, whatever the field's note says.
        FPages->addTab(scroll, n < 2 ? TextByKey(QStringLiteral("kartproperties")) : note);
        slGroups << page;
    }
    return slGroups.at(number - 1);
}

void TovSprKartForm::MakeControls()
{
    tFields = ReadFieldDefs();
    for (const TFieldDef &d : tFields) {
        // The page is made even when the field gets no editor below, so an empty tab can appear.
        QWidget *page = Page(d.page, d.note);
        bool fills = false, noCaption = false;
        QWidget *editor = CreateEditor(d, fills, noCaption);
        // Field types that CreateEditor does not know, or listing panels it refused, get no editor
        // and no TEditor entry.
        if (!editor)
            continue;
        // Editors that set their own name (edtSprPanel_, CI_, P_) keep it; the rest are named
        // alias_field.
        editor->setObjectName(editor->objectName().isEmpty() ? AliasName + u'_' + d.name
                                                             : editor->objectName());
        auto *form = static_cast<QFormLayout *>(page->layout());
        QLabel *caption = nullptr;
        // Pictures, memos and listing panels fill the whole row, and a button shows its note on
        // itself, so these get no caption label.
        if (noCaption || fills) {
            form->addRow(editor);
        } else {
            caption = new QLabel(d.note, page);
            caption->setBuddy(editor);
            QFont font = caption->font();
            font.setBold(d.isAlways > 0); // a required field
            caption->setFont(font);
            form->addRow(caption, editor);
        }
        // a field of an added table is selected under that table's name
        const bool added =
            !d.addedTable.isEmpty() && d.addedTable.compare(TableName, Qt::CaseInsensitive) != 0;
        // The column name matches the alias that InitQuery gives the column. With alias G, field
        // NOTE gives G_NOTE, and an added table EXTRA gives EXTRA_NOTE.
        FEditors << TEditor{d.name, (added ? d.addedTable : AliasName) + u'_' + d.name, d.type, editor,
                            caption};
        // The password column's editor shows masked text; LoadEditor never fills it, and
        // StorePassword hashes what is typed.
        if (FEditors.last().column == QLatin1String("OVUSERPSW_USERPASSWORD"))
            static_cast<QLineEdit *>(editor)->setEchoMode(QLineEdit::Password);
        // Watching starts after the editor is in place, and LoadEditors suppresses the marks while
        // it fills values.
        WatchChanges(editor);
    }
}

QWidget *TovSprKartForm::CreateEditor(const TFieldDef &d, bool &fills, bool &noCaption)
{
    // Page returns the page MakeControls already created for this definition, so calling it again
    // adds nothing.
    QWidget *page = Page(d.page, d.note);
    // The numbers are the definition's FIELDTYPE codes; any code not listed gets no editor.
    switch (d.type) {
    case 0:
        return TextBox(page, MaxLength(d.length));
    case 14: {
        auto *box = new TovPathBox(MaxLength(d.length), page);
        box->setFixedWidth(kEditorWidth);
        return box;
    }
    case 1: { // a free-text code: the typed text is the value
        auto *code = new TovPanelCode(FSession, page);
        code->PanelCodeDbProp().IsSimpleCode = true;
        code->setFixedWidth(kEditorWidth);
        code->ReadOnlyEdit()->hide(); // no book behind it: nothing to name or pick
        code->Button(0)->hide();
        code->Button(1)->hide();
        return code;
    }
    case 2: {
        int kind = 0, id = 0;
        // A failed parse only warns the user; the editor is still built with whatever id the parse
        // left.
        if (!ParseFieldSpr(d.spr, kind, id))
            FSession.Dialogs().Message(UndefinedSprMessage(d.name));
        auto *code = new TovSprPanelCode(FSession, page);
        // This lets the code panel open a card of the book it refers to, built the same way the
        // list builds its cards.
        code->CardFactory = &TovSprKartForm::CreateForList;
        code->setObjectName(QStringLiteral("edtSprPanel_") + d.name);
        code->setFixedWidth(kEditorWidth);
        code->FIdTypeSpr = id;
        // StoreEditor finds the id column by this name, and the name column by the same name plus
        // "_N".
        code->OuterFieldName = AliasName + u'_' + d.name;
        code->InitDataSet();
        code->SetEditCodeText(QString());
        return code;
    }
    case 3: {
        // The raw length text is handed on as the number box's format, and the box allows 8
        // characters more than MaxLength.
        auto *box = new TovNumberBox(d.length, MaxLength(d.length) + 8, page);
        box->setFixedWidth(kEditorWidth);
        return box;
    }
    case 4:
    case 19: {
        // The first flag is true for type 19, which also carries a time; the second is true for a
        // required field.
        auto *box = new TovDateBox(d.type == 19, d.isAlways > 0, page);
        box->setFixedWidth(kEditorWidth);
        // The note and the kind are captured by value, so the handler does not depend on the
        // definition list after this call.
        box->OnBadText = [this, note = d.note, withTime = d.type == 19](const QString &text) {
            FSession.Dialogs().Notice(
                TextByKey(QStringLiteral("kartbaddate"))
                    .arg(note, text,
                         TextByKey(QLatin1String(withTime ? "kartdatetimehint" : "kartdatehint"))),
                true);
        };
        return box;
    }
    case 8:
    case 15: {
        fills = true;
        auto *box = new TovPictureBox(page);
        // A refused file or paste is reported to the user, and the picture already shown stays.
        box->OnRefused = [this](const QString &message) { FSession.Dialogs().Message(message); };
        return box;
    }
    case 5: {
        auto *box = new QComboBox(page);
        box->setEditable(true);
        box->setMaxVisibleItems(20);
        // The list values are one per line, with CRLF or LF line ends; empty lines are dropped.
        box->addItems(d.listValues.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts));
        box->setFixedWidth(kEditorWidth);
        return box;
    }
    case 7:
        fills = true;
        return new QPlainTextEdit(page);
    case 9: {
        auto *box = new QCheckBox(page);
        // Three states let the partly checked state stand for a null column, both when loading and
        // when storing.
        box->setTristate(true);
        return box;
    }
    case 10: {
        auto *box = new QComboBox(page);
        box->setObjectName(QStringLiteral("CI_") + d.name);
        box->addItems(d.listValues.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts));
        // Type 10 stores the selected index, so starting at -1 means nothing is chosen.
        box->setCurrentIndex(-1);
        box->setFixedWidth(kEditorWidth);
        return box;
    }
    case 12:
        fills = true;
        // This may return null; MakeControls then skips the field.
        return CreateListingPanel(d);
    case 13:
        noCaption = true;
        return new QPushButton(d.note, page);
    case 23: {
        auto *box = new TovColorBox(page);
        box->setFixedWidth(150);
        return box;
    }
    default:
        return nullptr;
    }
}

QWidget *TovSprKartForm::CreateListingPanel(const TFieldDef &d)
{
    int kind = 0, id = 0;
    if (!ParseFieldSpr(d.spr, kind, id))
        FSession.Dialogs().Message(UndefinedSprMessage(d.name));
    // Only book kind 3 can be shown as a listing panel; any other kind is reported, and the field
    // gets no editor.
    if (kind != 3) {
        FSession.Dialogs().Message(TextByKey(QStringLiteral("kartlistkindonly")));
        return nullptr;
    }
    auto *panel = new TAnyTableListingPanel(FSession, Page(d.page, d.note));
    panel->setObjectName(QStringLiteral("P_") + d.name);
    panel->FIdTypeSpr = id;
    panel->FFieldDefinition = d.name;
    panel->FRelationField = d.relation;
    panel->FParentField = d.parentSpr;
    panel->setToolTip(d.note + TextByKey(QStringLiteral("kartpanelhint")));
    // Init runs after every setting above is assigned.
    panel->Init();
    panel->OnOpenCard = [this](TAnyTableListingPanel *p, TovRecordMode mode) { OpenOverPanel(p, mode); };
    panel->ConfirmDelete = [this] {
        return FSession.Dialogs().AskYesNo(windowTitle(), TextByKey(QStringLiteral("sprdeleteask")));
    };
    // A row saved in the panel counts as an edit of this card for HasEdits and the cancel
    // question.
    panel->OnRowsChanged = [this] { FRowsEdited = true; };
    return panel;
}

// A nested card edits the current local row only; its cancel leaves the table as it was.
void TovSprKartForm::OpenOverPanel(TAnyTableListingPanel *panel, TovRecordMode mode)
{
    // The nested card edits the panel's local table directly, at its current row.
    TovMemTable *local = panel->LocalTable();
    const bool fresh = mode == ovNewRecordMode || mode == ovCopyRecordMode;
    auto *card = new TovSprKartForm(FSession);
    if (!panel->FBookName.isEmpty()) // rather than the placeholder caption
        card->setWindowTitle(panel->FBookName);
    card->IdTypeSpr = panel->FIdTypeSpr;
    card->AliasName = panel->FAliasName;
    card->TableName = panel->FTableName;
    card->MakeControls();
    // With isLocalTable set, LoadData reads this table and opens no server query. InitQuery is not
    // called, so q stays null.
    card->isLocalTable = true;
    card->LocalTable = local;
    // A new or copied row gets a fresh id from the generator; otherwise the card keeps the current
    // row's id.
    card->IdRecord = fresh ? FSession.Settings().GenId().GetId(panel->FTableName)
                           : local->FieldByName(QStringLiteral("ID")).AsInteger();
    card->RelationField = panel->FRelationField;
    card->RelationValue = panel->RelationValue();
    // For a new row, the empty row is appended first so the editors load blank. In the other
    // modes, the current row is read first, and then edit puts it into Edit or copy duplicates it.
    if (mode == ovNewRecordMode) {
        card->SetRecordMode(mode);
        card->LoadData();
    } else {
        card->LoadData();
        card->SetRecordMode(mode);
    }
    panel->OpenedCard = card;
    // rows saved into the panel are edits of this card: cancelling it asks first
    ShowAdvModal(card,
                 [this](TAdvancedForm *row) { FRowsEdited |= static_cast<TovSprKartForm *>(row)->Saved; });
}

void TovSprKartForm::InitQuery()
{
    TovMainSettings *ms = &FSession.Settings();
    TovStringList fields, tables;
    TovMainSettings::FieldLists lists;
    lists.S_Fields = &fields;
    lists.S_TableList = &tables;
    bool anyBoolean = false;
    // Each returned name is either a bare column of the book or table.column for a column of an
    // added table.
    ms->FillFieldsStrings(lists, QStringLiteral("AnyTable"), IdTypeSpr, QString(), AliasName + u'_', true,
                          anyBoolean, true);
    QStringList sql{QStringLiteral("SELECT "), AliasName + QStringLiteral(".Id ")};
    QStringList &joins = FAddedTables;
    joins.clear();
    for (int i = 0; i < fields.Count(); ++i) {
        const QString n = fields.Names(i);
        const int dot = n.indexOf(u'.');
        // With alias G, the name NAME becomes ", G.NAME AS G_NAME", and EXTRA.NOTE becomes ",
        // EXTRA.NOTE AS EXTRA_NOTE", with EXTRA joined only once.
        if (dot < 0) {
            sql << QStringLiteral(", ") + AliasName + u'.' + n + QStringLiteral(" AS ") + AliasName + u'_' +
                       n;
        } else {
            sql << QStringLiteral(", ") + n + QStringLiteral(" AS ") + QString(n).replace(u'.', u'_');
            if (!joins.contains(n.left(dot).toUpper()))
                joins << n.left(dot).toUpper();
        }
    }
    // The alias is written after the table only when it differs from the table name.
    sql << (AliasName.compare(TableName, Qt::CaseInsensitive) != 0
                ? QStringLiteral("FROM ") + TableName + u' ' + AliasName
                : QStringLiteral("FROM ") + TableName);
    // The join is on the same Id, and being outer it still returns a record that has no row in the
    // added table.
    for (const QString &t : joins)
        sql << QStringLiteral("\tLEFT OUTER JOIN ") + t + QStringLiteral(" ON ") + t +
                   QStringLiteral(".Id = ") + AliasName + QStringLiteral(".Id");
    // The :ID parameter is set in LoadData before the query opens.
    sql << QStringLiteral("WHERE ") + AliasName + QStringLiteral(".ID = :ID");
    q = CreateQuery(FSession, this);
    q->SetTableName(TableName);
    q->SetSQL(sql);
}
