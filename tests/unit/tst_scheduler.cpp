// The day scheduler on its own: hit-testing of cells and events agrees with what is painted at 1x and
// 2x device pixel ratio, a drop onto another event is refused, keyboard selection, the palette.

#include "TextLoading.h"
#include "TSchedulerModel.h"
#include "TSchedulerPalette.h"
#include "TSchedulerView.h"

#include <QSignalSpy>
#include <QtTest>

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
    void paletteStaysInRange_data();
    void paletteStaysInRange();

private:
    static QDateTime at(int h, int m) { return QDateTime(QDate(2024, 5, 6), QTime(h, m)); }
    void drag(const QPoint &from, const QPoint &to);
    QColor pixel(qreal dpr, const QPoint &pos);

    std::unique_ptr<TSchedulerView> m_view;
};

void tst_Scheduler::initTestCase()
{
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    LoadTextTable();
}

// Three resources from 09:00 to 18:00 in 15-minute cells; two events of resource 1, one of 2, one of 3.
void tst_Scheduler::init()
{
    m_view = std::make_unique<TSchedulerView>();
    TSchedulerModel *model = m_view->Model();
    model->SetDate(QDate(2024, 5, 6));
    model->SetWorkTime(QTime(9, 0), QTime(18, 0));
    model->SetTimeScale(15);
    model->SetResources({{1, QStringLiteral("A")}, {2, QStringLiteral("B")}, {3, QStringLiteral("C")}});
    model->SetEvents({{11, 1, at(10, 0), at(10, 30), QStringLiteral("A"), {}, {}, 0, 0, {}},
                      {14, 1, at(11, 0), at(11, 30), QStringLiteral("A"), {}, {}, 0, 0, {}},
                      {12, 2, at(9, 0), at(9, 15), QStringLiteral("B"), {}, {}, 0, 0, {}},
                      {13, 3, at(17, 30), at(18, 0), QStringLiteral("C"), {}, {}, 0, 0, {}}});
    m_view->resize(520, 420);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void tst_Scheduler::cleanup()
{
    m_view.reset();
}

QColor tst_Scheduler::pixel(qreal dpr, const QPoint &pos)
{
    QWidget *vp = m_view->viewport();
    QImage image(vp->size() * dpr, QImage::Format_ARGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    vp->render(&image);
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
    const QPoint inside(r.right() - 4, r.bottom() - 4);
    const TSchedulerView::Hit hit = m_view->HitTest(inside);
    QCOMPARE(hit.kind, TSchedulerView::Hit::Event);
    QCOMPARE(hit.eventId, id);
    QCOMPARE(pixel(dpr, inside), TSchedulerPalette::EventColor(id));
    const TSchedulerEvent *e = m_view->Model()->FindEvent(id);
    const int column = m_view->Model()->ColumnOfResource(e->resourceId);
    QCOMPARE(hit.column, column);
    QCOMPARE(m_view->Model()->RowStart(hit.row), e->finish.addSecs(-15 * 60)); // its last cell
    if (e->start > m_view->Model()->DayStart()) {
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
    const QRect cell = m_view->CellRect(2, 7);
    const TSchedulerView::Hit hit = m_view->HitTest(cell.topLeft() + QPoint(1, 1));
    QCOMPARE(hit.kind, TSchedulerView::Hit::Cell);
    QCOMPARE(hit.column, 2);
    QCOMPARE(hit.row, 7);
    QCOMPARE(m_view->HitTest(cell.bottomRight()).row, 7);
    QCOMPARE(m_view->HitTest(QPoint(cell.center().x(), 2)).kind, TSchedulerView::Hit::Header);
    QCOMPARE(m_view->HitTest(QPoint(2, cell.center().y())).kind, TSchedulerView::Hit::Ruler);
    QCOMPARE(m_view->HitTest(QPoint(2, cell.center().y())).row, 7);
    QCOMPARE(m_view->HitTest(QPoint(2, 2)).kind, TSchedulerView::Hit::None);
    QCOMPARE(m_view->Model()->RowCount(), 36);
}

void tst_Scheduler::drag(const QPoint &from, const QPoint &to)
{
    QWidget *vp = m_view->viewport();
    const auto send = [vp](QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons) {
        QMouseEvent event(type, pos, vp->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, from + QPoint(0, 3), Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void tst_Scheduler::drop_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("rowShift");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<qint64>("resource");
    QTest::addColumn<QDateTime>("start");
    QTest::newRow("onto the next event of the resource") << 0 << 4 << false << qint64(0) << QDateTime();
    QTest::newRow("touching the next event") << 0 << 2 << true << qint64(1) << at(10, 30);
    QTest::newRow("half onto the next event") << 0 << 3 << false << qint64(0) << QDateTime();
    QTest::newRow("to a free place of another resource") << 1 << 2 << true << qint64(2) << at(10, 30);
    QTest::newRow("onto an event of another resource") << 1 << -4 << false << qint64(0) << QDateTime();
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
    const QPoint from = m_view->CellRect(0, row).center();
    drag(from, m_view->CellRect(column, row + rowShift).center());
    QCOMPARE(movedSpy.size(), moved ? 1 : 0);
    QCOMPARE(refusedSpy.size(), moved ? 0 : 1);
    if (moved) {
        QCOMPARE(movedSpy.at(0).at(0).toLongLong(), 11);
        QCOMPARE(movedSpy.at(0).at(1).toLongLong(), resource);
        QCOMPARE(movedSpy.at(0).at(2).toDateTime(), start);
        QCOMPARE(movedSpy.at(0).at(3).toDateTime(), start.addSecs(30 * 60));
    }
    QCOMPARE(model->FindEvent(11)->start, at(10, 0)); // the owner writes and reloads
}

void tst_Scheduler::resize_data()
{
    QTest::addColumn<QTime>("overCell");   // where the lower edge is let go
    QTest::addColumn<QDateTime>("finish"); // invalid: refused
    QTest::newRow("longer, up to the next event") << QTime(10, 45) << at(11, 0);
    QTest::newRow("shorter") << QTime(10, 0) << at(10, 15);
    QTest::newRow("into the next event") << QTime(11, 0) << QDateTime();
}

// Event 11 (resource 1, 10:00-10:30) held by its lower edge: the start stays, the finish follows.
void tst_Scheduler::resize()
{
    QFETCH(QTime, overCell);
    QFETCH(QDateTime, finish);
    m_view->AllowResize = true;
    QSignalSpy movedSpy(m_view.get(), &TSchedulerView::eventMoved);
    QSignalSpy refusedSpy(m_view.get(), &TSchedulerView::moveRefused);
    const QRect box = m_view->EventRect(11);
    const int row = m_view->Model()->RowOf(QDateTime(m_view->Model()->Date(), overCell));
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
    QCOMPARE(model->SelectionStart(), at(9, 0));
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QTest::keyClick(m_view.get(), Qt::Key_Right);
    QTest::keyClick(m_view.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(m_view.get(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(model->SelectionResource(), qint64(2));
    QCOMPARE(model->SelectionStart(), at(9, 30));
    QCOMPARE(model->SelectionFinish(), at(10, 15));
    QTest::keyClick(m_view.get(), Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(model->SelectionFinish(), at(10, 0));
    QTest::keyClick(m_view.get(), Qt::Key_Right); // a plain move collapses the selection
    QCOMPARE(model->SelectionResource(), qint64(3));
    QCOMPARE(model->SelectionStart(), at(9, 45));
    QCOMPARE(model->SelectionFinish(), at(10, 0));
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
    QTest::keyClick(m_view.get(), Qt::Key_Delete); // an empty cell: nothing to delete
    QCOMPARE(deleteSpy.size(), 0);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(m_view.get(), Qt::Key_Down); // 10:00, resource 1
    QCOMPARE(m_view->Model()->SelectedEvent(), qint64(11));
    QTest::keyClick(m_view.get(), Qt::Key_Delete);
    QCOMPARE(deleteSpy.size(), 1);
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
    model->SetEvents({{1, 1, at(9, 0), at(9, 30), {}, {}, {}, 0, 0, {}},
                      {2, 2, at(9, 15), at(9, 45), {}, {}, {}, 0, 0, {}},
                      {3, 3, at(10, 0), at(10, 30), {}, {}, {}, 0, 0, {}}});
    model->SetGroupByResource(false);
    QCOMPARE(model->ColumnCount(), 1);
    const QRect a = m_view->EventRect(1), b = m_view->EventRect(2), c = m_view->EventRect(3);
    QVERIFY(!a.intersects(b));
    QVERIFY(a.right() < b.left());
    QVERIFY(c.width() > 2 * a.width() - 4); // alone again: the whole column
    QCOMPARE(m_view->HitTest(b.center()).eventId, qint64(2));
}

void tst_Scheduler::paletteStaysInRange_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<int>("index");
    QTest::newRow("0") << qint64(0) << 0;
    QTest::newRow("9") << qint64(9) << 9;
    QTest::newRow("remainder 10") << qint64(10) << 0;
    QTest::newRow("11") << qint64(11) << 0;
    QTest::newRow("21: remainder 10") << qint64(21) << 0;
    QTest::newRow("negative") << qint64(-1) << 0;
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

QTEST_MAIN(tst_Scheduler)
#include "tst_scheduler.moc"
