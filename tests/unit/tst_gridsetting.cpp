// The grid's layout dialog: the moves, checks and their keys on the entries, what OK does to the
// grid's order, visibility and frozen band, and that Cancel leaves the grid as it was.

#include "grid/ovDbGrid.h"
#include "grid/TovGridSetting.h"
#include "text/TextLoading.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

class tst_GridSetting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commands_data();
    void commands();
    void fillShowsTheGrid();
    void applyToGrid_data();
    void applyToGrid();
    void cancelLeavesTheGrid_data();
    void cancelLeavesTheGrid();

private:
    static void addColumns(TovDBGrid &grid, const QStringList &fields);
    static QString entries(const TovGridSetting &d);
    static QString gridState(const TovDBGrid &grid);
    static void run(TovGridSetting &d, const QString &ops);
    static void clickEntry(QTreeWidget *tree, int index, bool onBox);
};

void tst_GridSetting::initTestCase()
{
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    LoadTextTable();
}

void tst_GridSetting::addColumns(TovDBGrid &grid, const QStringList &fields)
{
    for (const QString &f : fields) {
        TovColumn *c = grid.CreateColumn();
        c->SetFieldName(f);
        // B gets an empty caption, so the dialog must make up a title for it.
        c->SetCaption(f == QLatin1String("B") ? QString() : f.toLower());
    }
}

// "A,b-": entries in order by their field letter, "-" for an unchecked one, "*" for the selected.
QString tst_GridSetting::entries(const TovGridSetting &d)
{
    QStringList out;
    for (int i = 0; i < d.EntryCount(); ++i)
        out << QString(d.EntryTitle(i).back() == u')' ? d.EntryTitle(i).at(d.EntryTitle(i).size() - 2)
                                                      : d.EntryTitle(i).back()) +
                   (d.EntryState(i) == TovGridSetting::StateUnchecked ? QStringLiteral("-") : QString()) +
                   (d.SelectedIndex() == i ? QStringLiteral("*") : QString());
    return out.join(u',');
}

// Columns by display position: the field, "-" when hidden, "|" when in the frozen band.
QString tst_GridSetting::gridState(const TovDBGrid &grid)
{
    QStringList out;
    for (int p = 0; p < grid.ColumnCount(); ++p)
        if (const TovColumn *c = grid.ColumnByPos(p))
            out << c->FieldName() + (c->Visible() ? QString() : QStringLiteral("-")) +
                       (c->BandIndex() == 0 ? QStringLiteral("|") : QString());
    return out.join(u',');
}

// Commands through their keys and buttons: "sel2" selects entry 2, "nosel" clears the selection,
// "up"/"down" Ctrl+Up/Down, "btup"/"btdown" the buttons, "space", "all" Ctrl+A, "none" Ctrl+D,
// "dbl" a double-click, "box1"/"text1" a mouse click on entry 1's check box / its text, "drop3" drops the
// selected entry on entry 3, "fixed2" the fixed count. A real mouse click where the style draws the entry's
// check box, or on its text.
void tst_GridSetting::clickEntry(QTreeWidget *tree, int index, bool onBox)
{
    // Builds a style option like the tree's own for this entry, so the style reports where it
    // draws the check box.
    QTreeWidgetItem *item = tree->topLevelItem(index);
    QStyleOptionViewItem opt;
    opt.initFrom(tree->viewport());
    opt.rect = tree->visualItemRect(item);
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    opt.text = item->text(0);
    const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, tree);
    // The text click lands 30 px right of the check box, on the entry's title.
    const QPoint at = onBox ? box.center() : QPoint(box.right() + 30, opt.rect.center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void tst_GridSetting::run(TovGridSetting &d, const QString &ops)
{
    QTreeWidget *tree = d.csTreeView;
    for (const QString &op : ops.split(u' ', Qt::SkipEmptyParts)) {
        // A bare "sel" has no number, so it matches no step and fails the test.
        if (op.startsWith(QLatin1String("sel")) && op != QLatin1String("sel"))
            tree->setCurrentItem(tree->topLevelItem(op.mid(3).toInt()));
        else if (op == QLatin1String("nosel"))
            tree->setCurrentItem(nullptr);
        else if (op == QLatin1String("up"))
            QTest::keyClick(tree, Qt::Key_Up, Qt::ControlModifier);
        else if (op == QLatin1String("down"))
            QTest::keyClick(d.btOk, Qt::Key_Down, Qt::ControlModifier); // works anywhere in the dialog
        else if (op == QLatin1String("btup"))
            d.btNodeUp->click();
        else if (op == QLatin1String("btdown"))
            d.btNodeDown->click();
        else if (op == QLatin1String("space")) {
            // The space key acts on the tree only when it has focus.
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Space);
        } else if (op == QLatin1String("all"))
            QTest::keyClick(tree, Qt::Key_A, Qt::ControlModifier);
        else if (op == QLatin1String("none"))
            QTest::keyClick(d.cbHighlightAlternate, Qt::Key_D, Qt::ControlModifier);
        else if (op == QLatin1String("dbl"))
            emit tree->itemDoubleClicked(tree->currentItem(), 0);
        else if (op.startsWith(QLatin1String("box")) || op.startsWith(QLatin1String("text")))
            clickEntry(tree, op.mid(op.startsWith(QLatin1String("box")) ? 3 : 4).toInt(),
                       op.startsWith(QLatin1String("box")));
        else if (op.startsWith(QLatin1String("drop")))
            d.DropOn(op.mid(4).toInt());
        else if (op.startsWith(QLatin1String("fixed")))
            d.edFixed->setValue(op.mid(5).toInt());
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + op));
    }
}

