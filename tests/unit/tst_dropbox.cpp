// Drop panels of the list grid: a header dropped on a panel (moved, or copied with Shift or Ctrl),
// the item kinds, items following the current record, moving and widening items with the mouse,
// the close question, and the panels in the layout document, damaged ones included.

#include "dataaccess/ovMemTable.h"
#include "grid/ovDbGrid.h"
#include "grid/TovDropBox.h"
#include "grid/TovGridImages.h"
#include "grid/TovGridModel.h"
#include "TestColumns.h"
#include "text/TextLoading.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTableView>
#include <QtTest>

using ovnet::FieldType;

namespace
{
// A list of three rooms in a window with a dock site, and one docked panel.
struct TFixture {
    // Declared before the window so that it is destroyed last, after the window and the grid it
    // owns, which still point at it as their data source.
    TovMemTable table;
    QMainWindow window;
    // Owned by the window once it becomes the central widget, so the fixture never deletes it.
    TovDBGrid *grid = nullptr;

    TFixture()
    {
        // Panels read from a layout document find their dock site by this name
        // (DockParentName='DockSite'), and new panels' names start with it.
        window.setObjectName(QStringLiteral("DockSite"));
        table.CreateTable({col("ID", FieldType::Integer), col("NAME", FieldType::Text),
                           col("FLAG", FieldType::Integer), col("STATUS", FieldType::Integer),
                           col("NOTE", FieldType::Memo)});
        // Row 1 has a two-line memo, row 2 a one-line one, and row 3 an empty NAME with null FLAG,
        // STATUS and NOTE; the "nulls" case of itemsFollowTheCurrentRecord reads that row.
        const QList<QVariantList> rows = {{1, "101", 1, -1, "first\nsecond"},
                                          {2, "102", 0, 1, "one line"},
                                          {3, "", QVariant(), QVariant(), QVariant()}};
        for (const QVariantList &r : rows) {
            table.Append();
            for (int f = 0; f < r.size(); ++f)
                if (!r[f].isNull())
                    table.Fields(f)->SetValue(r[f]);
            table.Post();
        }
        // Puts the current record on row 0 before the grid is bound, so tests start from the first
        // room.
        table.First();
        grid = new TovDBGrid;
        grid->InitSetting();
        // ID gets no column; each caption is the lower-case field name, which dropHeader expects
        // back as the item's caption.
        for (const char *f : {"NAME", "FLAG", "STATUS", "NOTE"}) {
            TovColumn *c = grid->CreateColumn();
            c->SetFieldName(QString::fromLatin1(f));
            c->SetCaption(QString::fromLatin1(f).toLower());
            c->SetWidth(100);
        }
        // These three settings decide what a dropped header becomes: FLAG a checkbox item, STATUS
        // an image combo box with the DF_DISABLED parameter (param 2 in dropHeader_data), and NAME
        // a read-only item.
        grid->ColumnByField("FLAG")->SetIsCheckBox(true);
        grid->ColumnByField("STATUS")->SetImageComboBox(TovGridImages::DF_DISABLED);
        grid->ColumnByField("NAME")->SetReadOnly(true);
        grid->SetDataSource(&table);
        window.setCentralWidget(grid);
        // Leaves room for a 400-wide docked panel and for the point (20, 200) on the grid that
        // dropHeader uses as "outside any panel".
        window.resize(900, 500);
        window.show();
    }

    // Each call makes a new panel for the grid, docks it on the window's right side and widens it
    // to 400 so its group box is large enough to drop on.
    TovDropBox *dockedPanel()
    {
        TovDropBox *panel = TovDropBox::CreateFor(*grid);
        panel->setFloating(false);
        window.addDockWidget(Qt::RightDockWidgetArea, panel);
        panel->show();
        window.resizeDocks({panel}, {400}, Qt::Horizontal);
        return panel;
    }
};

// Builds a mouse event at a point in w's coordinates with its matching global position and no
// modifiers; button is left as NoButton for moves.
QMouseEvent mouse(QEvent::Type type, QWidget *w, QPoint at, Qt::MouseButtons buttons,
                  Qt::MouseButton button = Qt::NoButton)
{
    return QMouseEvent(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
}
} // namespace

class tst_DropBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dropHeader_data();
    void dropHeader();
    void itemsFollowTheCurrentRecord_data();
    void itemsFollowTheCurrentRecord();
    void moveAndWidenWithTheMouse();
    void closeQuestion_data();
    void closeQuestion();
    void panelsInTheLayoutDocument();
    void damagedPanels_data();
    void damagedPanels();
    void panelsWaitForTheirGridsPlace();
    void newPanelsNamedAndPlaced();
    void lockStateShowsItsImage();
};

