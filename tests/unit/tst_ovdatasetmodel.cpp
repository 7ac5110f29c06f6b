// The grid's item model over an in-memory table, checked by Qt's model tester through every kind
// of change a form makes: open, edit, append, insert, delete, filter, index, range, close.

#include "dataaccess/ovDataSetModel.h"
#include "dataaccess/ovMemTable.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QtTest>

using ovnet::FieldType;
using ovnet::WireColumn;

namespace
{
// Builds a two-column table with IDs 1..rows and names "row 1".."row N", posted in order, so row r
// holds ID r+1.
void fill(TovMemTable &t, int rows)
{
    t.CreateTable({WireColumn{QStringLiteral("ID"), FieldType::Integer, 8, 0, {}, {}},
                   WireColumn{QStringLiteral("NAME"), FieldType::Text, 40, 0, {}, {}}});
    for (int i = 1; i <= rows; ++i) {
        t.Append();
        t.FieldByName(QStringLiteral("ID")).SetAsInteger(i);
        t.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("row %1").arg(i));
        t.Post();
    }
    // Every step starts with the first record current, so steps that do not move act on ID 1.
    t.First();
}

// Finishes an appended or inserted row.
void postNewRow(TovMemTable &t)
{
    // Only ID is set on the new row, with a value outside 1..3 so it cannot be mistaken for a
    // filled row.
    t.FieldByName(QStringLiteral("ID")).SetAsInteger(9);
    t.Post();
}
} // namespace

using Step = std::function<void(TovMemTable &)>;
// Registering the lambda type lets QTest carry each step as column data.
Q_DECLARE_METATYPE(Step)

class tst_OvDataSetModel : public QObject
{
    Q_OBJECT

private slots:
    void modelTester_data();
    void modelTester();
    void selectionSurvivesEdits_data();
    void selectionSurvivesEdits();
};

void tst_OvDataSetModel::modelTester_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("rows");
    // Editing changes a value but not the row count, so the model must report a data change, not
    // rows added or removed.
    QTest::newRow("edit in place") << Step([](TovMemTable &t) {
        t.Edit();
        t.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("changed"));
        t.Post();
    }) << 3;
    QTest::newRow("append") << Step([](TovMemTable &t) {
        t.Append();
        postNewRow(t);
    }) << 4;
    QTest::newRow("insert") << Step([](TovMemTable &t) {
        // Moves to the second record first, so the insert lands inside the table rather than at an
        // end.
        t.Next();
        t.Insert();
        postNewRow(t);
    }) << 4;
    // A cancelled insert must leave no trace in the model: three rows, as before.
    QTest::newRow("cancelled insert") << Step([](TovMemTable &t) {
        t.Insert();
        t.Cancel();
    }) << 3;
    // Deletes the current record, ID 1.
    QTest::newRow("delete") << Step([](TovMemTable &t) { t.Delete(); }) << 2;
    QTest::newRow("delete last") << Step([](TovMemTable &t) {
        t.Last();
        t.Delete();
    }) << 2;
    QTest::newRow("filter") << Step([](TovMemTable &t) {
        // The filter takes effect only once SetFiltered is on, leaving IDs 2 and 3.
        t.SetFilter(QStringLiteral("ID > 1"));
        t.SetFiltered(true);
    }) << 2;
    // Indexing by NAME and ranging from "row 2" to "row 3" leaves two rows.
    QTest::newRow("index and range") << Step([](TovMemTable &t) {
        t.SetIndexFieldNames(QStringLiteral("NAME"));
        t.SetRange({QStringLiteral("row 2")}, {QStringLiteral("row 3")});
    }) << 2;
    // With controls disabled, the delete and the append send no row-by-row notices. The model must
    // still match the table (one removed, one added: 3) after EnableControls.
    QTest::newRow("disabled controls") << Step([](TovMemTable &t) {
        t.DisableControls();
        t.Delete();
        t.Append();
        postNewRow(t);
        t.EnableControls();
    }) << 3;
    // Emptying keeps the table open with no rows. Closing also leaves the model with zero rows.
    QTest::newRow("empty") << Step([](TovMemTable &t) { t.EmptyTable(); }) << 0;
    QTest::newRow("close") << Step([](TovMemTable &t) { t.Close(); }) << 0;
}

