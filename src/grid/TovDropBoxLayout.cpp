// TovDropBox: its items and its place in the grid's layout document, and the grid's side of the
// panels (creating, dropping a header on one, writing and reading them all).

#include "GridLayoutCodec.h"
#include "ovDbGrid.h"
#include "shell/TabHost.h"
#include "shell/uAdvancedForm.h"
#include "TovDropBox.h"

#include <QApplication>
#include <QGroupBox>
#include <QMainWindow>
#include <QRandomGenerator>
#include <QScreen>
#include <QXmlStreamWriter>

using ovgrid::BoolAttr;
using ovgrid::BoolText;
using ovgrid::IntAttr;

namespace
{
// The class name written as DockParentClassName when the panel shares its dock side with tabbed
// docks; readPlace compares against it to decide whether to tabify the panel again.
const QString TabContainer = QStringLiteral("TdxTabContainerDockSite");

// True only for the four single Qt dock sides. A 0 (what writePanel stores for a floating panel),
// a combined mask or any other stored number gives false, and readPlace then floats the panel.
bool isDockArea(int code)
{
    return code == Qt::LeftDockWidgetArea || code == Qt::RightDockWidgetArea ||
           code == Qt::TopDockWidgetArea || code == Qt::BottomDockWidgetArea;
}

// A floating window a stored layout puts off every screen comes back beside the grid.
QRect onScreen(const QRect &wanted, const QWidget &near)
{
    // The rect is kept as it is if it touches the available area of any screen, even by one pixel.
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(wanted))
            return wanted;
    // Otherwise only its position changes: its centre moves to the grid's centre and its size is
    // kept. For example, a stored rect at (5000, 5000) on a single 1920×1080 screen comes back
    // centred on the grid.
    QRect r = wanted;
    r.moveCenter(near.mapToGlobal(near.rect().center()));
    return r;
}

// Filters the grid's FloatPanelsList down to drop panels, in list order. A destroyed panel leaves
// a null QPointer and is skipped, because qobject_cast of null is null; other dock widgets are
// skipped as well.
QList<TovDropBox *> panelsOf(const TovDBGrid &grid)
{
    QList<TovDropBox *> panels;
    for (const QPointer<QDockWidget> &p : grid.FloatPanelsList)
        if (auto *panel = qobject_cast<TovDropBox *>(p.data()))
            panels << panel;
    return panels;
}

// owner + "_" + grid + "_DropBox_" + n: n the smallest from 1 that no component of the owner form
// (nor another panel of the grid, which may live in the dock site) is named with.
QString freePanelName(const TovDBGrid &grid)
{
    // The owner is the grid's top-level window unless an ancestor is a TAdvancedForm, in which
    // case the nearest such ancestor is used.
    const QWidget *owner = grid.window();
    for (QWidget *w = grid.parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<TAdvancedForm *>(w)) {
            owner = w;
            break;
        }
    const QString prefix = owner->objectName() + u'_' + grid.objectName() + QStringLiteral("_DropBox_");
    QStringList taken;
    for (const TovDropBox *p : panelsOf(grid))
        taken << p->objectName();
    // For example, if a panel is already named "..._1" and a child of the owner is named "..._2",
    // then n ends at 3.
    int n = 1;
    while (taken.contains(prefix + QString::number(n)) ||
           owner->findChild<QObject *>(prefix + QString::number(n)))
        ++n;
    return prefix + QString::number(n);
}
} // namespace

// Items in the document

void TovDropBox::SaveToXML(QXmlStreamWriter &w) const
{
    // Writes one Item element per item in creation order, with no wrapper element. LoadFromXML
    // reads every child element of the node it is given, so writePanel supplies the enclosing
    // FloatPanel.
    for (int i = 0; i < ItemsCount(); ++i) {
        w.writeStartElement(QStringLiteral("Item"));
        w.writeAttribute(QStringLiteral("Kind"), ItemKind(i));
        w.writeAttribute(QStringLiteral("Param"), QString::number(ItemParam(i)));
        w.writeAttribute(QStringLiteral("Caption"), ItemCaption(i));
        w.writeAttribute(QStringLiteral("FieldName"), ItemFieldName(i));
        w.writeAttribute(QStringLiteral("ReadOnly"), BoolText(ItemReadOnly(i)));
        w.writeAttribute(QStringLiteral("Left"), QString::number(ItemLeft(i)));
        w.writeAttribute(QStringLiteral("Top"), QString::number(ItemTop(i)));
        w.writeAttribute(QStringLiteral("Width"), QString::number(ItemWidth(i)));
        w.writeEndElement();
    }
}

