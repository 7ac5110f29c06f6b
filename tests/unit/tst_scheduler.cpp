// The day scheduler on its own: hit-testing of cells and events agrees with what is painted at 1x and
// 2x device pixel ratio, a drop onto another event is refused, keyboard selection, the palette, several
// days side by side, resource names wrapped in the header, and the two-by-two month navigator.

#include "scheduling/TSchedulerModel.h"
#include "scheduling/TSchedulerMonthsNavigator.h"
#include "scheduling/TSchedulerPalette.h"
#include "scheduling/TSchedulerView.h"
#include "text/TextLoading.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

// A navigator on the fixture's model, shown.
struct TSchedulerNavigatorFixture {
    // The navigator is built on the model, so its clicks change the model's shown days. It is
    // sized to its size hint before showing, so day rectangles come from a real layout.
    explicit TSchedulerNavigatorFixture(TSchedulerModel *model) : navigator(model)
    {
        navigator.resize(navigator.sizeHint());
        navigator.show();
    }
    TSchedulerMonthsNavigator navigator;
};

class tst_Scheduler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hitTestMatchesPainting_data();
    void hitTestMatchesPainting();
    void cellsAndMargins();
    void drop_data();
    void drop();
    void resize_data();
    void resize();
    void keyboardSelection();
    void deleteAndEnterKeys();
    void singleColumnSharesLanes();
    void resourceColumnsFromTheIndex();
    void paletteStaysInRange_data();
    void paletteStaysInRange();
    void severalDays_data();
    void severalDays();
    void dropOnAnotherDay();
    void eventScrolledIntoView_data();
    void eventScrolledIntoView();
    void wrapCaption_data();
    void wrapCaption();
    void headerTakesTheLinesOfTheLongestName_data();
    void headerTakesTheLinesOfTheLongestName();
    void navigatorChoosesDays_data();
    void navigatorChoosesDays();
    void navigatorExtendsFromShownDay();
    void navigatorGeometryAndPaging();

private:
    // All fixture times fall on 6 May 2024, the date init sets on the model, so they line up with
    // its rows.
    static QDateTime at(int h, int m) { return QDateTime(QDate(2024, 5, 6), QTime(h, m)); }
    void drag(const QPoint &from, const QPoint &to);
    QColor pixel(qreal dpr, const QPoint &pos);

    // Made afresh in init and destroyed in cleanup, so no test sees the scrolling, selection or
    // model changes of another.
    std::unique_ptr<TSchedulerView> m_view;
};

void tst_Scheduler::initTestCase()
{
    // The text table has to be loaded before any view is built. The data folder comes from a macro
    // set at build time.
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    LoadTextTable();
}

