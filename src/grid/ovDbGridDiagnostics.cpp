// TovDBGrid: the lines of the diagnostic window (Ctrl+Shift+Q) about the grid's data set.

#include "dataaccess/ovQuery.h"
#include "dataaccess/ovSysUtils.h"
#include "dataaccess/ovValue.h"
#include "dataaccess/ovViewQuery.h"
#include "ovDbGrid.h"
#include "shell/uAdvancedForm.h"
#include "text/TextLoading.h"

#include <QMenu>

namespace
{
// Builds a section banner for the diagnostic listing: a tab, eight stars and a tab, then the
// localized text for `key`, then `gap`, then eight stars and a tab. `gap` sets the spacing before
// the closing stars: two spaces for the parameters section, one for the filter and search
// sections.
QString section(const QString &key, const QString &gap)
{
    return QStringLiteral("\t********\t") + TextByKey(key) + gap + QStringLiteral("********\t");
}

// Walks up from the grid's parent and returns the object name of the nearest enclosing
// TAdvancedForm. It returns an empty string when no such form exists, and the caption then has no
// owner prefix.
QString ownerName(const QWidget *grid)
{
    for (const QWidget *w = grid->parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<const TAdvancedForm *>(w))
            return w->objectName();
    return QString();
}

// "Id = 5", or the first field's name and value when it is an identifier ending in _ID or IDLABEL.
QString idLine(const TovDataSet &ds, bool anyIdField)
{
    // An inactive data set gives no identifier line at all.
    if (!ds.Active())
        return QString();
    // A field found as "Id" wins whether or not `anyIdField` is set.
    if (const TovField *id = ds.FindField(QStringLiteral("Id")))
        return QStringLiteral("Id = ") + id->AsString();
    // A view query passes false here, and a data set without fields has no first field to look at.
    if (!anyIdField || ds.FieldCount() == 0)
        return QString();
    const TovField *first = ds.Fields(0);
    // The name is upper-cased, so suffixes match in any case. For example, a first field Client_Id
    // holding 42 gives "Client_Id = 42", and the value is printed as an integer.
    const QString name = first->FieldName().toUpper();
    for (const char *end : {"_ID", "_IDLABEL", "IDLABEL"})
        if (name.endsWith(QLatin1String(end)))
            return first->FieldName() + QStringLiteral(" = ") + QString::number(first->AsInteger());
    return QString();
}
} // namespace

// Gives "Form.Grid: DataSet", or "Grid: DataSet" when no enclosing form is found; the data set
// part is empty when there is no data set.
QString TovDBGrid::DiagnosticCaption() const
{
    const TovDataSet *ds = DataSet();
    const QString tail = objectName() + QStringLiteral(": ") + (ds ? ds->objectName() : QString());
    const QString owner = ownerName(this);
    return owner.isEmpty() ? tail : owner + QLatin1Char('.') + tail;
}

void TovDBGrid::diagnosticQueryLines(QStringList &lines) const
{
    // Only query data sets produce this section; any other data set adds nothing.
    auto *q = qobject_cast<TovCustomQuery *>(DataSet());
    if (!q)
        return;
    const bool view = qobject_cast<TovViewQuery *>(q) != nullptr;
    if (view)
        lines << QStringLiteral("\t********\tBDE  ******** \r") + q->SQLText();
    else
        lines << q->GetSQL();
    // If reading the parameters, the filter or the identifier throws a std::exception, the lines
    // already added stay. The SQL line above is always kept.
    try {
        if (q->Params().Count() > 0) {
            lines << QString() << section(QStringLiteral("griddiagparams"), QStringLiteral("  "));
            // View queries separate name and value with " = ", other queries with "=".
            for (int i = 0; i < q->Params().Count(); ++i)
                lines << q->Params().Items(i).Name() + (view ? QStringLiteral(" = ") : QStringLiteral("=")) +
                             q->Params().Items(i).AsString();
        }
        if (!view && q->Filtered())
            lines << QString() << section(QStringLiteral("griddiaglocalfilter"), QStringLiteral(" "))
                  << q->Filter();
        // The search counters are listed only for non-view queries, and only when NStartSearch is
        // positive.
        if (!view && NStartSearch > 0)
            lines << QString() << section(QStringLiteral("griddiagincsearch"), QStringLiteral(" "))
                  << TextByKey(QStringLiteral("griddiagstartletters")) + QLatin1Char(' ') +
                         QString::number(NStartSearch)
                  << TextByKey(QStringLiteral("griddiaglocalletters")) + QLatin1Char(' ') +
                         QString::number(NLocalSearch);
        // The identifier line is prepended, so it ends up above the SQL text. This function runs
        // first in DiagnosticLines, so the line is the very top of the listing.
        const QString first = idLine(*q, !view);
        if (!first.isEmpty())
            lines.prepend(first);
    } catch (const std::exception &) {
        // the section stays incomplete
    }
}

void TovDBGrid::diagnosticFieldLines(QStringList &lines) const
{
    const TovDataSet *ds = DataSet();
    // With no data set, or a data set without fields, no fields section is written.
    if (!ds || ds->FieldCount() == 0)
        return;
    lines << QString() << QString()
          << QStringLiteral(" ********\t") + TextByKey(QStringLiteral("griddiagfields")) +
                 QStringLiteral("  ********\t");
    // Each name is padded or cut to 40 characters so the type names line up in the window's
    // fixed-width font.
    for (int i = 0; i < ds->FieldCount(); ++i)
        lines << QStringLiteral("  ") + ds->Fields(i)->FieldName().leftJustified(40, u' ', true) +
                     ovutil::FieldTypeName(ds->Fields(i)->column());
}

void TovDBGrid::diagnosticMenuLines(QStringList &lines) const
{
    // Without a popup menu there is no keys section. Actions without a shortcut are left out by
    // `add`.
    if (!FPopupMenu)
        return;
    lines << QString() << QString() << QString()
          << QStringLiteral("   ******************************************************  ")
          << TextByKey(QStringLiteral("griddiagmenukeys")) + QLatin1Char(' ') + FPopupMenu->objectName();
    auto add = [&lines](const QAction *a) {
        if (a->shortcut().isEmpty())
            return;
        // The text is padded or cut to 50 characters and the shortcut to 15, in the platform's
        // native key notation.
        QString line = QStringLiteral("  ") + a->text().leftJustified(50, u' ', true) + QStringLiteral("  ") +
                       a->shortcut().toString(QKeySequence::NativeText).leftJustified(15, u' ', true);
        if (!a->isEnabled())
            line += QStringLiteral("  (") + TextByKey(QStringLiteral("griddiagdisabled")) + QLatin1Char(')');
        lines << line;
    };
    // Only one level of submenus is walked. A submenu's actions are listed before its own item,
    // and that item is skipped unless it has a shortcut of its own.
    for (const QAction *item : FPopupMenu->actions()) {
        if (item->menu())
            for (const QAction *sub : item->menu()->actions())
                add(sub);
        add(item);
    }
}

// Sections come in this order: query, fields, menu keys. Each section is appended only when its
// source exists, so the result can be empty.
QStringList TovDBGrid::DiagnosticLines() const
{
    QStringList lines;
    diagnosticQueryLines(lines);
    diagnosticFieldLines(lines);
    diagnosticMenuLines(lines);
    return lines;
}