// Elements naming a field the grid lacks, or a kind it does not know, are passed over; places
// outside any sensible panel are pulled in.
void TovDropBox::LoadFromXML(const QDomElement &node)
{
    // Loading replaces the panel's items rather than adding to them.
    ClearItems();
    for (QDomElement e = node.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString field = e.attribute(QStringLiteral("FieldName"));
        // Without a grid, no field can be checked, so every element is skipped. An element with an
        // empty FieldName is skipped as well.
        if (!FGrid || field.isEmpty() || !FGrid->ColumnByField(field))
            continue;
        // A missing Kind means text. Only the image combo reads Param from the element.
        const QString kind = e.attribute(QStringLiteral("Kind"), QStringLiteral("text"));
        if (kind == QLatin1String("text"))
            AddItem(ckTextEdit);
        else if (kind == QLatin1String("checkbox"))
            AddItem(ckCheckBox);
        else if (kind == QLatin1String("imagecombobox"))
            AddItem(ckImageComboBox, IntAttr(e, QStringLiteral("Param"), 0));
        else if (kind == QLatin1String("memo"))
            AddItem(ckMemo);
        else
            continue;
        // The item just added is always the last one.
        const int i = ItemsCount() - 1;
        // The document stores no data source; each loaded item shows the grid's own data set.
        SetItemDataSource(i, FGrid->DataSet());
        SetItemCaption(i, e.attribute(QStringLiteral("Caption")));
        SetItemFieldName(i, field);
        SetItemReadOnly(i, BoolAttr(e, QStringLiteral("ReadOnly"), false));
        // Left and Top are clamped to 0..MaxItemExtent, so -30 becomes 0 and 9000 becomes 4000.
        // Width is passed on as stored.
        SetItemLeft(i, qBound(0, IntAttr(e, QStringLiteral("Left"), 0), MaxItemExtent));
        SetItemTop(i, qBound(0, IntAttr(e, QStringLiteral("Top"), 0), MaxItemExtent));
        SetItemWidth(i, IntAttr(e, QStringLiteral("Width"), 0));
    }
}

// The panel in the document

void TovDropBox::writePanel(QXmlStreamWriter &w) const
{
    // The panel counts as docked only when its parent is a QMainWindow and it is not floating.
    // Otherwise the dock fields are written as empty or 0, which readPlace treats as floating.
    auto *site = qobject_cast<QMainWindow *>(parentWidget());
    const bool docked = site && !isFloating();
    w.writeStartElement(QStringLiteral("FloatPanel"));
    w.writeAttribute(QStringLiteral("Name"), objectName());
    // ParentName is always empty and DockIndex is always "0".
    w.writeAttribute(QStringLiteral("ParentName"), QString());
    w.writeAttribute(QStringLiteral("DockParentName"), docked ? site->objectName() : QString());
    w.writeAttribute(QStringLiteral("DockType"),
                     QString::number(docked ? int(site->dockWidgetArea(const_cast<TovDropBox *>(this))) : 0));
    w.writeAttribute(QStringLiteral("DockIndex"), QStringLiteral("0"));
    // The tab container name is written only when the site reports at least one other dock tabbed
    // with this panel.
    w.writeAttribute(QStringLiteral("DockParentClassName"),
                     docked && !site->tabifiedDockWidgets(const_cast<TovDropBox *>(this)).isEmpty()
                         ? TabContainer
                         : QString());
    w.writeAttribute(QStringLiteral("DockParentWidth"), QString::number(docked ? width() : 0));
    w.writeAttribute(QStringLiteral("DockParentHeight"), QString::number(docked ? height() : 0));
    // A panel that is hidden while FHiddenWithForm is set is still stored as visible.
    w.writeAttribute(QStringLiteral("Visible"), BoolText(isVisible() || FHiddenWithForm));
    // Geometry is written in every case; readPlace uses Left and Top only when it floats the
    // panel.
    const QRect r = geometry();
    w.writeAttribute(QStringLiteral("Left"), QString::number(r.left()));
    w.writeAttribute(QStringLiteral("Top"), QString::number(r.top()));
    w.writeAttribute(QStringLiteral("Width"), QString::number(r.width()));
    w.writeAttribute(QStringLiteral("Height"), QString::number(r.height()));
    SaveToXML(w);
    w.writeEndElement();
}

