/*
 * Shared steps of the resource books: the constructor makes an empty popup menu, and CreateForBook
 * picks the book through AssignIdTypeSpr, reads the list and gives the grid that menu.
 */
#include "TfResourceFormSpr.h"

#include "dataaccess/TovSession.h"

#include "dataaccess/baseMainSettings.h"
#include "grid/ovDbGrid.h"
#include "shell/TabHost.h"

#include <QMenu>

namespace
{
constexpr int kResourceBooksTask = 30;
}

TfResourceFormSpr::TfResourceFormSpr(TovSession &session, QWidget *parent) : TfEntityListForm(session, parent)
{
    popMenu = new QMenu(this);
    popMenu->setObjectName(QStringLiteral("popMenu"));
}

void TfResourceFormSpr::InitTask()
{
    IDTask = kResourceBooksTask;
}

// Must run from the descendant's constructor, where the virtual AssignIdTypeSpr call reaches that
// descendant's override.
void TfResourceFormSpr::CreateForBook()
{
    AssignIdTypeSpr();
    AfterScroll = nullptr;
    RefreshData();
    AfterScroll = [] {};
    grd->SetPopupMenu(popMenu);
}

void TfResourceFormSpr::AssignByTableName(const QString &tableName)
{
    SetIdTypeSpr(int(Session()->Settings().GetSprIDByName(tableName)));
}

void TfResourceFormSpr::GridDblClick()
{
    ShowBusyUntilIdle();
}