void tst_GridSetting::commands_data()
{
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QString>("expected");
    // Entries start as A,B,C,D, all checked except C, the last one selected.
    QTest::newRow("as filled") << ""
                               << "A,B,C-,D*";
    QTest::newRow("up on the first") << "sel0 up"
                                     << "A*,B,C-,D";
    QTest::newRow("down on the last") << "down"
                                      << "A,B,C-,D*";
    // Moving C down from the second-last place swaps it with D, and C stays selected and
    // unchecked.
    QTest::newRow("down on the second-last") << "sel2 down"
                                             << "A,B,D,C-*";
    QTest::newRow("down higher up swaps") << "sel0 btdown"
                                          << "B,A*,C-,D";
    QTest::newRow("up keeps the state") << "sel2 btup"
                                        << "A,C-*,B,D";
    // The selected entry goes in place of the drop target, which moves one step down: A dropped on
    // D's index 3 lands at index 2, ahead of D.
    QTest::newRow("drop 1 on 4") << "sel0 drop3"
                                 << "B,C-,A*,D";
    QTest::newRow("drop 4 on 1") << "drop0"
                                 << "D*,A,B,C-";
    QTest::newRow("drop on itself") << "sel1 drop1"
                                    << "A,B*,C-,D";
    QTest::newRow("space toggles") << "sel2 space"
                                   << "A,B,C*,D";
    QTest::newRow("double-click toggles") << "sel1 dbl"
                                          << "A,B-*,C-,D";
    QTest::newRow("click on a box toggles it") << "box0 box2"
                                               << "A-,B,C,D*";
    QTest::newRow("click on the text only selects") << "text1"
                                                    << "A,B*,C-,D";
    QTest::newRow("check all") << "all"
                               << "A,B,C,D*";
    QTest::newRow("uncheck all") << "none"
                                 << "A-,B-,C-,D-*";
    // With nothing selected the moves and toggles change nothing.
    QTest::newRow("nothing selected") << "nosel up down btup space"
                                      << "A,B,C-,D";
}

void tst_GridSetting::commands()
{
    QFETCH(QString, ops);
    TovGridSetting d;
    // C is the only entry added unchecked.
    for (const char *f : {"A", "B", "C", "D"})
        d.AddEntry(QStringLiteral("x (%1)").arg(QLatin1String(f)), *f != 'C', 0);
    // Shown and active so that keys and mouse clicks reach the dialog.
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    run(d, ops);
    QTEST(entries(d), "expected");
}

// Titles in display order; the grid's look comes along.
void tst_GridSetting::fillShowsTheGrid()
{
    TovDBGrid grid;
    addColumns(grid, {"A", "B"});
    grid.MakeSystemColumns();
    // B is put in band 0, so it comes first in display order and is listed first.
    grid.ColumnByField("B")->SetBand(0);
    grid.SetFixedColumn(1);
    grid.HighlightAlternationRows = true;
    grid.HighlightAlternationRowsColor = QColor(0x12, 0x34, 0x56);
    TovGridSetting d;
    TovGridSetting::Fill(d, grid);
    // Captions only; a blank header gets a name; the system columns are not listed.
    QCOMPARE(d.EntryTitle(0), TextByKey(QStringLiteral("gridcolumnnocaption")).arg(1));
    QCOMPARE(d.EntryTitle(1), QStringLiteral("a"));
    QCOMPARE(d.EntryCount(), 2);
    QVERIFY(grid.ColumnCount() > 2);
    QCOMPARE(d.SelectedIndex(), d.EntryCount() - 1);
    // The fixed count can go up to the whole column count, system columns included.
    QCOMPARE(d.edFixed->maximum(), grid.ColumnCount());
    QCOMPARE(d.edFixed->value(), 1);
    QVERIFY(d.cbHighlightAlternate->isChecked());
    QCOMPARE(d.AlternateColor(), QColor(0x12, 0x34, 0x56));
    QCOMPARE(d.windowTitle(), TextByKey(QStringLiteral("::TovGridSetting")));
}

