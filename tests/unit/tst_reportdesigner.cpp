// The report designer offscreen: selection, moving and resizing with mouse and keys, the inspector,
// undo and redo, queries and script, a failing preview that keeps the report, saving to a file, the
// preview window and its exports.

#include "../integration/ReportFileCheck.h"
#include "reports/engine/ReportDocument.h"
#include "reports/engine/ReportFile.h"
#include "reports/engine/ReportTexts.h"
#include "reports/TfReportPreview.h"
#include "reports/TfrmReportDesigner.h"
#include "reports/TReportDesignCanvas.h"
#include "text/TextLoading.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

namespace
{
// The fixture: a title band holding Caption at left 10, top 2, width 60 and height 8 mm, plus a
// zero-height Rule, then an empty summary band. Caption's text holds the expression [1 + 1], which
// the preview test expects to print as 2.
const char *kReport = R"(<Report Name="Designer">
 <Page Name="Page1">
  <Band Name="Title" Type="ReportTitle" Height="20">
   <Text Name="Caption" Left="10" Top="2" Width="60" Height="8">Итого [1 + 1]</Text>
   <Line Name="Rule" Top="15" Width="100" Height="0"/>
  </Band>
  <Band Name="Summary" Type="ReportSummary" Height="10"/>
 </Page>
</Report>)";
} // namespace

// init builds a freshly loaded report and a shown designer for each test and data row, and cleanup
// destroys them. Selection, edits and undo history therefore never carry over from one test to the
// next.
class tst_ReportDesigner : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void treeShowsBandsAndObjects();
    void keysMoveAndResizeWithUndo_data();
    void keysMoveAndResizeWithUndo();
    void mouseDragMovesOnGrid();
    void inspectorEditsAndUndo();
    void fontChosenFromList();
    void queriesAndScriptAreKept();
    void failingPreviewKeepsTheReport();
    void savesToFile();
    void closingAsksAboutUnsavedChanges_data();
    void closingAsksAboutUnsavedChanges();
    void previewShowsAndExports();

private:
    // Reads Caption's rectangle from the document's definition (page 0, band 0, object 0), so the
    // checks see what the designer stored rather than what the canvas draws.
    QRectF captionRect() const { return m_report->definition().pages.at(0).bands.at(0).objects.at(0).rect; }
    void selectCaption();
    std::unique_ptr<ovrep::ReportDocument> m_report;
    // Built in init on the report held in m_report.
    std::unique_ptr<TfrmReportDesigner> m_designer;
};

void tst_ReportDesigner::init()
{
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    m_report = std::make_unique<ovrep::ReportDocument>();
    m_report->load(kReport);
    m_designer = std::make_unique<TfrmReportDesigner>(*m_report);
    // Shown so that closingAsksAboutUnsavedChanges can tell from isVisible whether close went
    // through.
    m_designer->show();
}

void tst_ReportDesigner::cleanup()
{
    // The designer goes first, the reverse of the order in init, because it was constructed on the
    // report.
    m_designer.reset();
    m_report.reset();
}

// Clicks the centre of the on-screen rectangle of band 0, object 0, then asserts the selection, so
// any test built on it stops early if the hit test misses.
void tst_ReportDesigner::selectCaption()
{
    TReportDesignCanvas *canvas = m_designer->Canvas();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->ObjectRect(0, 0).center());
    QCOMPARE(canvas->SelectedBand(), 0);
    QCOMPARE(canvas->SelectedObject(), 0);
}

void tst_ReportDesigner::treeShowsBandsAndObjects()
{
    // The page's two children are the Title and Summary bands, and Title holds Caption then Rule
    // in file order. Choosing Rule in the tree must move the canvas selection to object 1, so tree
    // and canvas stay in step.
    QTreeWidgetItem *page = m_designer->Tree()->topLevelItem(0);
    QCOMPARE(page->childCount(), 2);
    QCOMPARE(page->child(0)->childCount(), 2);
    QCOMPARE(page->child(0)->child(1)->text(0), QStringLiteral("Rule"));
    m_designer->Tree()->setCurrentItem(page->child(0)->child(1));
    QCOMPARE(m_designer->Canvas()->SelectedObject(), 1);
}

void tst_ReportDesigner::keysMoveAndResizeWithUndo_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QRectF>("expected");
    // Without Shift an arrow moves Caption by 1 mm (left 10 to 11, top 2 to 1). With Shift it
    // resizes instead (width 60 to 61, height 8 to 9). Every row starts from 10, 2, 60, 8.
    QTest::newRow("right") << int(Qt::Key_Right) << false << QRectF(11, 2, 60, 8);
    QTest::newRow("up") << int(Qt::Key_Up) << false << QRectF(10, 1, 60, 8);
    QTest::newRow("wider") << int(Qt::Key_Right) << true << QRectF(10, 2, 61, 8);
    QTest::newRow("lower") << int(Qt::Key_Down) << true << QRectF(10, 2, 60, 9);
}