void tst_DropBox::initTestCase()
{
    // TextByKey lookups below (panel titles, dialog texts) come from the text table loaded from
    // this folder, so this must run before any test.
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    LoadTextTable();
}

void tst_DropBox::dropHeader_data()
{
    QTest::addColumn<QString>("field");
    // Kept as an int so a data row can hold Qt::ShiftModifier or Qt::ControlModifier; 0 means a
    // plain drop.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("onPanel");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("param");
    QTest::newRow("text moves") << "NAME" << 0 << true << "text" << 0;
    QTest::newRow("shift copies") << "NAME" << int(Qt::ShiftModifier) << true << "text" << 0;
    QTest::newRow("ctrl copies") << "FLAG" << int(Qt::ControlModifier) << true << "checkbox" << 0;
    QTest::newRow("image") << "STATUS" << 0 << true << "imagecombobox" << 2;
    QTest::newRow("memo field") << "NOTE" << 0 << true << "memo" << 0;
    // A release away from the panel: no item is made, and the column stays visible.
    QTest::newRow("outside any panel") << "NAME" << 0 << false << "" << 0;
}

// A real press on the header and a release over the panel's group box.
void tst_DropBox::dropHeader()
{
    QFETCH(QString, field);
    QFETCH(int, modifiers);
    QFETCH(bool, onPanel);
    TFixture f;
    TovDropBox *panel = f.dockedPanel();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    TovColumn *column = f.grid->ColumnByField(field);
    QHeaderView *header = f.grid->View()->horizontalHeader();
    // 10 px into the column's own header section, half way down the header, so the press lands on
    // that section.
    const QPoint press(header->sectionViewportPosition(column->Index()) + 10, header->height() / 2);
    // The drop point is the middle of the group box in its own coordinates; the outside case uses
    // a point in grid coordinates.
    const QPoint target = onPanel ? panel->GroupBox()->rect().center() : QPoint(20, 200);
    // The whole drag is sent to the header's viewport, so the release point is mapped there even
    // though it lies over the panel.
    const QPoint release = header->viewport()->mapFromGlobal(onPanel ? panel->GroupBox()->mapToGlobal(target)
                                                                     : f.grid->mapToGlobal(target));
    // Field names by display position, to show that the drop did not reorder the header.
    auto order = [&f] {
        QStringList fields;
        for (int p = 0; p < f.grid->ColumnCount(); ++p)
            fields << f.grid->ColumnByPos(p)->FieldName();
        return fields;
    };
    const QStringList orderBefore = order();
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(header->viewport(), release);
    // The press carries no modifier; only the modifiers at release decide whether the header is
    // copied (Shift or Ctrl) or moved.
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(modifiers), release);
    QCOMPARE(panel->ItemsCount(), onPanel ? 1 : 0);
    // Hidden only when moved onto a panel; a copy, or a drop outside, leaves the column in the
    // grid.
    QCOMPARE(column->Visible(), !onPanel || modifiers != 0);
    if (!onPanel)
        return;
    QCOMPARE(order(), orderBefore); // a header taken by a panel is no move within the header
    QTEST(panel->ItemKind(0), "kind");
    QTEST(panel->ItemParam(0), "param");
    QCOMPARE(panel->ItemCaption(0), field.toLower());
    QCOMPARE(panel->ItemFieldName(0), field);
    QCOMPARE(panel->ItemReadOnly(0), field == QLatin1String("NAME"));
    QCOMPARE(panel->ItemDataSource(0), static_cast<TovDataSet *>(&f.table));
    // The item is placed 50 px left of and 6 px above the drop point and is 150 wide; with the
    // drop at (200, 120) it would sit at left 150, top 114.
    QCOMPARE(panel->ItemLeft(0), target.x() - 50);
    QCOMPARE(panel->ItemTop(0), target.y() - 6);
    QCOMPARE(panel->ItemWidth(0), 150);
}

void tst_DropBox::itemsFollowTheCurrentRecord_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("shown"); // NAME, FLAG, STATUS, NOTE
    QTest::newRow("first") << 0 << QStringList{"101", "1", "2", "first\nsecond"};
    QTest::newRow("second") << 1 << QStringList{"102", "0", "-1", "one line"};
    QTest::newRow("nulls") << 2 << QStringList{"", "", "-1", ""};
}