void tst_GridSetting::applyToGrid_data()
{
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QString>("expected");
    // The system columns (never listed) follow the listed ones, hidden as they were; INS too.
    const QString system = QStringLiteral(",INS-,ID-,RECORDCOLOR-,RECORDFONT-");
    QTest::newRow("unchanged") << ""
                               << "A,B,C" + system;
    QTest::newRow("unchecked and moved") << "sel1 space down"
                                         << "A,C,B-" + system;
    QTest::newRow("two fixed") << "fixed2"
                               << "A|,B|,C" + system;
    // A is unchecked first; the frozen band takes the first two visible columns, B and C, and
    // hidden A follows them.
    QTest::newRow("fixed skips hidden") << "sel0 space fixed2"
                                        << "B|,C|,A-" + system;
    // A fixed count of 5 with three visible columns freezes all three; the grid still stores 5.
    QTest::newRow("fixed beyond the visible") << "fixed5"
                                              << "A|,B|,C|" + system;
    QTest::newRow("unchecked by mouse") << "box1"
                                        << "A,B-,C" + system;
    QTest::newRow("check all leaves the system columns hidden") << "all"
                                                                << "A,B,C" + system;
}

void tst_GridSetting::applyToGrid()
{
    QFETCH(QString, ops);
    TovDBGrid grid;
    addColumns(grid, {"A", "B", "INS", "C"});
    grid.MakeSystemColumns();
    TovGridSetting d;
    TovGridSetting::Fill(d, grid);
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    run(d, ops);
    TovGridSetting::Apply(d, grid);
    QTEST(gridState(grid), "expected");
    QCOMPARE(grid.FixedColumn(), d.edFixed->value());
    // INS ends at the index the grid keeps for it.
    QCOMPARE(grid.ColumnByField("INS")->Index(), grid.INSIndex);
}

// The grid's own menu command: the user changes things, then leaves by Cancel, the close box or
// OK; only OK changes the grid.
void tst_GridSetting::cancelLeavesTheGrid_data()
{
    QTest::addColumn<QString>("leave");
    QTest::addColumn<bool>("changed");
    QTest::newRow("cancel") << "cancel" << false;
    QTest::newRow("close box") << "close" << false;
    QTest::newRow("escape") << "escape" << false;
    QTest::newRow("save") << "ok" << true;
    QTest::newRow("enter") << "enter" << true;
}

void tst_GridSetting::cancelLeavesTheGrid()
{
    QFETCH(QString, leave);
    QFETCH(bool, changed);
    TovDBGrid grid;
    addColumns(grid, {"A", "B", "C"});
    grid.show();
    // A snapshot of the whole layout to compare against after the dialog is closed.
    const QString before = grid.ExportUserSettingsToXML();
    bool ran = false;
    // Fires once EditUserSetting has opened its modal dialog and is waiting in its event loop.
    QTimer::singleShot(0, this, [&] {
        auto *d = qobject_cast<TovGridSetting *>(QApplication::activeModalWidget());
        QVERIFY(d);
        // Set only after the QVERIFY above, so a missing dialog shows up as the failure at the ran
        // check.
        ran = true;
        // Changes the order, the checks and the fixed count, ending with all entries unchecked.
        run(*d, QStringLiteral("sel0 space down fixed1 all none"));
        d->cbHighlightAlternate->setChecked(true);
        if (leave == QLatin1String("cancel"))
            d->btCancel->click();
        else if (leave == QLatin1String("close"))
            d->close();
        else if (leave == QLatin1String("ok"))
            d->btOk->click();
        else
            QTest::keyClick(d->csTreeView, leave == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Escape);
    });
    // Returns true only when the dialog is left with OK or Enter.
    QCOMPARE(grid.EditUserSetting(), changed);
    QVERIFY(ran);
    QCOMPARE(grid.ExportUserSettingsToXML() != before, changed);
    // The alternate-row setting from the dialog reaches the grid only on OK or Enter.
    QCOMPARE(grid.HighlightAlternationRows, changed);
}

QTEST_MAIN(tst_GridSetting)
#include "tst_gridsetting.moc"
