// TovDBGrid: the per-user layout document and its row in UsersGridSetting.

#include "dataaccess/ovQuery.h"
#include "dataaccess/ovStrUtils.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"
#include "GridLayoutCodec.h"
#include "net/OvError.h"
#include "ovDbGrid.h"
#include "shell/uAdvancedForm.h"
#include "text/TextLoading.h"
#include "TovDropBox.h"
#include "TovGridSetting.h"

#include <QDockWidget>
#include <QDomDocument>
#include <QRegularExpression>
#include <QXmlStreamWriter>

namespace
{
using ovgrid::BoolAttr;
using ovgrid::IntAttr;

// Fills the three parameters that identify a grid's row: the user id, the form key and the grid
// key. The insert path in SaveUserSetting binds them again after replacing its SQL.
void bindKey(TovQuery &q, qint64 IdUser, const QString &form, const QString &grid)
{
    q.ParamByName(QStringLiteral("IdUser")).SetAsInteger(IdUser);
    q.ParamByName(QStringLiteral("FormName")).SetAsString(form);
    q.ParamByName(QStringLiteral("GridName")).SetAsString(grid);
}
} // namespace

// The form key comes from the first source that applies: a non-blank GridOwnerName, then the
// nearest ancestor that is a TAdvancedForm, then the top-level window's objectName. Each one is
// passed through ovutil::UpperKey, so the stored row is found by that key rather than by the raw
// name.
QString TovDBGrid::FormName() const
{
    if (!GridOwnerName.trimmed().isEmpty())
        return ovutil::UpperKey(GridOwnerName);
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<TAdvancedForm *>(w))
            return ovutil::UpperKey(w->objectName());
    return ovutil::UpperKey(window()->objectName());
}

// Together with FormName and the user id, this key selects the stored row. A grid whose objectName
// changes no longer finds the row saved under its old name.
QString TovDBGrid::GridName() const
{
    return ovutil::UpperKey(objectName());
}

// The document

void TovDBGrid::writeColumn(QXmlStreamWriter &w, const TovColumn *c) const
{
    // A null column still produces an empty Column element. readColumns skips it because its
    // FieldName is empty.
    w.writeStartElement(QStringLiteral("Column"));
    if (c) {
        w.writeAttribute(QStringLiteral("Caption"), c->Caption());
        w.writeAttribute(QStringLiteral("FieldName"), c->FieldName());
        w.writeAttribute(QStringLiteral("GroupIndex"), QString::number(c->GroupIndex()));
        // Index is the column's position inside its band, not in the whole grid. readColumns
        // passes it back to SetBand together with BandIndex.
        w.writeAttribute(QStringLiteral("Index"), QString::number(c->BandColumnIndex()));
        w.writeAttribute(QStringLiteral("BandIndex"), QString::number(c->BandIndex()));
        w.writeAttribute(QStringLiteral("Width"), QString::number(c->Width()));
        w.writeAttribute(QStringLiteral("Visible"), ovgrid::BoolText(c->Visible()));
    }
    w.writeEndElement();
}

// Writes grid-wide attributes on the root, then one Column per display position, then the drop-box
// panels. SaveUserSetting compares this output byte for byte with FStartingXML, so the same layout
// must always export the same text.
QString TovDBGrid::ExportUserSettingsToXML() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartElement(QStringLiteral("UserSettings"));
    w.writeAttribute(QStringLiteral("GridMode"), ovgrid::BoolText(FGridMode));
    // The comma list built by shift-clicks wins over the single sort field. Import splits it again
    // on commas and spaces.
    w.writeAttribute(QStringLiteral("SortFieldName"),
                     FSortFieldNameFew.isEmpty() ? SortFieldName() : FSortFieldNameFew);
    w.writeAttribute(QStringLiteral("SearchFieldName"), SearchFieldName);
    w.writeAttribute(QStringLiteral("FixedColumn"), QString::number(FFixedColumn));
    // Import keeps only the text before the first ';' of this value, uppercased, as the font
    // family.
    w.writeAttribute(QStringLiteral("Font"), FontString(GridFont()));
    w.writeAttribute(QStringLiteral("HighlightAlternationRows"), ovgrid::BoolText(HighlightAlternationRows));
    // Stored as a number through TColorFromColor; import turns it back with ColorFromTColor.
    w.writeAttribute(QStringLiteral("HighlightAlternationRowsColor"),
                     QString::number(TColorFromColor(HighlightAlternationRowsColor)));
    w.writeEmptyElement(QStringLiteral("dummy"));
    w.writeStartElement(QStringLiteral("Columns"));
    for (int p = 0; p < ColumnCount(); ++p)
        writeColumn(w, ColumnByPos(p));
    w.writeEndElement();
    TovDropBox::ExportPanels(*this, w);
    w.writeEndElement();
    w.writeEndDocument();
    // The declaration is written by hand: the writer's own spells the encoding in capitals.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + QString::fromUtf8(out).trimmed() +
           QLatin1Char('\n');
}