void tst_ReportDesigner::keysMoveAndResizeWithUndo()
{
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(QRectF, expected);
    selectCaption();
    QTest::keyClick(m_designer->Canvas(), Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(captionRect(), expected);
    // One key press is one undo step: a single Undo returns to the loaded rectangle, and Redo
    // reapplies exactly the same result.
    m_designer->Undo();
    QCOMPARE(captionRect(), QRectF(10, 2, 60, 8));
    m_designer->Redo();
    QCOMPARE(captionRect(), expected);
}

void tst_ReportDesigner::mouseDragMovesOnGrid()
{
    TReportDesignCanvas *canvas = m_designer->Canvas();
    const QPoint start = canvas->ObjectRect(0, 0).center();
    QTest::mousePress(canvas, Qt::LeftButton, {}, start);
    // Built by hand so that the move carries the held left button, making press, move and release
    // one drag.
    QMouseEvent move(QEvent::MouseMove, start + QPoint(41, 8), canvas->mapToGlobal(start + QPoint(41, 8)),
                     Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &move);
    // 41 px is 10.25 mm, halfway between the grid steps 10.0 and 10.5, and the expected left of
    // 20.5 shows the tie goes upward. 8 px is exactly 2 mm, so top goes from 2 to 4.
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, start + QPoint(41, 8));
    QCOMPARE(captionRect(), QRectF(20.5, 4, 60, 8)); // 41 px and 8 px at 4 px/mm, on the half-millimetre grid
    QVERIFY(m_designer->CanUndo());
    m_designer->Undo();
    QCOMPARE(captionRect(), QRectF(10, 2, 60, 8));
    // A click without a move leaves no undo step.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->ObjectRect(0, 0).center());
    QVERIFY(!m_designer->CanUndo());
}

void tst_ReportDesigner::inspectorEditsAndUndo()
{
    selectCaption();
    QTableWidget *inspector = m_designer->Inspector();
    // Scans column 0 for a property name and returns its row, or -1 when it is absent, so the test
    // does not depend on the inspector's row order.
    const auto rowOf = [inspector](const QString &name) {
        for (int r = 0; r < inspector->rowCount(); ++r)
            if (inspector->item(r, 0)->text() == name)
                return r;
        return -1;
    };
    QCOMPARE(inspector->item(rowOf(QStringLiteral("Text")), 1)->text(), QStringLiteral("Итого [1 + 1]"));
    // Three edits in a row, each committed through the table: new text, Bold set with "1", and a
    // Width that is not a number.
    inspector->item(rowOf(QStringLiteral("Text")), 1)->setText(QStringLiteral("Всего [2 * 3]"));
    inspector->item(rowOf(QStringLiteral("Bold")), 1)->setText(QStringLiteral("1"));
    inspector->item(rowOf(QStringLiteral("Width")), 1)->setText(QStringLiteral("не число"));
    const ovrep::ReportObject &o = m_report->definition().pages.at(0).bands.at(0).objects.at(0);
    QCOMPARE(o.text, QStringLiteral("Всего [2 * 3]"));
    QVERIFY(o.bold);
    QCOMPARE(o.rect.width(), 60.0); // refused, and no undo step for it
    // Undo takes the steps back newest first, Bold and then Text. CanUndo being false afterwards
    // shows that the refused Width edit added no step.
    m_designer->Undo();
    QVERIFY(!m_report->definition().pages.at(0).bands.at(0).objects.at(0).bold);
    m_designer->Undo();
    QCOMPARE(m_report->definition().pages.at(0).bands.at(0).objects.at(0).text,
             QStringLiteral("Итого [1 + 1]"));
    QVERIFY(!m_designer->CanUndo());
}

// The font is chosen from the families reports lay out alike everywhere, and set by the choice.
void tst_ReportDesigner::fontChosenFromList()
{
    selectCaption();
    QTableWidget *inspector = m_designer->Inspector();
    // The loop has no bound and relies on a Font row being present.
    int row = 0;
    while (inspector->item(row, 0)->text() != QLatin1String("Font"))
        ++row;
    // Editing the value cell opens the family editor, which is found by its object name among the
    // inspector's children.
    inspector->setCurrentCell(row, 1);
    inspector->editItem(inspector->item(row, 1));
    auto *combo = inspector->findChild<QComboBox *>(QStringLiteral("FontFamilyEditor"));
    QVERIFY(combo);
    // Caption stores no font, so the editor starts on Arial, one of the four offered families.
    QCOMPARE(combo->currentText(), QStringLiteral("Arial"));
    QCOMPARE(combo->count(), 4);
    QCOMPARE(combo->itemText(1), QStringLiteral("Times New Roman"));
    combo->setCurrentIndex(1);
    QTest::keyClick(combo, Qt::Key_Return); // the view commits it from the event loop
    QTRY_COMPARE(m_report->definition().pages.at(0).bands.at(0).objects.at(0).fontFamily,
                 QStringLiteral("Times New Roman"));
}