void tst_DropBox::itemsFollowTheCurrentRecord()
{
    QFETCH(int, row);
    QFETCH(QStringList, shown);
    TFixture f;
    TovDropBox *panel = f.dockedPanel();
    const QList<QPair<TControlKind, QString>> items = {
        {ckTextEdit, "NAME"}, {ckCheckBox, "FLAG"}, {ckImageComboBox, "STATUS"}, {ckMemo, "NOTE"}};
    for (const auto &[kind, field] : items) {
        // Only the image combo box gets a parameter; the other kinds take 0.
        panel->AddItem(kind, kind == ckImageComboBox ? TovGridImages::DF_DISABLED : 0);
        // ItemsCount() - 1 is the index of the item just added.
        panel->SetItemDataSource(panel->ItemsCount() - 1, &f.table);
        panel->SetItemFieldName(panel->ItemsCount() - 1, field);
    }
    // Changing the view's current index moves the table's record, and the items must follow
    // without any call on the panel.
    f.grid->View()->setCurrentIndex(f.grid->GridModel()->index(row, 0)); // the grid moves the record
    QCOMPARE(f.table.currentRow(), row);
    // Items are compared in the order they were added: NAME, FLAG, STATUS, NOTE.
    for (int i = 0; i < shown.size(); ++i)
        QCOMPARE(panel->ItemText(i), shown[i]);
    // The memo item (index 3) holds a multi-line editor rather than a single-line one.
    QVERIFY(qobject_cast<QPlainTextEdit *>(panel->ItemBox(3)->findChild<QPlainTextEdit *>()));
}

// Right button: the width follows the mouse, never below 80; left button: the item follows the
// mouse and the caption says how to widen; the release puts the caption back.
void tst_DropBox::moveAndWidenWithTheMouse()
{
    TFixture f;
    TovDropBox *panel = f.dockedPanel();
    // One text item at (10, 10), 150 wide, for the mouse to move and resize.
    panel->AddItem(ckTextEdit);
    panel->SetItemLeft(0, 10);
    panel->SetItemTop(0, 10);
    panel->SetItemWidth(0, 150);
    QWidget *box = panel->ItemBox(0);
    const QString rest = TextByKey(QStringLiteral("droppanelcaption"));
    QCOMPARE(panel->windowTitle(), rest);

    auto send = [box](QMouseEvent e) { QApplication::sendEvent(box, &e); };
    // The width follows the pointer's x in the item's coordinates: x = 30 would give 30, which is
    // raised to MinItemWidth, and x = 210 gives 210.
    send(mouse(QEvent::MouseButtonPress, box, {20, 5}, Qt::RightButton, Qt::RightButton));
    send(mouse(QEvent::MouseMove, box, {30, 5}, Qt::RightButton));
    QCOMPARE(panel->ItemWidth(0), TovDropBox::MinItemWidth);
    send(mouse(QEvent::MouseMove, box, {210, 5}, Qt::RightButton));
    QCOMPARE(panel->ItemWidth(0), 210);
    send(mouse(QEvent::MouseButtonRelease, box, {210, 5}, Qt::NoButton, Qt::RightButton));
    // After the release the item's line edit is laid out again: with width 210 and a line edit 20
    // high it would be 210 - 20 - 6 = 184 wide.
    QCOMPARE(box->findChild<QLineEdit *>()->width(), 210 - box->findChild<QLineEdit *>()->height() - 6);

    // The left press is taken at (5, 4) inside the item, and that grab offset is kept while
    // dragging.
    send(mouse(QEvent::MouseButtonPress, box, {5, 4}, Qt::LeftButton, Qt::LeftButton));
    QCOMPARE(panel->windowTitle(), TextByKey(QStringLiteral("droppanelwidth")));
    // The target (100, 60) is given in group box coordinates and mapped into the item's own, as
    // the mouse event needs.
    const QPoint to = box->mapFrom(panel->GroupBox(), QPoint(100, 60));
    send(mouse(QEvent::MouseMove, box, to, Qt::LeftButton));
    // The item's corner stays 5 and 4 px away from the pointer: (100 - 5, 60 - 4) = (95, 56).
    QCOMPARE(QPoint(panel->ItemLeft(0), panel->ItemTop(0)), QPoint(95, 56));
    send(mouse(QEvent::MouseButtonRelease, box, {5, 4}, Qt::NoButton, Qt::LeftButton));
    QCOMPARE(panel->windowTitle(), rest);

    // With a modifier the press starts nothing.
    QMouseEvent ctrl(QEvent::MouseButtonPress, QPointF(5, 4), box->mapToGlobal(QPointF(5, 4)), Qt::LeftButton,
                     Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(box, &ctrl);
    send(mouse(QEvent::MouseMove, box, {50, 50}, Qt::LeftButton));
    QCOMPARE(QPoint(panel->ItemLeft(0), panel->ItemTop(0)), QPoint(95, 56));
}

void tst_DropBox::closeQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("listed");
    QTest::newRow("hide") << 1 << false << true;
    QTest::newRow("destroy") << 2 << false << false;
    // The answers are the positions of the three buttons: 1 hides, 2 destroys, 3 cancels.
    QTest::newRow("cancel") << 3 << true << true;
}

