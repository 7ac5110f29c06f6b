// The context search box: keys, the search in a data set or a query, the grid's menu entries.

#include "TovContextSearch.h"

#include "dataaccess/TovDialogs.h"
#include "shell/TWidgetDialogs.h"

#include "dataaccess/ovQuery.h"
#include "ovDbGrid.h"
#include "SearchPatterns.h"
#include "shell/ovCommonDialogs.h"
#include "text/TextLoading.h"

#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

using namespace ovgrid;

namespace
{
// Items and sub-items of a menu, depth first.
QList<QAction *> allActions(const QMenu *menu)
{
    QList<QAction *> result;
    for (QAction *a : menu->actions()) {
        result << a;
        if (a->menu())
            result << allActions(a->menu());
    }
    return result;
}

QString plainCaption(const QAction *a)
{
    QString caption = a->text();
    return caption.remove(u'&').toUpper();
}
} // namespace

TovContextSearch::TovContextSearch(QWidget *parent) : QLineEdit(parent)
{
    KeepUpperCase(this);
}

void TovContextSearch::SetCurrentControl(TovDBGrid *grid)
{
    FCurrentControl = grid;
    if (grid && grid->PopupMenu())
        addMenuItems();
}

// Shift+F7 as the menu's second item, a hidden F7 as its first; neither when the menu has it already.
// The grid carries the shortcuts as well, since a menu's items answer keys only while it is open.
void TovContextSearch::addMenuItems()
{
    QMenu *menu = FCurrentControl->PopupMenu();
    const QString caption = TextByKey(QStringLiteral("searchfragment"));
    bool hasCaption = false, hasF7 = false;
    for (const QAction *a : allActions(menu)) {
        hasCaption = hasCaption || plainCaption(a) == caption.toUpper();
        hasF7 = hasF7 || a->shortcut() == QKeySequence(Qt::Key_F7);
    }
    auto addItem = [&](int position, const QKeySequence &key, bool visible) {
        auto *item = new QAction(caption, menu);
        item->setShortcut(key);
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        item->setVisible(visible);
        connect(item, &QAction::triggered, this, [this, item] { OnMenuItemClick(item); });
        const QList<QAction *> items = menu->actions();
        menu->insertAction(items.value(position), item);
        auto *onGrid = visible ? item : new QAction(menu); // a hidden action takes no keys
        if (onGrid != item) {
            onGrid->setShortcut(key);
            onGrid->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            connect(onGrid, &QAction::triggered, this, [this, item] { OnMenuItemClick(item); });
        }
        FCurrentControl->addAction(onGrid);
    };
    if (!hasCaption)
        addItem(menu->actions().isEmpty() ? 0 : 1, QKeySequence(Qt::SHIFT | Qt::Key_F7), true);
    if (!hasF7)
        addItem(0, QKeySequence(Qt::Key_F7), false);
}

void TovContextSearch::OnMenuItemClick(QObject *)
{
    show();
    setFocus();
}

void TovContextSearch::toGrid()
{
    if (FCurrentControl && FCurrentControl->View()->focusPolicy() != Qt::NoFocus)
        FCurrentControl->View()->setFocus();
}

bool TovContextSearch::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
        keyPressEvent(static_cast<QKeyEvent *>(event));
        return true;
    }
    return QLineEdit::event(event);
}

void TovContextSearch::keyPressEvent(QKeyEvent *event)
{
    QLineEdit::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        toGrid(); // leaving keeps the fragment for Enter on an empty box
        clear();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        setText(WithoutApostrophes(text().isEmpty() ? LastText : text()));
        DoSearch();
        break;
    default:
        break;
    }
}

void TovContextSearch::focusOutEvent(QFocusEvent *event)
{
    leave(text());
    QLineEdit::focusOutEvent(event);
}

void TovContextSearch::leave(const QString &fragment)
{
    LastText = fragment;
    clear();
    if (HideOnExit)
        hide();
}

void TovContextSearch::DoSearch()
{
    if (FieldName.isEmpty() || text().isEmpty())
        return;
    const QString kept = text().toUpper();
    if (TableForSearch)
        DoSearchTable();
    else if (Query && QuerySearch)
        DoSearchQuery();
    if (isVisible())
        setText(kept);
    if (AfterChange)
        AfterChange(this);
}

// Record by record from the one after the current; without a match the position comes back.
void TovContextSearch::DoSearchTable()
{
    TovDataSet *ds = TableForSearch;
    if (ds->Eof())
        return;
    const QString fragment = text().toUpper();
    enum { Found, Ended, Failed } outcome = Ended;
    ds->DisableControls();
    try {
        const TovDataSet::Bookmark start = ds->GetBookmark();
        const TovField &f = ds->FieldByName(FieldName);
        for (ds->Next(); !ds->Eof() && outcome != Found;) {
            if (f.DisplayText().toUpper().contains(fragment))
                outcome = Found;
            else
                ds->Next();
        }
        if (outcome != Found)
            ds->GotoBookmark(start);
    } catch (const std::exception &) {
        outcome = Failed;
    }
    ds->EnableControls();
    if (outcome == Failed) {
        (Dialogs ? *Dialogs : DialogsFor(this)).Message(TextByKey(QStringLiteral("searchfailed")));
    } else if (outcome == Ended) {
        (Dialogs ? *Dialogs : DialogsFor(this)).Message(TextByKey(QStringLiteral("searchdone")));
        const QString fragmentTyped = text();
        toGrid(); // may leave the box already through the focus change
        leave(fragmentTyped);
    }
}

// The fragment anywhere in the search field: "%" on both sides, bound as the parameter Search.
void TovContextSearch::DoSearchQuery()
{
    if (!Query || !QuerySearch || !QueryDataSource)
        return;
    const bool shown = QueryDataSource->DataSet() == QuerySearch;
    if (shown)
        QuerySearch->DisableControls();
    try {
        QuerySearch->Close();
        QuerySearch->ParamByName(QStringLiteral("Search")).SetAsString(u'%' + LikePattern(text(), false));
        QuerySearch->Open();
    } catch (...) {
        if (shown)
            QuerySearch->EnableControls();
        throw;
    }
    if (shown) {
        QuerySearch->EnableControls();
    } else if (ShowDataSet(QueryDataSource, QuerySearch) && OnChangeDataSetQuery) {
        OnChangeDataSetQuery(this);
    }
}