// Columns are matched by FieldName, not by position. Unknown or empty names are skipped, and
// columns the document does not mention keep their current state. Sort marks come from
// SortFieldNames, not from the document, so the import must fill that list before calling this.
void TovDBGrid::readColumns(const QDomElement &columns)
{
    for (QDomElement e = columns.firstChildElement(QStringLiteral("Column")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Column"))) {
        TovColumn *c = ColumnByField(e.attribute(QStringLiteral("FieldName")));
        if (!c || e.attribute(QStringLiteral("FieldName")).isEmpty())
            continue;
        c->FSort = SortFieldNames.contains(c->FieldName(), Qt::CaseInsensitive)
                       ? TovColumn::SortOrder::Ascending
                       : TovColumn::SortOrder::None;
        // A missing GroupIndex gives 0, and anything below -1 is raised to -1; for example, "-5"
        // becomes -1.
        c->FGroupIndex = qMax(-1, IntAttr(e, QStringLiteral("GroupIndex"), 0));
        // A missing BandIndex puts the column in band 1, and a negative Index becomes 0.
        c->SetBand(IntAttr(e, QStringLiteral("BandIndex"), 1),
                   qMax(0, IntAttr(e, QStringLiteral("Index"), 0)));
        c->SetWidth(IntAttr(e, QStringLiteral("Width"), 0));
        // A column whose Visible attribute is missing comes back hidden.
        c->FVisible = BoolAttr(e, QStringLiteral("Visible"), false);
    }
}

// Text that does not parse throws before anything changes. Otherwise the grid-wide values and
// columns are applied inside BeginUpdate/EndUpdate. Panels are then rebuilt and layoutApplied is
// emitted last.
void TovDBGrid::ImportUserSettingsFromXML(const QString &sXML)
{
    QDomDocument doc;
    if (!doc.setContent(sXML))
        throw ovnet::OvError(QStringLiteral("layout document is no XML"));
    const QDomElement root = doc.documentElement();
    BeginUpdate();
    SetGridMode(BoolAttr(root, QStringLiteral("GridMode"), true));
    const QString sort = root.attribute(QStringLiteral("SortFieldName"));
    // FSortFieldName takes the attribute only when hasColumnFor accepts the whole text.
    // FSortFieldNameFew keeps it exactly as written.
    if (hasColumnFor(sort))
        FSortFieldName = sort;
    FSortFieldNameFew = sort;
    // Splits on commas and spaces and drops empty pieces, so "NAME, CITY" gives NAME and CITY. The
    // loop below removes names with no column, walking backwards so each removal leaves the
    // unvisited indexes in place.
    SortFieldNames = sort.split(QRegularExpression(QStringLiteral("[, ]")), Qt::SkipEmptyParts);
    for (int i = int(SortFieldNames.size()) - 1; i >= 0; --i)
        if (!hasColumnFor(SortFieldNames[i]))
            SortFieldNames.removeAt(i);
    SearchFieldName = root.attribute(QStringLiteral("SearchFieldName"));
    if (!hasColumnFor(SearchFieldName))
        SearchFieldName.clear();
    SetFixedColumn(IntAttr(root, QStringLiteral("FixedColumn"), 0));
    QFont font; // only the face is restored; size and style stay those of a fresh font
    // For example, a value of "Arial;10" gives the family "ARIAL".
    font.setFamily(root.attribute(QStringLiteral("Font")).toUpper().section(u';', 0, 0));
    // A blank face leaves the current grid font untouched.
    if (!font.family().trimmed().isEmpty())
        SetGridFont(font);
    // Both highlight values change only when the document carries them; otherwise the current
    // settings stay.
    if (root.hasAttribute(QStringLiteral("HighlightAlternationRows")))
        HighlightAlternationRows = BoolAttr(root, QStringLiteral("HighlightAlternationRows"), false);
    if (root.hasAttribute(QStringLiteral("HighlightAlternationRowsColor")))
        HighlightAlternationRowsColor =
            ColorFromTColor(root.attribute(QStringLiteral("HighlightAlternationRowsColor")).toLongLong());
    const QDomElement columns = root.firstChildElement(QStringLiteral("Columns"));
    if (!columns.isNull())
        readColumns(columns);
    // Runs after the columns have been placed so that band 0 matches the fixed-column count read
    // above.
    makeBandsConsistent();
    EndUpdate();
    // Floating panels are dropped only after EndUpdate. The panel import then starts from an empty
    // FloatPanelsList.
    ClearFloatPanels();
    const QDomElement panels = root.firstChildElement(QStringLiteral("DropPanels"));
    if (!panels.isNull())
        TovDropBox::ImportPanels(*this, panels);
    ReColumnPosChanged();
    emit layoutApplied();
}

// Band 0 exists only with columns; FixedColumn > 0 fills it with the first columns in column order.
void TovDBGrid::makeBandsConsistent()
{
    // Nothing to do when band 0 is empty and no columns are fixed.
    if (FBands[0].isEmpty() && FFixedColumn == 0)
        return;
    // If band 0 holds fewer columns than FFixedColumn, it is merged in front of band 1 and every
    // column is marked as band 1. The first FFixedColumn entries of FColumns then move to band 0;
    // for example, with FFixedColumn 2, columns 0 and 1 become the fixed band. A band 0 that
    // already holds at least FFixedColumn columns is left as it is.
    if (FFixedColumn > 0 && FBands[0].size() < FFixedColumn) {
        FBands[1] = FBands[0] + FBands[1];
        FBands[0].clear();
        for (TovColumn *c : FColumns)
            c->FBandIndex = 1;
        for (int i = 0; i < FColumns.size() && i < FFixedColumn; ++i)
            FColumns[i]->SetBand(0);
    } else if (FFixedColumn == 0) {
        // With no fixed columns, each band 0 column goes to position 0 of band 1. Walking from the
        // last one, each column lands ahead of the one moved before it, so band 0's order survives
        // at the head of band 1.
        for (int i = int(FBands[0].size()) - 1; i >= 0; --i)
            FBands[0][i]->SetBand(1, 0);
    }
    columnsChanged();
}

void TovDBGrid::ClearFloatPanels()
{
    // std::exchange empties FloatPanelsList before any dock is deleted. A QPointer whose dock is
    // already gone yields null, and deleting null does nothing.
    const QList<QPointer<QDockWidget>> panels = std::exchange(FloatPanelsList, {});
    for (const QPointer<QDockWidget> &panel : panels)
        delete panel.data();
}

void TovDBGrid::ShowFloatPanels(bool show)
{
    // Docks that have already been destroyed are skipped.
    for (const QPointer<QDockWidget> &panel : std::as_const(FloatPanelsList))
        if (panel)
            panel->setVisible(show);
}

// The server's row

// A value that cannot be read leaves the columns as the form built them: plain XML included, so a
// damaged row never stops a list from opening.
bool TovDBGrid::applyStoredValue(const QByteArray &value)
{
    // Compressed values are inflated first; a value that does not inflate changes nothing.
    // FStartingXML is set before the import, so SaveUserSetting measures later changes against the
    // stored text.
    const bool plain = ovgrid::IsPlainLayout(value);
    try {
        const auto document = plain ? std::optional<QByteArray>(value) : ovgrid::InflateLayout(value);
        if (!document)
            return false;
        FStartingXML = *document;
        ImportUserSettingsFromXML(QString::fromUtf8(*document));
        // Only a compressed value that was applied reports true; plain XML is applied but reports
        // false.
        return !plain;
    } catch (const std::exception &) {
        return false;
    }
}

// Fixed column, search field and sort are cleared first, so a missing or unreadable row leaves
// them empty. FSettingsLoaded is set at once, and ClearUserSetting depends on it. FSnapshotFont
// holds the text of a default font, which the insert path later stores as GridFont.
bool TovDBGrid::LoadUserSetting(const TovSession &session)
{
    FSettingsLoaded = true;
    FSnapshotFont = FontString(QFont());
    SetFixedColumn(0);
    SearchFieldName.clear();
    SetSortFieldName(QString());
    const qint64 IdUser = session.UserID();
    std::unique_ptr<TovQuery> q(CreateQuery(session, nullptr));
    q->SetTableName(QStringLiteral("UsersGridSetting"));
    q->SetSQL({QStringLiteral("SELECT * FROM UsersGridSetting "),
               QStringLiteral("\tWHERE IdUser = :IdUser AND FormName = :FormName "),
               QStringLiteral(" \tAND GridName = :GridName")});
    bindKey(*q, IdUser, FormName(), GridName());
    q->Open();
    bool result = false;
    // Applies the row only when the SETTINGS field exists, the query returned a row, and the value
    // is not null.
    if (const TovField *f = q->FindField(QStringLiteral("SETTINGS")); f && !q->IsEmpty() && !f->IsNull()) {
        const QVariant v = f->Value();
        // Blob values arrive as bytes; any other type is taken as text and encoded as UTF-8.
        const QByteArray value =
            v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        if (!value.isEmpty())
            result = applyStoredValue(value);
    }
    // These steps run whether or not a stored layout was applied.
    MakeSystemColumns();
    ReColumnPosChanged();
    update();
    return result;
}

QByteArray TovDBGrid::storedDocument() const
{
    return ExportUserSettingsToXML().toUtf8();
}

void TovDBGrid::SaveUserSetting(const TovSession &session, qint64 IdUserProFile)
{
    const QByteArray document = storedDocument();
    // Nothing is written when the layout still matches the last loaded or saved document, or when
    // a positive IdUserProFile is given.
    if (document == FStartingXML || IdUserProFile > 0)
        return;
    // Compressed once, and the same bytes go to both the update and the insert.
    const QByteArray stored = ovgrid::CompressLayout(document);
    const qint64 IdUser = session.UserID();
    try {
        std::unique_ptr<TovQuery> q(CreateQuery(session, nullptr));
        q->SetTableName(QStringLiteral("UsersGridSetting"));
        q->SetSQLText(
            QStringLiteral("UPDATE UsersGridSetting Set SETTINGS = :SETTINGS WHERE IdUser = :IdUser AND "
                           "FormName = :FormName AND GridName = :GridName"));
        q->ParamByName(QStringLiteral("SETTINGS")).SetAsBlob(stored); // the zlib bytes as they are
        bindKey(*q, IdUser, FormName(), GridName());
        q->ExecSQL();
        // No updated row means no row exists for this key yet. The insert then also fills the side
        // columns from the current state, with GridFont set to the default-font snapshot only
        // after a load.
        if (q->RowsAffected() == 0) {
            q->SetSQL({QStringLiteral("Insert Into UsersGridSetting (IdUser,FormName,GridName,GridFont, "
                                      "SortFieldName,SearchFieldName, nFixedColumn, SETTINGS) "),
                       QStringLiteral(" Values (:IdUser,:FormName,:GridName,:GridFont,:SortFieldName,"
                                      ":SearchFieldName,:nFixedColumn,:SETTINGS)")});
            bindKey(*q, IdUser, FormName(), GridName());
            q->ParamByName(QStringLiteral("GridFont"))
                .SetAsString(FSettingsLoaded ? FSnapshotFont : QString());
            q->ParamByName(QStringLiteral("SortFieldName")).SetAsString(FSortFieldNameFew);
            q->ParamByName(QStringLiteral("SearchFieldName")).SetAsString(SearchFieldName);
            q->ParamByName(QStringLiteral("nFixedColumn")).SetAsInteger(FFixedColumn);
            q->ParamByName(QStringLiteral("SETTINGS")).SetAsBlob(stored);
            q->ExecSQL();
        }
        // Recorded only after a statement has succeeded.
        FStartingXML = document;
    } catch (const std::exception &) {
        // the next close tries again: the remembered document still differs
    }
}

// Refuses when no load has happened, or when the user declines the prompt; literal "\r" sequences
// in the prompt text become carriage returns. The update nulls SETTINGS and sets sort and search
// to a single space. It leaves the on-screen layout as it is and returns true even if no row
// matched.
bool TovDBGrid::ClearUserSetting(const TovSession &session, bool Question)
{
    if (!FSettingsLoaded)
        return false;
    if (Question && !session.Dialogs().AskYesNo(TextByKey(QStringLiteral("gridclearsettingstitle")),
                                                TextByKey(QStringLiteral("gridclearsettings"))
                                                    .replace(QLatin1String("\\r"), QLatin1String("\r"))))
        return false;
    const qint64 IdUser = session.UserID();
    std::unique_ptr<TovQuery> q(CreateQuery(session, nullptr));
    q->SetTableName(QStringLiteral("UsersGridSetting"));
    q->SetSQL(
        {QStringLiteral(
             "UPDATE UsersGridSetting Set  Settings = null, SortFieldName = ' ',\tSearchFieldName = ' ' "
             "WHERE IdUser = :IdUser AND FormName = :FormName "),
         QStringLiteral(" AND GridName = :GridName")});
    bindKey(*q, IdUser, FormName(), GridName());
    q->ExecSQL();
    return true;
}

bool TovDBGrid::EditUserSetting()
{
    return TovGridSetting::Edit(*this);
}