void tst_DropBox::closeQuestion()
{
    QFETCH(int, answer);
    TFixture f;
    // A guarded pointer, because the "destroy" answer deletes the panel.
    QPointer<TovDropBox> panel = f.dockedPanel();
    QStringList asked;
    // Replaces the panel's question dialog: the arguments are recorded and the row's answer is
    // returned without any window.
    panel->Ask = [&](const QString &caption, const QString &message, int image, const QList<int> &,
                     const QString &buttons) {
        asked << caption << message << QString::number(image) << buttons;
        return answer;
    };
    // Closing the panel asks the question before anything is hidden or deleted.
    panel->close();
    QCOMPARE(asked, QStringList({"Закрытие панели", "Выберите действие", "0", "Скрыть;Уничтожить;Отмена"}));
    QTEST(!panel.isNull() && panel->isVisible(), "visible");
    // A hidden panel stays in the grid's list; a destroyed one leaves it.
    QTEST(f.grid->FloatPanelsList.contains(panel.data()) && !panel.isNull(), "listed");
    if (answer == 1) { // the grid's menu brings a hidden panel back
        f.grid->ShowFloatPanels(true);
        QVERIFY(panel->isVisible());
    }
    // Runs pending deferred deletions; after this only the "destroy" answer has left the guard
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(panel.isNull(), answer == 2);
}

// Written with the layout and read back into a fresh grid: the panel's place, its items in order,
// a memo item with its lines.
void tst_DropBox::panelsInTheLayoutDocument()
{
    QString document;
    {
        TFixture f;
        TovDropBox *panel = f.dockedPanel();
        panel->setObjectName(QStringLiteral("Notes"));
        const QList<QPair<TControlKind, QString>> items = {{ckMemo, "NOTE"}, {ckCheckBox, "FLAG"}};
        for (const auto &[kind, field] : items) {
            panel->AddItem(kind);
            const int i = panel->ItemsCount() - 1;
            panel->SetItemDataSource(i, &f.table);
            // FLAG gets a blank caption, which the document stores as a fixed text (checked in the
            // exported line and again after reading).
            panel->SetItemCaption(i, field == QLatin1String("FLAG") ? QStringLiteral("  ") : field);
            panel->SetItemFieldName(i, field);
            // Item 0 sits at left 7 and item 1 at 107, the value the exported FLAG line must
            // carry.
            panel->SetItemLeft(i, 7 + 100 * i);
            panel->SetItemTop(i, 9);
            panel->SetItemWidth(i, 140);
        }
        panel->SetItemReadOnly(1, true);
        document = f.grid->ExportUserSettingsToXML();
    }
    QVERIFY(document.contains(QLatin1String("<DropPanels>")));
    // The FLAG item's whole line, attribute order included, as written for a checkbox item with
    // its read-only flag.
    QVERIFY(document.contains(QStringLiteral(
        "<Item Kind=\"checkbox\" Param=\"0\" Caption=\"Пусто\" FieldName=\"FLAG\" ReadOnly=\"true\" "
        "Left=\"107\" Top=\"9\" Width=\"140\"/>")));
    TFixture g;
    // The fresh window is also named DockSite, so the panel docks again on the right side.
    g.grid->ImportUserSettingsFromXML(document);
    QCOMPARE(g.grid->FloatPanelsList.size(), 1);
    auto *panel = qobject_cast<TovDropBox *>(g.grid->FloatPanelsList[0].data());
    QVERIFY(panel);
    QCOMPARE(panel->objectName(), QStringLiteral("Notes"));
    QVERIFY(!panel->isFloating());
    QCOMPARE(g.window.dockWidgetArea(panel), Qt::RightDockWidgetArea);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->ItemsCount(), 2);
    QCOMPARE(panel->ItemKind(0), QStringLiteral("memo"));
    QCOMPARE(panel->ItemText(0), QStringLiteral("first\nsecond"));
    QCOMPARE(panel->ItemCaption(1), QStringLiteral("Пусто"));
    QCOMPARE(panel->ItemReadOnly(1), true);
    // Height 1 is a placeholder so that left, top and width are compared in one QRect.
    QCOMPARE(QRect(panel->ItemLeft(1), panel->ItemTop(1), panel->ItemWidth(1), 1), QRect(107, 9, 140, 1));
    // Collects every <Item ...> tag in order; only the items must come back unchanged after a
    // second export.
    auto itemLines = [](const QString &text) {
        QStringList lines;
        static const QRegularExpression item(QStringLiteral("<Item [^>]*>"));
        for (auto m = item.globalMatch(text); m.hasNext();)
            lines << m.next().captured();
        return lines;
    };
    QCOMPARE(itemLines(g.grid->ExportUserSettingsToXML()), itemLines(document));
}