void tst_ReportDesigner::queriesAndScriptAreKept()
{
    // Adds the first query, which the checks below expect to be named Query1.
    m_designer->AddQuery();
    m_designer->SqlEditor()->setPlainText(QStringLiteral("select * from HOTEL_RESOURCES"));
    m_designer->ScriptEditor()->setPlainText(QStringLiteral("function f() { return 1; }"));
    m_designer->AddBand(ovrep::BandKind::MasterData); // a snapshot stores the editors first
    const ovrep::ReportDefinition &d = m_report->definition();
    QCOMPARE(d.queries.size(), 1);
    // The SQL is kept as a list of lines, joined with spaces here to compare with the single line
    // typed.
    QCOMPARE(d.queries.at(0).sql.join(u' '), QStringLiteral("select * from HOTEL_RESOURCES"));
    QCOMPARE(d.script, QStringLiteral("function f() { return 1; }"));
    // The new MasterData band goes last on page 0 and is bound to the query just added.
    QCOMPARE(d.pages.at(0).bands.last().dataset, QStringLiteral("Query1"));
}

void tst_ReportDesigner::failingPreviewKeepsTheReport()
{
    QString error;
    // The unchanged report must preview, so the failure below comes only from the script.
    QVERIFY(m_designer->Preview(&error));
    // The leading newline puts the bad statement on the script's second line. The message must
    // then carry the name Script and a line number.
    m_designer->ScriptEditor()->setPlainText(QStringLiteral("\nvar x = ;"));
    QVERIFY(!m_designer->Preview(&error));
    QVERIFY2(error.contains(QStringLiteral("Ошибка в сценарии отчета: Script, строка")), qPrintable(error));
    // The title band still has both its objects after the failed preview.
    QCOMPARE(m_report->definition().pages.at(0).bands.at(0).objects.size(), 2);
}

void tst_ReportDesigner::savesToFile()
{
    QTemporaryDir dir;
    // FileName decides where Save writes; here it points into the temporary folder.
    m_report->FileName = dir.filePath(QStringLiteral("saved.fr3"));
    selectCaption();
    QTest::keyClick(m_designer->Canvas(), Qt::Key_Right);
    QVERIFY(m_designer->Save(false));
    QFile file(m_report->FileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Reads the file back through ReportFile rather than the open document, so the check covers
    // what reached disk: one Right press moved Caption from 10 to 11.
    const ovrep::ReportDefinition saved = ovrep::ReportFile::read(file.readAll());
    QCOMPARE(saved.pages.at(0).bands.at(0).objects.at(0).rect.left(), 11.0);
}

void tst_ReportDesigner::closingAsksAboutUnsavedChanges_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("written");
    // Answer 0 saves, 1 discards and 2 stays open. With nothing changed the designer closes
    // without asking, so the 2 in that row is never used.
    QTest::newRow("nothing changed") << false << 2 << false << true << false;
    QTest::newRow("save") << true << 0 << true << true << true;
    QTest::newRow("discard") << true << 1 << true << true << false;
    QTest::newRow("stay") << true << 2 << true << false << false;
}

void tst_ReportDesigner::closingAsksAboutUnsavedChanges()
{
    QFETCH(bool, change);
    QFETCH(int, answer);
    QTemporaryDir dir;
    m_report->FileName = dir.filePath(QStringLiteral("closing.fr3"));
    bool asked = false;
    // Replaces the question with a callback that records it was asked and returns the row's
    // answer.
    m_designer->AskSaveChanges = [&] {
        asked = true;
        return answer;
    };
    // A single key press is enough to leave unsaved changes.
    if (change) {
        selectCaption();
        QTest::keyClick(m_designer->Canvas(), Qt::Key_Right);
    }
    m_designer->close();
    // QTEST compares each value with the named column of the current data row.
    QTEST(asked, "asked");
    QTEST(!m_designer->isVisible(), "closed");
    // The temporary folder starts empty, so the file exists only if close saved it.
    QTEST(QFile::exists(m_report->FileName), "written");
}

void tst_ReportDesigner::previewShowsAndExports()
{
    QTemporaryDir dir;
    QStringList texts;
    // The callback receives the prepared document, and every check on the preview runs inside it.
    m_designer->OnPreview = [&](ovrep::ReportDocument &prepared) {
        TfReportPreview preview(prepared);
        preview.SetZoom(2);
        preview.ShowPage(5); // beyond the last: stays on it
        QCOMPARE(preview.PageIndex(), 0);
        // The two exports differ only in the file extension given.
        QVERIFY(preview.ExportTo(dir.filePath(QStringLiteral("p.pdf"))));
        QVERIFY(preview.ExportTo(dir.filePath(QStringLiteral("p.xlsx"))));
        texts = PdfPages(dir.filePath(QStringLiteral("p.pdf")));
        texts += XlsxCells(dir.filePath(QStringLiteral("p.xlsx"))).values();
    };
    QVERIFY(m_designer->Preview());
    // The one-page report yields one PDF page text and one spreadsheet cell. The page text
    // contains the evaluated caption, and the cell holds exactly that caption.
    QCOMPARE(texts.size(), 2);
    QVERIFY(texts.at(0).contains(QStringLiteral("Итого 2")));
    QCOMPARE(texts.at(1), QStringLiteral("Итого 2"));
}

QTEST_MAIN(tst_ReportDesigner)
#include "tst_reportdesigner.moc"