// Docked into the grid's dock site when the stored site and side are there, floating otherwise.
void TovDropBox::readPlace(const QDomElement &e)
{
    // DockSiteFor returns null when no suitable ancestor exists, and without a grid there is no
    // site at all.
    QMainWindow *site = FGrid ? DockSiteFor(*FGrid) : nullptr;
    const int area = IntAttr(e, QStringLiteral("DockType"), 0);
    const QString siteName = e.attribute(QStringLiteral("DockParentName"));
    // Sizes are bounded to 80..4000, so a missing Width (read as 0) becomes 80.
    const int w = BoundedExtent(IntAttr(e, QStringLiteral("Width"), 0));
    const int h = BoundedExtent(IntAttr(e, QStringLiteral("Height"), 0));
    // The current window flags are passed along because this setParent overload replaces them.
    // Reparenting also hides the widget, which is why visibility is set again below.
    setParent(site ? static_cast<QWidget *>(site) : FGrid ? FGrid->window() : nullptr, windowFlags());
    // Without a dock site, Floatable is left out of the features.
    setFeatures(site ? DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable
                     : DockWidgetClosable | DockWidgetMovable);
    // The panel docks only when the stored site name is non-empty, equals the current site's name,
    // and the area is a single side.
    if (site && !siteName.isEmpty() && siteName == site->objectName() && isDockArea(area)) {
        const auto dockArea = Qt::DockWidgetArea(area);
        site->addDockWidget(dockArea, this);
        // The panel is tabified with the first other docked panel of the same grid on the same
        // side. If there is none, it stays docked on its own.
        if (e.attribute(QStringLiteral("DockParentClassName")) == TabContainer)
            for (TovDropBox *other : panelsOf(*FGrid))
                if (other != this && other->parentWidget() == site && !other->isFloating() &&
                    site->dockWidgetArea(other) == dockArea) {
                    site->tabifyDockWidget(other, this);
                    break;
                }
        setVisible(BoolAttr(e, QStringLiteral("Visible"), true));
        // Left and right sides are sized by width, top and bottom by height. For example, DockType
        // 2 (right) with Width 300 resizes the dock to 300 horizontally.
        const bool across = dockArea == Qt::LeftDockWidgetArea || dockArea == Qt::RightDockWidgetArea;
        site->resizeDocks({this}, {across ? w : h}, across ? Qt::Horizontal : Qt::Vertical);
        return;
    }
    // The panel is added to the site before it is floated, so it can be docked back into that
    // window.
    if (site)
        site->addDockWidget(Qt::RightDockWidgetArea, this);
    setFloating(true);
    setVisible(BoolAttr(e, QStringLiteral("Visible"), true));
    // The stored Left and Top are used unbounded; only the size was bounded above.
    const QRect wanted(IntAttr(e, QStringLiteral("Left"), 0), IntAttr(e, QStringLiteral("Top"), 0), w, h);
    setGeometry(FGrid ? onScreen(wanted, *FGrid) : wanted);
}

// The grid's side

QMainWindow *TovDropBox::DockSiteFor(const TovDBGrid &grid)
{
    // Ancestors are walked nearest first. A TAdvancedForm whose tab host has a dock site returns
    // that site; otherwise the first QMainWindow ancestor is returned. A form without a site does
    // not stop the walk.
    for (QWidget *w = grid.parentWidget(); w; w = w->parentWidget()) {
        if (auto *form = qobject_cast<TAdvancedForm *>(w);
            form && form->TabHost() && form->TabHost()->DockSite())
            return form->TabHost()->DockSite();
        if (auto *window = qobject_cast<QMainWindow *>(w))
            return window;
    }
    return nullptr;
}