// Three resources from 09:00 to 18:00 in 15-minute cells; two events of resource 1, one of 2, one of 3.
void tst_Scheduler::init()
{
    m_view = std::make_unique<TSchedulerView>();
    TSchedulerModel *model = m_view->Model();
    model->SetDate(QDate(2024, 5, 6));
    // Nine hours in 15-minute cells give 36 rows (0 to 35). 10:00 falls in row 4, event 11 covers
    // rows 4-5, event 14 rows 8-9, and event 13 rows 34-35.
    model->SetWorkTime(QTime(9, 0), QTime(18, 0));
    model->SetTimeScale(15);
    model->SetResources({{1, QStringLiteral("A")}, {2, QStringLiteral("B")}, {3, QStringLiteral("C")}});
    model->SetEvents({{11, 1, at(10, 0), at(10, 30), QStringLiteral("A"), {}, {}, 0, 0, {}},
                      {14, 1, at(11, 0), at(11, 30), QStringLiteral("A"), {}, {}, 0, 0, {}},
                      {12, 2, at(9, 0), at(9, 15), QStringLiteral("B"), {}, {}, 0, 0, {}},
                      {13, 3, at(17, 30), at(18, 0), QStringLiteral("C"), {}, {}, 0, 0, {}}});
    m_view->resize(520, 420);
    m_view->show();
    // A QVERIFY failing in init skips the test function that follows. Waiting for the window to be
    // exposed makes geometry and painting real before any hit test.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void tst_Scheduler::cleanup()
{
    m_view.reset();
}

QColor tst_Scheduler::pixel(qreal dpr, const QPoint &pos)
{
    QWidget *vp = m_view->viewport();
    // The viewport is rendered into an offscreen image at the chosen ratio rather than grabbed
    // from the screen, so the 2x case runs on any display.
    QImage image(vp->size() * dpr, QImage::Format_ARGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    vp->render(&image);
    // Samples the middle of the device-pixel block under a logical point. At ratio 2, point (10,
    // 20) reads pixel (21, 41); at ratio 1, int(10.5) gives back (10, 20).
    return image.pixelColor(int(pos.x() * dpr + dpr / 2), int(pos.y() * dpr + dpr / 2));
}

void tst_Scheduler::hitTestMatchesPainting_data()
{
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<int>("scrollRow"); // row to bring into view first
    for (qreal dpr : {1.0, 2.0}) {
        const QByteArray x = QByteArray::number(dpr) + "x ";
        QTest::newRow(x + "first of resource 1") << dpr << qint64(11) << 0;
        QTest::newRow(x + "second of resource 1") << dpr << qint64(14) << 0;
        QTest::newRow(x + "first cell of resource 2") << dpr << qint64(12) << 0;
        // Row 35 is the last row, 17:45. Event 13 lies below the first screen of a 420-pixel view
        // and must be scrolled in before its rectangle is measured.
        QTest::newRow(x + "last cells, scrolled") << dpr << qint64(13) << 35;
    }
}

// The middle of an event's rectangle hits that event and is painted in its colour; the cell just
// above it hits a cell and is not.
void tst_Scheduler::hitTestMatchesPainting()
{
    QFETCH(qreal, dpr);
    QFETCH(qint64, id);
    QFETCH(int, scrollRow);
    m_view->EnsureRowVisible(scrollRow);
    const QRect r = m_view->EventRect(id);
    QVERIFY(!r.isEmpty());
    // Four pixels in from the lower right corner lies in the event's last cell. That is why the
    // row is checked against the finish minus 15 minutes; for event 11 (10:00-10:30) that is
    // 10:15.
    const QPoint inside(r.right() - 4, r.bottom() - 4);
    const TSchedulerView::Hit hit = m_view->HitTest(inside);
    QCOMPARE(hit.kind, TSchedulerView::Hit::Event);
    QCOMPARE(hit.eventId, id);
    QCOMPARE(pixel(dpr, inside), TSchedulerPalette::EventColor(id));
    const TSchedulerEvent *e = m_view->Model()->FindEvent(id);
    const int column = m_view->Model()->ColumnOfResource(e->resourceId);
    QCOMPARE(hit.column, column);
    QCOMPARE(m_view->Model()->RowStart(hit.row), e->finish.addSecs(-15 * 60)); // its last cell
    // Event 12 starts at 9:00, the day start, so it has no cell above and skips this part.
    if (e->start > m_view->Model()->DayStart()) {
        // For event 11, RowOf(10:00) is 4, so the cell above is row 3, 9:45-10:00, which must hit
        // as a plain cell and not be painted in the event's colour.
        const int row = m_view->Model()->RowOf(e->start) - 1;
        const QPoint above = m_view->CellRect(column, row).center();
        const TSchedulerView::Hit cell = m_view->HitTest(above);
        QCOMPARE(cell.kind, TSchedulerView::Hit::Cell);
        QCOMPARE(cell.row, row);
        QVERIFY(pixel(dpr, above) != TSchedulerPalette::EventColor(id));
    }
}

void tst_Scheduler::cellsAndMargins()
{
    // Column 2 is resource C, and row 7 is 9:00 plus 7 × 15 minutes, so 10:45.
    const QRect cell = m_view->CellRect(2, 7);
    const TSchedulerView::Hit hit = m_view->HitTest(cell.topLeft() + QPoint(1, 1));
    QCOMPARE(hit.kind, TSchedulerView::Hit::Cell);
    QCOMPARE(hit.column, 2);
    QCOMPARE(hit.row, 7);
    // The bottom-right pixel of a cell still belongs to its own row, not the next.
    QCOMPARE(m_view->HitTest(cell.bottomRight()).row, 7);
    // Two pixels from the top lies in the header band and two from the left in the time ruler.
    // Their corner, checked below, belongs to neither and hits nothing.
    QCOMPARE(m_view->HitTest(QPoint(cell.center().x(), 2)).kind, TSchedulerView::Hit::Header);
    QCOMPARE(m_view->HitTest(QPoint(2, cell.center().y())).kind, TSchedulerView::Hit::Ruler);
    QCOMPARE(m_view->HitTest(QPoint(2, cell.center().y())).row, 7);
    QCOMPARE(m_view->HitTest(QPoint(2, 2)).kind, TSchedulerView::Hit::None);
    // Nine hours times four cells per hour.
    QCOMPARE(m_view->Model()->RowCount(), 36);
}

void tst_Scheduler::drag(const QPoint &from, const QPoint &to)
{
    QWidget *vp = m_view->viewport();
    const auto send = [vp](QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons) {
        // The left button is the one causing each event. The held-buttons set is passed
        // separately, so the release can report that nothing stays pressed.
        QMouseEvent event(type, pos, vp->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // A short move near the press point is sent before the jump to the target, so the view sees
    // the movement start from the pressed cell.
    send(QEvent::MouseMove, from + QPoint(0, 3), Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void tst_Scheduler::drop_data()
{
    QTest::addColumn<int>("column");
    // The shift counts 15-minute cells from event 11's start row (10:00). Column 0 is resource 1
    // and column 1 is resource 2.
    QTest::addColumn<int>("rowShift");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<qint64>("resource");
    QTest::addColumn<QDateTime>("start");
    // +4 cells starts at 11:00, right where event 14 starts, so the move is refused.
    QTest::newRow("onto the next event of the resource") << 0 << 4 << false << qint64(0) << QDateTime();
    // +2 cells gives 10:30-11:00, which ends exactly as event 14 starts. Touching is not an
    // overlap, so the move is allowed.
    QTest::newRow("touching the next event") << 0 << 2 << true << qint64(1) << at(10, 30);
    // +3 cells gives 10:45-11:15, which overlaps event 14's first quarter hour.
    QTest::newRow("half onto the next event") << 0 << 3 << false << qint64(0) << QDateTime();
    QTest::newRow("to a free place of another resource") << 1 << 2 << true << qint64(2) << at(10, 30);
    // -4 cells lands at 9:00 on resource 2, where event 12 (9:00-9:15) lies.
    QTest::newRow("onto an event of another resource") << 1 << -4 << false << qint64(0) << QDateTime();
    // -5 cells would start at 8:45, before the 9:00 start of the working day.
    QTest::newRow("before the start of work") << 0 << -5 << false << qint64(0) << QDateTime();
}

// Event 11 (resource 1, 10:00-10:30) dragged by whole cells; nothing but signals comes out.
void tst_Scheduler::drop()
{
    QFETCH(int, column);
    QFETCH(int, rowShift);
    QFETCH(bool, moved);
    QFETCH(qint64, resource);
    QFETCH(QDateTime, start);
    QSignalSpy movedSpy(m_view.get(), &TSchedulerView::eventMoved);
    QSignalSpy refusedSpy(m_view.get(), &TSchedulerView::moveRefused);
    const TSchedulerModel *model = m_view->Model();
    const int row = model->RowOf(at(10, 0));
    // The grab is at the middle of the event's first cell, so the cell under the cursor and the
    // event's start move by the same number of rows.
    const QPoint from = m_view->CellRect(0, row).center();
    drag(from, m_view->CellRect(column, row + rowShift).center());
    QCOMPARE(movedSpy.size(), moved ? 1 : 0);
    // Each drop gives exactly one of the two signals, never both.
    QCOMPARE(refusedSpy.size(), moved ? 0 : 1);
    if (moved) {
        QCOMPARE(movedSpy.at(0).at(0).toLongLong(), 11);
        QCOMPARE(movedSpy.at(0).at(1).toLongLong(), resource);
        QCOMPARE(movedSpy.at(0).at(2).toDateTime(), start);
        // A move keeps the event's 30-minute length.
        QCOMPARE(movedSpy.at(0).at(3).toDateTime(), start.addSecs(30 * 60));
    }
    QCOMPARE(model->FindEvent(11)->start, at(10, 0)); // the owner writes and reloads
}

void tst_Scheduler::resize_data()
{
    // The finish becomes the end of the cell the edge is let go over. Over 10:45 (row 7), the
    // finish is 11:00.
    QTest::addColumn<QTime>("overCell");   // where the lower edge is let go
    QTest::addColumn<QDateTime>("finish"); // invalid: refused
    QTest::newRow("longer, up to the next event") << QTime(10, 45) << at(11, 0);
    // Let go over the event's own first cell, the event shrinks to that one cell, 10:00-10:15.
    QTest::newRow("shorter") << QTime(10, 0) << at(10, 15);
    // Over 11:00 the finish would be 11:15, into event 14, so the resize is refused.
    QTest::newRow("into the next event") << QTime(11, 0) << QDateTime();
}

// Event 11 (resource 1, 10:00-10:30) held by its lower edge: the start stays, the finish follows.
void tst_Scheduler::resize()
{
    QFETCH(QTime, overCell);
    QFETCH(QDateTime, finish);
    // Resizing is switched on here only, so the other drag tests see plain moves.
    m_view->AllowResize = true;
    QSignalSpy movedSpy(m_view.get(), &TSchedulerView::eventMoved);
    QSignalSpy refusedSpy(m_view.get(), &TSchedulerView::moveRefused);
    const QRect box = m_view->EventRect(11);
    const int row = m_view->Model()->RowOf(QDateTime(m_view->Model()->Date(), overCell));
    // The grab is one pixel above the event's lower edge, so the press lands on the edge and
    // starts a resize rather than a move.
    drag(QPoint(box.center().x(), box.bottom() - 1), m_view->CellRect(0, row).center());
    QCOMPARE(movedSpy.size(), finish.isValid() ? 1 : 0);
    QCOMPARE(refusedSpy.size(), finish.isValid() ? 0 : 1);
    if (finish.isValid()) {
        QCOMPARE(movedSpy.at(0).at(2).toDateTime(), at(10, 0));
        QCOMPARE(movedSpy.at(0).at(3).toDateTime(), finish);
    }
}

void tst_Scheduler::keyboardSelection()
{
    m_view->setFocus();
    TSchedulerModel *model = m_view->Model();
    // Before any key is pressed, the selection is the first cell of the first column: 9:00,
    // resource 1.
    QCOMPARE(model->SelectionStart(), at(9, 0));
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QTest::keyClick(m_view.get(), Qt::Key_Right);
    // Shift moves only the finish. From the single cell 9:30-9:45, two presses bring the finish to
    // 10:15.
    QTest::keyClick(m_view.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(m_view.get(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(model->SelectionResource(), qint64(2));
    QCOMPARE(model->SelectionStart(), at(9, 30));
    QCOMPARE(model->SelectionFinish(), at(10, 15));
    QTest::keyClick(m_view.get(), Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(model->SelectionFinish(), at(10, 0));
    // The selection collapses to its last cell, 9:45-10:00, carried into the next column.
    QTest::keyClick(m_view.get(), Qt::Key_Right); // a plain move collapses the selection
    QCOMPARE(model->SelectionResource(), qint64(3));
    QCOMPARE(model->SelectionStart(), at(9, 45));
    QCOMPARE(model->SelectionFinish(), at(10, 0));
    // End goes to the last row, 17:45. Event 13 is there, so it becomes the selected event, and
    // the view scrolls it into the viewport.
    QTest::keyClick(m_view.get(), Qt::Key_End);
    QCOMPARE(model->SelectionStart(), at(17, 45));
    QCOMPARE(model->SelectedEvent(), qint64(13)); // the cell lies on an event
    QVERIFY(!m_view->EventRect(13).isEmpty());
    QVERIFY(m_view->viewport()->rect().contains(m_view->EventRect(13).center()));
    QTest::keyClick(m_view.get(), Qt::Key_Right); // stays in the last column
    QCOMPARE(model->SelectionResource(), qint64(3));
}

void tst_Scheduler::deleteAndEnterKeys()
{
    m_view->setFocus();
    QSignalSpy deleteSpy(m_view.get(), &TSchedulerView::deleteRequested);
    QSignalSpy activatedSpy(m_view.get(), &TSchedulerView::activated);
    QSignalSpy undoSpy(m_view.get(), &TSchedulerView::undoRequested);
    // Delete asks nothing while the selected cell holds no event.
    QTest::keyClick(m_view.get(), Qt::Key_Delete); // an empty cell: nothing to delete
    QCOMPARE(deleteSpy.size(), 0);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(m_view.get(), Qt::Key_Down); // 10:00, resource 1
    QCOMPARE(m_view->Model()->SelectedEvent(), qint64(11));
    QTest::keyClick(m_view.get(), Qt::Key_Delete);
    QCOMPARE(deleteSpy.size(), 1);
    // The signal carries the id of the selected event. The key only requests the deletion.
    QCOMPARE(deleteSpy.at(0).at(0).toLongLong(), 11);
    QTest::keyClick(m_view.get(), Qt::Key_Return);
    QCOMPARE(activatedSpy.size(), 1);
    QTest::keyClick(m_view.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(undoSpy.size(), 1);
}

// In one column the events of different resources at the same time stand side by side.
void tst_Scheduler::singleColumnSharesLanes()
{
    TSchedulerModel *model = m_view->Model();
    // Events 1 and 2 share 9:15-9:30 but belong to different resources. Event 3 overlaps nothing.
    model->SetEvents({{1, 1, at(9, 0), at(9, 30), {}, {}, {}, 0, 0, {}},
                      {2, 2, at(9, 15), at(9, 45), {}, {}, {}, 0, 0, {}},
                      {3, 3, at(10, 0), at(10, 30), {}, {}, {}, 0, 0, {}}});
    // With grouping off, all resources share one column, so the overlap has to be laid out in
    // lanes.
    model->SetGroupByResource(false);
    QCOMPARE(model->ColumnCount(), 1);
    const QRect a = m_view->EventRect(1), b = m_view->EventRect(2), c = m_view->EventRect(3);
    QVERIFY(!a.intersects(b));
    QVERIFY(a.right() < b.left());
    // The 4 pixels allow for margins and rounding: c, alone in its time, must be about twice as
    // wide as a, which shares its time with b.
    QVERIFY(c.width() > 2 * a.width() - 4); // alone again: the whole column
    QCOMPARE(m_view->HitTest(b.center()).eventId, qint64(2));
}

// Overlapping rows of one resource (written before overlaps were refused) share its column; a time
// given in UTC lands where its local time is; overlap checks and lookups see the new events only.
void tst_Scheduler::resourceColumnsFromTheIndex()
{
    TSchedulerModel *model = m_view->Model();
    // The same instant as 10:00 local, only given in UTC.
    const QDateTime utcTen = at(10, 0).toUTC();
    // Id 21 appears twice, once for resource 2 and once for resource 3.
    model->SetEvents({{21, 2, at(9, 0), at(10, 0), {}, {}, {}, 0, 0, {}},
                      {22, 2, at(9, 30), at(10, 30), {}, {}, {}, 0, 0, {}},
                      {23, 3, utcTen, utcTen.addSecs(1800), {}, {}, {}, 0, 0, {}},
                      {21, 3, at(12, 0), at(12, 30), {}, {}, {}, 0, 0, {}}});
    QCOMPARE(model->EventsInColumn(model->ColumnOfResource(1)), QList<int>{});
    // EventsInColumn gives indices into the event list in list order, not ids. Indices 0 and 1 are
    // the two overlapping rows of resource 2.
    QCOMPARE(model->EventsInColumn(model->ColumnOfResource(2)), (QList<int>{0, 1}));
    QCOMPARE(model->EventsInColumn(model->ColumnOfResource(3)), (QList<int>{2, 3}));
    const QRect a = m_view->EventRect(21), b = m_view->EventRect(22);
    QVERIFY(a.right() < b.left());
    QCOMPARE(m_view->EventRect(23).top(), m_view->CellRect(0, 4).top() + 1); // 10:00 is the fifth cell
    QCOMPARE(model->FindEvent(21)->resourceId, qint64(2));                   // the first of a doubled id
    // Event 23 (10:00-10:30 local) overlaps 10:15-10:45 on resource 3.
    QVERIFY(model->Overlaps(0, 3, at(10, 15), at(10, 45)));
    // With 23 as the first argument, the same query is false, so that event is left out of its own
    // check.
    QVERIFY(!model->Overlaps(23, 3, at(10, 15), at(10, 45)));
    QVERIFY(!model->Overlaps(0, 1, at(9, 0), at(18, 0))); // its events are gone with the old list
    QVERIFY(!model->FindEvent(11));
}

void tst_Scheduler::paletteStaysInRange_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<int>("index");
    // The expected indices follow the remainder of the id by 11, except that remainder 10 and
    // negative ids both give 0.
    QTest::newRow("0") << qint64(0) << 0;
    QTest::newRow("9") << qint64(9) << 9;
    QTest::newRow("remainder 10") << qint64(10) << 0;
    QTest::newRow("11") << qint64(11) << 0;
    QTest::newRow("21: remainder 10") << qint64(21) << 0;
    QTest::newRow("negative") << qint64(-1) << 0;
    // The large id checks that the remainder rule holds far beyond the small ids above.
    QTest::newRow("large") << qint64(1000000007) << int(1000000007 % 11);
}

void tst_Scheduler::paletteStaysInRange()
{
    QFETCH(qint64, id);
    QFETCH(int, index);
    QCOMPARE(TSchedulerPalette::IndexOf(id), index);
    QCOMPARE(TSchedulerPalette::EventColor(id), TSchedulerPalette::Color(index));
    QCOMPARE(TSchedulerPalette::Color(0), QColor(0xFC, 0x96, 0x84)); // $8496FC is BGR
}

void tst_Scheduler::severalDays_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("column");
    QTest::addColumn<qint64>("resource");
    QTest::addColumn<int>("dayOffset");
    QTest::addColumn<QList<qint64>>("events");
    // With several days, the columns go by resource and then by day. For three days, resource 1
    // takes columns 0-2, resource 2 columns 3-5 and resource 3 columns 6-8.
    QTest::newRow("one day, resource 1") << 1 << 0 << qint64(1) << 0 << QList<qint64>{11, 14};
    QTest::newRow("one day, resource 3") << 1 << 2 << qint64(3) << 0 << QList<qint64>{13};
    QTest::newRow("three days, resource 1 first day") << 3 << 0 << qint64(1) << 0 << QList<qint64>{11, 14};
    QTest::newRow("three days, resource 1 second day") << 3 << 1 << qint64(1) << 1 << QList<qint64>{15};
    // Column 5 is resource 2's third day, which holds no event.
    QTest::newRow("three days, resource 2 third day") << 3 << 5 << qint64(2) << 2 << QList<qint64>{};
    QTest::newRow("three days, resource 3 first day") << 3 << 6 << qint64(3) << 0 << QList<qint64>{13};
}

// A column per resource and day: its resource, its day, its events, and a selection in it.
void tst_Scheduler::severalDays()
{
    QFETCH(int, days);
    QFETCH(int, column);
    QFETCH(qint64, resource);
    QFETCH(int, dayOffset);
    QFETCH(QList<qint64>, events);
    TSchedulerModel *model = m_view->Model();
    QList<TSchedulerEvent> all = model->Events();
    // Event 15 is resource 1's only event on 7 May, so it shows up in the second-day column alone.
    all.append({15, 1, at(10, 0).addDays(1), at(11, 0).addDays(1), QStringLiteral("A"), {}, {}, 0, 0, {}});
    model->SetEvents(all);
    model->SetDays(QDate(2024, 5, 6), days);
    // Three resources times the number of days.
    QCOMPARE(model->ColumnCount(), 3 * days);
    QCOMPARE(model->ColumnResource(column), resource);
    QCOMPARE(model->ColumnDate(column), QDate(2024, 5, 6).addDays(dayOffset));
    // ColumnOf must be the inverse of ColumnResource and ColumnDate for every column.
    QCOMPARE(model->ColumnOf(resource, model->ColumnDate(column)), column);
    QList<qint64> found;
    // The indices point into Events(), so they are mapped to ids and sorted, because the order
    // within a column is not what is checked.
    for (int index : model->EventsInColumn(column))
        found << model->Events().at(index).id;
    std::sort(found.begin(), found.end());
    QCOMPARE(found, events);
    for (qint64 id : events) { // painted in its column
        const QRect cell = m_view->CellRect(column, 0);
        // Columns are compared by their first cell's rectangle. Every cell of a column shares its
        // left and right edges.
        QVERIFY(m_view->EventRect(id).left() >= cell.left());
        QVERIFY(m_view->EventRect(id).right() <= cell.right());
    }
    // Rows 4 and 5 are both included, so the selection runs from the start of row 4 (10:00) to the
    // end of row 5 (10:30) on the column's day.
    model->SetSelection(column, 4, 5);
    QCOMPARE(model->SelectionResource(), resource);
    QCOMPARE(model->SelectionStart(), at(10, 0).addDays(dayOffset));
    QCOMPARE(model->SelectionFinish(), at(10, 30).addDays(dayOffset));
}

// Three days: event 11 dragged into the next day's column of its resource moves by a day; into the
// column of another resource it is refused when that is not allowed.
void tst_Scheduler::dropOnAnotherDay()
{
    TSchedulerModel *model = m_view->Model();
    model->SetDays(QDate(2024, 5, 6), 3);
    // Nine columns (three resources over three days) need the wider view to be on screen.
    m_view->resize(1400, 420);
    QSignalSpy movedSpy(m_view.get(), &TSchedulerView::eventMoved);
    const int row = model->RowOf(at(10, 0));
    // Column 1 is resource 1's second day. Two cells down gives 10:30 on 7 May, and the resource
    // stays 1.
    drag(m_view->CellRect(0, row).center(), m_view->CellRect(1, row + 2).center());
    QCOMPARE(movedSpy.size(), 1);
    QCOMPARE(movedSpy.at(0).at(1).toLongLong(), 1);
    QCOMPARE(movedSpy.at(0).at(2).toDateTime(), at(10, 30).addDays(1));
    // Switching this off makes any drop into another resource's column a refusal.
    m_view->AllowMoveToOtherResource = false;
    QSignalSpy refusedSpy(m_view.get(), &TSchedulerView::moveRefused);
    // Column 3 is resource 2's first day.
    drag(m_view->CellRect(0, row).center(), m_view->CellRect(3, row + 2).center());
    QCOMPARE(refusedSpy.size(), 1);
}

void tst_Scheduler::eventScrolledIntoView_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<qint64>("id");
    QTest::newRow("one day, last resource, evening") << 1 << qint64(13);
    QTest::newRow("three days, last resource, evening") << 3 << qint64(13);
    QTest::newRow("three days, second day, from the far end") << 3 << qint64(15);
    QTest::newRow("three days, first resource, morning") << 3 << qint64(12);
}

// A view too small for the day and the resources: the event comes wholly into sight, and with it
// the first day of its resource.
void tst_Scheduler::eventScrolledIntoView()
{
    QFETCH(int, days);
    QFETCH(qint64, id);
    TSchedulerModel *model = m_view->Model();
    QList<TSchedulerEvent> all = model->Events();
    all.append({15, 1, at(10, 0).addDays(1), at(11, 0).addDays(1), QStringLiteral("A"), {}, {}, 0, 0, {}});
    model->SetEvents(all);
    model->SetDays(QDate(2024, 5, 6), days);
    // About three 110-pixel columns fit beside the ruler, and 200 pixels show only part of the
    // day, so most targets start out of view.
    m_view->resize(m_view->RulerWidth() + 3 * 110 + 20, 200);
    m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->maximum());
    // Both bars are set to the end away from the event. The evening event 13 starts with the view
    // at the top, and the others with the view at the bottom, so EnsureEventVisible has to scroll.
    m_view->verticalScrollBar()->setValue(id == 13 ? 0 : m_view->verticalScrollBar()->maximum());
    m_view->EnsureEventVisible(id);
    // The ruler and header cover the viewport's left and top edges, so an event under them would
    // not count as seen.
    const QRect visible =
        m_view->viewport()->rect().adjusted(m_view->RulerWidth(), m_view->HeaderHeight(), 0, 0);
    QVERIFY(visible.contains(m_view->EventRect(id)));
    // ColumnOfResource gives the resource's first-day column. It must end up on screen, right of
    // the ruler and inside the viewport.
    const QRect firstDay = m_view->CellRect(model->ColumnOfResource(model->FindEvent(id)->resourceId), 0);
    QVERIFY(firstDay.left() >= m_view->RulerWidth());
    QVERIFY(firstDay.right() < m_view->viewport()->width());
}

void tst_Scheduler::wrapCaption_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widthOf"); // the room: as wide as this text
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QStringList>("lines"); // a last line ending in "…" is compared up to it
    QTest::newRow("short") << "Сауна"
                           << "Сауна большая" << 3 << QStringList{"Сауна"};
    QTest::newRow("empty") << ""
                           << "Сауна" << 3 << QStringList{""};
    QTest::newRow("two words, two lines") << "Беседка у озера"
                                          << "Беседка у" << 3 << QStringList{"Беседка у", "озера"};
    QTest::newRow("one line allowed: cut") << "Беседка у озера"
                                           << "Беседка у" << 1 << QStringList{"Беседка…"};
    // Lines go up to maxLines, and the last one gets all the remaining words, cut with an
    // ellipsis.
    QTest::newRow("third line takes the rest, cut")
        << "Зал один два три четыре пять"
        << "Зал один" << 3 << QStringList{"Зал один", "два три", "четыре…"};
    // A single word wider than the room is split inside the word rather than overflowing.
    QTest::newRow("a word wider than the room is broken")
        << "Конференцзал"
        << "Конферен" << 3 << QStringList{"Конферен", "цзал"};
}

void tst_Scheduler::wrapCaption()
{
    QFETCH(QString, text);
    QFETCH(QString, widthOf);
    QFETCH(int, maxLines);
    QFETCH(QStringList, lines);
    const QFont font = m_view->font();
    // The 2 pixels leave slack so that a line exactly as wide as widthOf fits.
    const int width = QFontMetrics(font).horizontalAdvance(widthOf) + 2;
    const QStringList wrapped = TSchedulerView::WrapCaption(text, font, width, maxLines);
    QCOMPARE(wrapped.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        // Every line, including one ending in an ellipsis, must fit the given width.
        QVERIFY(QFontMetrics(font).horizontalAdvance(wrapped[i]) <= width);
        if (lines[i].endsWith(QChar(0x2026))) {
            QVERIFY2(wrapped[i].endsWith(QChar(0x2026)), qPrintable(wrapped[i]));
            // Where a cut falls depends on the font, so cut lines are compared only by their first
            // three characters and their closing U+2026.
            QVERIFY2(wrapped[i].startsWith(lines[i].chopped(1).left(3)), qPrintable(wrapped[i]));
        } else {
            QCOMPARE(wrapped[i], lines[i]);
        }
    }
}

void tst_Scheduler::headerTakesTheLinesOfTheLongestName_data()
{
    QTest::addColumn<int>("headerLines");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("lines");
    // Over two days each resource's name spans both of its day columns, so "Беседка Беседка" needs
    // one line instead of two.
    QTest::addColumn<int>("linesOverTwoDays"); // the name has two columns' room then
    const QString longName = QStringLiteral(
        "Большой конференц-зал на втором этаже главного корпуса у лифта, с проектором и сценой");
    QTest::newRow("one line allowed") << 1 << longName << 1 << 1;
    QTest::newRow("short names, three allowed") << 3 << QStringLiteral("Зал") << 1 << 1;
    QTest::newRow("two words") << 3 << QStringLiteral("Беседка Беседка") << 2 << 1;
    QTest::newRow("long name: three lines") << 3 << longName << 3 << 3;
}

// The header grows by whole lines, the cells start below it, and a click on any line hits the header.
void tst_Scheduler::headerTakesTheLinesOfTheLongestName()
{
    QFETCH(int, headerLines);
    QFETCH(QString, name);
    QFETCH(int, lines);
    QFETCH(int, linesOverTwoDays);
    m_view->HeaderLines = headerLines;
    // Each column gets about 110 pixels, so longer names must wrap.
    m_view->resize(3 * 110 + m_view->RulerWidth() + 20, 420); // narrow columns
    TSchedulerModel *model = m_view->Model();
    model->SetResources({{1, QStringLiteral("A")}, {2, name}, {3, QStringLiteral("C")}});
    const int lineHeight = m_view->fontMetrics().height();
    // The header is the lines of the longest name's wrapping, at most HeaderLines, plus 10 pixels.
    QCOMPARE(m_view->HeaderHeight(), lines * lineHeight + 10);
    QCOMPARE(m_view->CellRect(1, 0).top(), m_view->HeaderHeight());
    const TSchedulerView::Hit hit =
        m_view->HitTest(QPoint(m_view->CellRect(1, 0).center().x(), m_view->HeaderHeight() - 3));
    QCOMPARE(hit.kind, TSchedulerView::Hit::Header);
    QCOMPARE(hit.column, 1);
    model->SetDays(model->Date(), 2); // a line of dates below the names
    // Two days add one line of dates below the names, plus 4 pixels.
    QCOMPARE(m_view->HeaderHeight(), linesOverTwoDays * lineHeight + 10 + lineHeight + 4);
}

void tst_Scheduler::navigatorChoosesDays_data()
{
    QTest::addColumn<QDate>("anchor");
    QTest::addColumn<QDate>("shiftClick"); // invalid: a single click on the anchor
    QTest::addColumn<QDate>("first");
    QTest::addColumn<int>("days");
    QTest::newRow("one day") << QDate(2024, 5, 20) << QDate() << QDate(2024, 5, 20) << 1;
    QTest::newRow("three days") << QDate(2024, 5, 20) << QDate(2024, 5, 22) << QDate(2024, 5, 20) << 3;
    // A Shift+click before the anchor starts the range at the clicked day: 18 to 20 May, three
    // days.
    QTest::newRow("backwards") << QDate(2024, 5, 20) << QDate(2024, 5, 18) << QDate(2024, 5, 18) << 3;
    // 30 May to 2 June counted across the month end is four days.
    QTest::newRow("across months") << QDate(2024, 5, 30) << QDate(2024, 6, 2) << QDate(2024, 5, 30) << 4;
    // 31 August is the last day of the fourth month shown, so the bottom-right month can be
    // clicked too.
    QTest::newRow("bottom right month") << QDate(2024, 8, 31) << QDate() << QDate(2024, 8, 31) << 1;
    QTest::newRow("at most two weeks")
        << QDate(2024, 5, 1) << QDate(2024, 7, 1) << QDate(2024, 5, 1) << TSchedulerModel::MaxDays;
}

// Navigator on May-August 2024: a click shows a day, a Shift+click the days from the first click.
void tst_Scheduler::navigatorChoosesDays()
{
    QFETCH(QDate, anchor);
    QFETCH(QDate, shiftClick);
    QFETCH(QDate, first);
    QFETCH(int, days);
    TSchedulerNavigatorFixture f(m_view->Model());
    QTest::mouseClick(&f.navigator, Qt::LeftButton, {}, f.navigator.DayRect(anchor).center());
    if (shiftClick.isValid())
        QTest::mouseClick(&f.navigator, Qt::LeftButton, Qt::ShiftModifier,
                          f.navigator.DayRect(shiftClick).center());
    QCOMPARE(m_view->Model()->Date(), first);
    QCOMPARE(m_view->Model()->DayCount(), days);
    QCOMPARE(f.navigator.FirstMonth(), QDate(2024, 5, 1)); // choosing never pages
}

// A Shift+click before any click extends from the first shown day, wherever that was set.
void tst_Scheduler::navigatorExtendsFromShownDay()
{
    TSchedulerNavigatorFixture f(m_view->Model());
    // The shown day is set through the model, not by a click, so the navigator has no anchor of
    // its own.
    m_view->Model()->SetDate(QDate(2024, 5, 10));
    QTest::mouseClick(&f.navigator, Qt::LeftButton, Qt::ShiftModifier,
                      f.navigator.DayRect(QDate(2024, 5, 12)).center());
    QCOMPARE(m_view->Model()->Date(), QDate(2024, 5, 10));
    // The range runs from the shown 10 May to the clicked 12 May, three days.
    QCOMPARE(m_view->Model()->DayCount(), 3);
}

// Every shown day is found where it is drawn; the arrows page by a month; a day set elsewhere comes
// into view.
void tst_Scheduler::navigatorGeometryAndPaging()
{
    TSchedulerNavigatorFixture f(m_view->Model());
    TSchedulerMonthsNavigator &n = f.navigator;
    // Four months from May end on 31 August.
    QCOMPARE(n.LastShownDate(), QDate(2024, 8, 31));
    for (QDate d = n.FirstMonth(); d <= n.LastShownDate(); d = d.addDays(1))
        QCOMPARE(n.DateAt(n.DayRect(d).center()), d);
    // 1 September is outside the four shown months, so it has no rectangle.
    QVERIFY(n.DayRect(QDate(2024, 9, 1)).isEmpty());
    QVERIFY(n.rect().contains(n.DayRect(QDate(2024, 8, 31))));
    QSignalSpy spy(&n, &TSchedulerMonthsNavigator::monthsChanged);
    QTest::mouseClick(&n, Qt::LeftButton, {}, n.NextRect().center());
    QCOMPARE(n.FirstMonth(), QDate(2024, 6, 1));
    QTest::mouseClick(&n, Qt::LeftButton, {}, n.PreviousRect().center());
    QTest::mouseClick(&n, Qt::LeftButton, {}, n.PreviousRect().center());
    QCOMPARE(n.FirstMonth(), QDate(2024, 4, 1));
    // One signal for each of the three paging clicks.
    QCOMPARE(spy.size(), 3);
    QCOMPARE(m_view->Model()->Date(), QDate(2024, 5, 6)); // paging chooses nothing
    m_view->Model()->SetDate(QDate(2025, 1, 15));
    // A date outside the shown months pages the navigator so that the date's month comes first.
    QCOMPARE(n.FirstMonth(), QDate(2025, 1, 1));
    n.SetBoldDays({QDate(2025, 1, 2)});
    QVERIFY(n.IsBold(QDate(2025, 1, 2)));
    QVERIFY(!n.IsBold(QDate(2025, 1, 3)));
}

QTEST_MAIN(tst_Scheduler)
#include "tst_scheduler.moc"