void tst_DropBox::damagedPanels_data()
{
    QTest::addColumn<QString>("panels");
    // Each string is kind:field:left:top:width of an item that was read; an item left out of the
    // list was dropped on import.
    QTest::addColumn<QStringList>("items"); // kind:field:left:top:width of what was read
    QTest::addColumn<bool>("floating");
    QTest::newRow("missing field skipped")
        << "<FloatPanel Name='P'><Item FieldName='GONE'/><Item Kind='checkbox' FieldName='FLAG' Left='3' "
           "Top='4' Width='120'/></FloatPanel>"
        << QStringList{"checkbox:FLAG:3:4:120"} << true;
    QTest::newRow("unknown kind, memo kept")
        << "<FloatPanel><Item Kind='sparkle' FieldName='NAME'/><Item Kind='memo' FieldName='NOTE'/>"
           "<Item Kind='imagecombobox' Param='7' FieldName='STATUS'/></FloatPanel>"
        << QStringList{"memo:NOTE:0:0:80", "imagecombobox:STATUS:0:0:80"} << true;
    QTest::newRow("absurd geometry")
        << "<FloatPanel Left='-99999999' Top='1e12' Width='-5' Height='99999999' DockParentName='DockSite' "
           "DockType='77'><Item FieldName='NAME' Left='1000000000' Top='-40' Width='999999'/></FloatPanel>"
        << QStringList{"text:NAME:4000:0:4000"} << true;
    // A known site with DockType 8 docks the panel; it has no items.
    QTest::newRow("docked") << "<FloatPanel DockParentName='DockSite' DockType='8' Height='150'/>"
                            << QStringList{} << false;
    QTest::newRow("unknown dock site floats")
        << "<FloatPanel DockParentName='Elsewhere' DockType='1'/>" << QStringList{} << true;
}

void tst_DropBox::damagedPanels()
{
    QFETCH(QString, panels);
    QFETCH(QStringList, items);
    QFETCH(bool, floating);
    TFixture f;
    // The row's panels are wrapped in the same elements the grid writes, so only the FloatPanel
    // part varies.
    f.grid->ImportUserSettingsFromXML(
        QStringLiteral("<UserSettings><DropPanels>%1</DropPanels></UserSettings>").arg(panels));
    // Each row yields exactly one panel, even when all of its items are dropped.
    QCOMPARE(f.grid->FloatPanelsList.size(), 1);
    auto *panel = qobject_cast<TovDropBox *>(f.grid->FloatPanelsList[0].data());
    QStringList read;
    for (int i = 0; i < panel->ItemsCount(); ++i)
        read << QStringLiteral("%1:%2:%3:%4:%5")
                    .arg(panel->ItemKind(i), panel->ItemFieldName(i))
                    .arg(panel->ItemLeft(i))
                    .arg(panel->ItemTop(i))
                    .arg(panel->ItemWidth(i));
    QCOMPARE(read, items);
    QCOMPARE(panel->isFloating(), floating);
    // A panel with no Name attribute still gets a name.
    QVERIFY(!panel->objectName().isEmpty());
    if (floating) { // on some screen, at a sane size
        // A floating panel read from bad geometry must still lie within the size limits and
        // overlap the primary screen's free area.
        QVERIFY(panel->width() >= TovDropBox::MinItemWidth && panel->width() <= TovDropBox::MaxItemExtent);
        QVERIFY(panel->height() <= TovDropBox::MaxItemExtent);
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().intersects(panel->geometry()));
    }
}