TovDropBox *TovDropBox::CreateFor(TovDBGrid &grid)
{
    QMainWindow *site = DockSiteFor(grid);
    auto *panel = new TovDropBox(site ? static_cast<QWidget *>(site) : grid.window());
    // The panel is named before SetGrid lists it with the grid, so its own name is not among those
    // freePanelName checks.
    panel->setObjectName(freePanelName(grid));
    panel->SetGrid(&grid);
    if (site)
        site->addDockWidget(Qt::RightDockWidgetArea, panel);
    else
        panel->setFeatures(DockWidgetClosable | DockWidgetMovable);
    // A new panel always starts floating, even when a site exists.
    panel->setFloating(true);
    // Somewhere new each time, so that one panel does not hide the last; 250 wide.
    QRandomGenerator *random = QRandomGenerator::global();
    // bounded() excludes its upper limit, so x falls in 300..699 and y in 300..599, with a 250×250
    // size; onScreen then pulls the rect back beside the grid if it is off every screen.
    const QRect r(300 + random->bounded(400), 300 + random->bounded(300), 250, 200 + 50);
    panel->setGeometry(onScreen(r, grid));
    return panel;
}

// The topmost visible panel of the grid under the point takes the header.
bool TovDropBox::DropOnPanels(TovDBGrid &grid, TovColumn *column, const QPoint &globalPos,
                              Qt::KeyboardModifiers modifiers)
{
    // The topmost widget under the point must be the panel's group box or something inside it.
    // This skips a panel covered by another window; when widgetAt finds nothing, containment alone
    // decides.
    QWidget *top = QApplication::widgetAt(globalPos);
    // Panels are tried in FloatPanelsList order, and the first that accepts the drop ends the
    // search.
    for (TovDropBox *panel : panelsOf(grid)) {
        QGroupBox *box = panel->GroupBox();
        const QPoint at = box->mapFromGlobal(globalPos);
        if (!panel->isVisible() || !box->rect().contains(at) ||
            (top && top != box && !box->isAncestorOf(top)))
            continue;
        panel->DropColumn(column, at, modifiers);
        return true;
    }
    return false;
}

void TovDropBox::ExportPanels(const TovDBGrid &grid, QXmlStreamWriter &w)
{
    // Panels are written in FloatPanelsList order, which ImportPanels recreates element by
    // element.
    const QList<TovDropBox *> panels = panelsOf(grid);
    if (panels.isEmpty())
        return; // a grid without panels keeps the document it always had
    w.writeStartElement(QStringLiteral("DropPanels"));
    for (const TovDropBox *panel : panels)
        panel->writePanel(w);
    w.writeEndElement();
}

// Panels read before their grid sits in a window (a form loads its layout while it is built) take
// their place when the grid is first shown.
void TovDropBox::ImportPanels(TovDBGrid &grid, const QDomElement &panels)
{
    // The decision is made once for all panels: they are placed now if the grid already has a dock
    // site or is visible.
    const bool placeNow = DockSiteFor(grid) || grid.isVisible();
    for (QDomElement e = panels.firstChildElement(QStringLiteral("FloatPanel")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("FloatPanel"))) {
        // The panel starts as a child of the grid; readPlace later moves it to the site or the
        // grid's window.
        auto *panel = new TovDropBox(&grid);
        // It stays hidden until readPlace applies the stored Visible attribute.
        panel->hide();
        panel->SetGrid(&grid);
        // A stored name is trimmed and used even if another panel already has it; only a blank
        // name gets a generated one.
        const QString name = e.attribute(QStringLiteral("Name")).trimmed();
        panel->setObjectName(name.isEmpty() ? freePanelName(grid) : name);
        panel->LoadFromXML(e);
        if (placeNow)
            panel->readPlace(e);
        else
            panel->FPendingPlace = e;
    }
}