void tst_OvDataSetModel::modelTester()
{
    QFETCH(Step, step);
    QFETCH(int, rows);
    TovMemTable t;
    fill(t, 3);
    TovDataSetModel model(&t);
    // The tester is attached before the step runs, so it checks every signal the step makes the
    // model emit, failing the test through QtTest.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    step(t);
    QCOMPARE(model.rowCount(), rows);
    // The model's row count must track the table's record count.
    QCOMPARE(model.rowCount(), t.RecordCount());
    // Row by row, each first-column value the model returns must equal the table's stored value,
    // so the model's row order follows the table's.
    for (int r = 0; r < rows; ++r)
        QCOMPARE(model.data(model.index(r, 0), Qt::EditRole), t.valueAt(r, 0));
}

void tst_OvDataSetModel::selectionSurvivesEdits_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("row"); // where the selected row (ID 2) is afterwards
    QTest::addColumn<bool>("indexed");
    QTest::newRow("append") << Step([](TovMemTable &t) {
        t.Append();
        postNewRow(t);
    }) << 1 << false;
    QTest::newRow("insert before it") << Step([](TovMemTable &t) {
        t.Insert();
        postNewRow(t);
    }) << 2 << false;
    // The current record after fill is ID 1; deleting it moves ID 2 up to row 0.
    QTest::newRow("delete before it") << Step([](TovMemTable &t) { t.Delete(); }) << 0 << false;
    QTest::newRow("delete after it") << Step([](TovMemTable &t) {
        t.Last();
        t.Delete();
    }) << 1 << false;
    // Editing and posting a different row must not move or deselect the kept row.
    QTest::newRow("post another row") << Step([](TovMemTable &t) {
        t.Last();
        t.Edit();
        t.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("changed"));
        t.Post();
    }) << 1 << false;
    // Under the NAME index, "z last" sorts after "row 3", so posting moves ID 2 from row 1 to the
    // end, row 2.
    QTest::newRow("post it, moving in the index") << Step([](TovMemTable &t) {
        t.Locate(QStringLiteral("ID"), {2});
        t.Edit();
        t.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("z last"));
        t.Post();
    }) << 2 << true;
}

void tst_OvDataSetModel::selectionSurvivesEdits()
{
    QFETCH(Step, step);
    QFETCH(int, row);
    QFETCH(bool, indexed);
    TovMemTable t;
    fill(t, 3);
    if (indexed)
        t.SetIndexFieldNames(QStringLiteral("NAME"));
    TovDataSetModel model(&t);
    // Fatal mode stops at the first model violation, before any later checks read a broken model.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QItemSelectionModel selection(&model);
    // Row 1 holds ID 2 before the step, in either table order. The whole row is selected and made
    // current, as a user click on the grid would.
    selection.setCurrentIndex(model.index(1, 1),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QPersistentModelIndex kept(model.index(1, 0));
    // A reset would drop persistent indexes and the selection, so every step must be reported as
    // finer row signals; the spy proves none was sent.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    step(t);
    QCOMPARE(resets.count(), 0);
    QVERIFY(kept.isValid());
    QCOMPARE(kept.row(), row);
    // Checking the ID, not just the row number, proves the persistent index followed the same
    // record.
    QCOMPARE(kept.data(Qt::EditRole).toLongLong(), 2);
    QCOMPARE(selection.currentIndex().row(), row);
    QVERIFY(selection.isRowSelected(row, QModelIndex()));
}

QTEST_MAIN(tst_OvDataSetModel)
#include "tst_ovdatasetmodel.moc"