// A form reads its layout before it sits in its window: the panels wait, and dock once the grid is
// shown there; later the panel hides and shows with the grid.
void tst_DropBox::panelsWaitForTheirGridsPlace()
{
    TFixture f;
    // This grid is not in any window yet when its layout is read.
    auto *late = new TovDBGrid;
    // Only NAME is a column, so the single NAME item is kept.
    late->CreateColumn()->SetFieldName(QStringLiteral("NAME"));
    late->ImportUserSettingsFromXML(
        QStringLiteral("<UserSettings><DropPanels><FloatPanel DockParentName='DockSite' DockType='1'><Item "
                       "FieldName='NAME'/>"
                       "</FloatPanel></DropPanels></UserSettings>"));
    // value(0) gives a null pointer on an empty list, so QVERIFY fails instead of the test
    // crashing.
    auto *panel = qobject_cast<TovDropBox *>(late->FloatPanelsList.value(0).data());
    QVERIFY(panel);
    QVERIFY(!panel->isVisible());
    // QMainWindow deletes the previous central widget, so f.grid must not be used after this line.
    f.window.setCentralWidget(late); // the old grid goes, and with it nothing of this panel
    late->show();
    // Showing the grid moves the waiting panel into the grid's window, where DockType 1 docks it
    // on the left side.
    QCOMPARE(panel->parentWidget(), static_cast<QWidget *>(&f.window));
    QCOMPARE(f.window.dockWidgetArea(panel), Qt::LeftDockWidgetArea);
    QVERIFY(panel->isVisible());
    // The panel hides and shows with its grid.
    late->hide();
    QVERIFY(!panel->isVisible());
    late->show();
    QVERIFY(panel->isVisible());
    QPointer<TovDropBox> guard = panel;
    // Deleting the grid deletes its panels; the guard checks that.
    delete late; // the grid's panels go with it
    QVERIFY(guard.isNull());
}

// owner + "_" + grid + "_DropBox_" + the first number no component of the owner uses; 250 wide, at
// left 300-699 and top 300-599.
void tst_DropBox::newPanelsNamedAndPlaced()
{
    TFixture f;
    f.grid->setObjectName(QStringLiteral("grd"));
    // A component of the window already uses number 2, so the new panels take 1, 3 and 4.
    auto *taken = new QLabel(&f.window);
    taken->setObjectName(QStringLiteral("DockSite_grd_DropBox_2"));
    QStringList names;
    // The earlier panels count as used as well, so each call takes the next free number.
    for (int i = 0; i < 3; ++i) {
        TovDropBox *panel = TovDropBox::CreateFor(*f.grid);
        names << panel->objectName();
        // New panels are 250 wide and placed at a random spot in the given range; the message
        // prints the position if it falls outside.
        QCOMPARE(panel->width(), 250);
        QVERIFY2(panel->x() >= 300 && panel->x() < 700 && panel->y() >= 300 && panel->y() < 600,
                 qPrintable(QStringLiteral("%1,%2").arg(panel->x()).arg(panel->y())));
    }
    QCOMPARE(names,
             (QStringList{"DockSite_grd_DropBox_1", "DockSite_grd_DropBox_3", "DockSite_grd_DropBox_4"}));
}

// A lock-state column shows its lock on a panel as in the grid ("-10"), not only the "1" of others.
void tst_DropBox::lockStateShowsItsImage()
{
    TFixture f;
    f.table.First();
    f.table.Edit();
    // Gives the first record a STATUS value outside the usual image values, one with its own lock
    // image.
    f.table.FieldByName(QStringLiteral("STATUS")).SetAsInteger(-10);
    f.table.Post();
    TovDropBox *panel = f.dockedPanel();
    // The panel item is made with the lock parameter, as the grid's lock-state column would be.
    panel->AddItem(ckImageComboBox, TovGridImages::DF_LOCKED);
    panel->SetItemDataSource(0, &f.table);
    panel->SetItemFieldName(0, QStringLiteral("STATUS"));
    // The item shows the DF_LOCKED number rather than the plain value other image columns show.
    QCOMPARE(panel->ItemText(0), QString::number(TovGridImages::DF_LOCKED));
}

QTEST_MAIN(tst_DropBox)
#include "tst_dropbox.moc"
