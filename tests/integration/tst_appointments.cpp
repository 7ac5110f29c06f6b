// The appointment book against a real server with the demo groups and a small queue group: queue
// places and renumbering, fixed slots, holidays in the editor, two desks booking one slot, and an
// appointment moved or deleted at another desk.

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/TovLiveUpdates.h"
#include "scheduling/TfAppointment.h"
#include "scheduling/TfAppointmentEventEditor.h"
#include "scheduling/TSchedulerModel.h"
#include "scheduling/TSchedulerView.h"
#include "TestServer.h"
#include "TestSession.h"
#include "text/TextLoading.h"

#include <QComboBox>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace
{
// The tests pair this group with resources 1, 2 and 3 and expect a slot size of 20 from it.
constexpr int SpaGroup = 0;   // demo: 20-minute slots from 09:00
constexpr int QueueGroup = 3; // fixture: a queue from 09:00 to 11:00

// One appointment as the tests write and read it: identifier, resource, and start and end as
// "H:mm" text on a day held elsewhere, so a literal "9:00" compares equal to what rowsOf reads
// back.
struct Row {
    qint64 id;
    qint64 resource;
    QString from, to;
};

// All four fields must match; QCOMPARE on lists and QList::contains both rely on this.
bool operator==(const Row &a, const Row &b)
{
    return a.id == b.id && a.resource == b.resource && a.from == b.from && a.to == b.to;
}

// QCOMPARE prints a Row that differs through this, e.g. "101/8 9:00-9:30".
[[maybe_unused]] char *toString(const Row &r)
{
    return QTest::toString(QStringLiteral("%1/%2 %3-%4").arg(r.id).arg(r.resource).arg(r.from, r.to));
}
} // namespace

// Each case works on a day no other case uses, so rows that one case leaves in the table never
// fall into another case's day.
class tst_Appointments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void queueTakesTheNextPlace();
    void deleteInTheMiddleRenumbers();
    void cancelledCreateStillRenumbers();
    void fixedSlots();
    void holidaysInTheEditor_data();
    void holidaysInTheEditor();
    void twoDesksBookOneSlot();
    void editorStartsFromTheCellAndKeepsTyping();
    void concurrentInsertsOneWins();
    void changedElsewhere_data();
    void changedElsewhere();
    void undoLastMove();
    void overlapRule_data();
    void overlapRule();

private:
    std::unique_ptr<TfAppointment> openBook(TovSession &session, int group, const QDate &date);
    void addRows(const QDate &date, const QList<Row> &rows);
    QList<Row> rowsOf(const QDate &date);
    static int eventsOn(TfAppointment &book, const QDate &date);
    static void selectTime(TfAppointment &book, qint64 resource, const QTime &time);
    static std::function<int(TfAppointmentEventEditor &)> answer(qint64 resource,
                                                                 int result = QDialog::Accepted);

    TestServer m_server;
    TRecordingDialogs m_dialogs; // both desks tell the user through it
    // The first desk's connection; addRows, rowsOf and overlapRule also read and write the table
    // through it.
    std::unique_ptr<TmHC> m_hc;
    // A second desk logged in as the same user, whose book in m_session2 does not see the first
    // desk's changes until it reloads.
    std::unique_ptr<TmHC> m_hc2;
    std::unique_ptr<TovSession> m_session, m_session2;
    // Both desks report into this list; init empties it so each case compares only its own
    // messages.
    QStringList &m_messages = m_dialogs.messages;
};

void tst_Appointments::initTestCase()
{
    // Adds a group with TIMESIZE 0 and hours 09:00-11:00, resources 8, 9 and 10 in it, and a
    // holiday of resource 8 that ends at 23:59:59 on its last day, so the day after it is free.
    m_server.setFixture(
        QStringLiteral("INSERT INTO HOTEL_RESOURCEGROUPS (ID, NAME, TIMESIZE, WORKSTART, WORKFINISH, "
                       "COMMENTNAME, RESOURCENAME)\n"
                       "VALUES (4, 'Очередь с 9:00', 0, '09:00', '11:00', 'Посетитель', 'Окно');\n"
                       "INSERT INTO HOTEL_RESOURCES (ID, NAME, IDRESOURCEGROUP) VALUES (8, 'Окно А', 4);\n"
                       "INSERT INTO HOTEL_RESOURCES (ID, NAME, IDRESOURCEGROUP) VALUES (9, 'Окно Б', 4);\n"
                       "INSERT INTO HOTEL_RESOURCES (ID, NAME, IDRESOURCEGROUP) VALUES (10, 'Кабинет', 4);\n"
                       "INSERT INTO HOTEL_RESOURCEHOLIDAYS (ID, RESOURCEID, DATEFROM, DATETO, NAME)\n"
                       "VALUES (10, 8, '2030-04-01 00:00:00', '2030-04-05 23:59:59', 'Отпуск');\n"));
    QString error;
    // A server that fails to start stops the whole run, with its error text shown.
    QVERIFY2(m_server.start(&error), qPrintable(error));
    // Two separate connections stand for two desks; both pass m_dialogs, so either desk's refusal
    // lands in m_messages.
    m_hc = LoggedInConnection(m_server, QStringLiteral("admin"), {}, &m_dialogs);
    m_hc2 = LoggedInConnection(m_server, QStringLiteral("admin"), {}, &m_dialogs);
    // Each session is built on its own connection's settings, so books opened on m_session and
    // m_session2 act as different clients.
    m_session = std::make_unique<TovSession>(m_hc->MainSettings(), m_dialogs);
    m_session2 = std::make_unique<TovSession>(m_hc2->MainSettings(), m_dialogs);
    // These cases are about a desk working from a stale picture; live updates would renew it first.
    for (TmHC *hc : {m_hc.get(), m_hc2.get()})
        TovLiveUpdates::For(hc->MainSettings().Client())->SetEnabled(false);
    // TextByKey comparisons below depend on the text table loaded from this folder.
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    LoadTextTable();
}

void tst_Appointments::cleanupTestCase()
{
    // Sessions are released before the connections whose MainSettings they were built from.
    m_session2.reset();
    m_session.reset();
    m_hc2.reset();
    m_hc.reset();
}

void tst_Appointments::init()
{
    m_messages.clear();
}

std::unique_ptr<TfAppointment> tst_Appointments::openBook(TovSession &session, int group, const QDate &date)
{
    auto book = std::make_unique<TfAppointment>(session);
    // Every confirmation the book asks for is answered yes, so no question blocks a delete or a
    // move.
    book->Confirm = [](const QString &) { return true; };
    book->SchedulerModel()->SetDate(date);
    book->SelectGroup(group);
    return book;
}

void tst_Appointments::addRows(const QDate &date, const QList<Row> &rows)
{
    // The unique_ptr owns the query from here on and frees it on every path out of the loop.
    TovQuery *q = CreateQuery(m_hc->MainSettings(), nullptr);
    std::unique_ptr<TovQuery> owner(q);
    // One statement serves all rows; each row rebinds its parameters before ExecSQL.
    q->SetSQLText(QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND) "
                                 "VALUES (:ID, :NAME, :RES, :FROMT, :TOT)"));
    for (const Row &r : rows) {
        q->ParamByName(QStringLiteral("ID")).SetAsInteger(r.id);
        // The name is "№" followed by the identifier, e.g. "№101".
        q->ParamByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("№%1").arg(r.id));
        q->ParamByName(QStringLiteral("RES")).SetAsInteger(r.resource);
        // "H:mm" accepts one-digit hours such as "9:00" as well as "10:30".
        q->ParamByName(QStringLiteral("FROMT"))
            .SetAsDateTime(QDateTime(date, QTime::fromString(r.from, "H:mm")));
        q->ParamByName(QStringLiteral("TOT")).SetAsDateTime(QDateTime(date, QTime::fromString(r.to, "H:mm")));
        try {
            q->ExecSQL();
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }
}

// The day's rows of every resource, by start and identifier.
QList<Row> tst_Appointments::rowsOf(const QDate &date)
{
    // The day is the half-open range from its midnight up to, but not including, the next
    // midnight, so a row at 00:00 of the next day is not counted.
    std::unique_ptr<TovQuery> q(CreateQuery(m_hc->MainSettings(), nullptr));
    q->SetSQLText(QStringLiteral("SELECT ID, IDRESOURCE, DATESTART, DATEEND FROM HOTEL_RESOURCEITEMS "
                                 "WHERE DATESTART >= :D1 AND DATESTART < :D2 ORDER BY DATESTART, ID"));
    q->ParamByName(QStringLiteral("D1")).SetAsDateTime(QDateTime(date, QTime(0, 0)));
    q->ParamByName(QStringLiteral("D2")).SetAsDateTime(QDateTime(date.addDays(1), QTime(0, 0)));
    q->Open();
    QList<Row> rows;
    // Times come back in "H:mm", the form Row literals are written in, so whole lists compare
    // directly.
    for (; !q->Eof(); q->Next())
        rows.append({q->FieldByName(QStringLiteral("ID")).AsInteger(),
                     q->FieldByName(QStringLiteral("IDRESOURCE")).AsInteger(),
                     q->FieldByName(QStringLiteral("DATESTART")).AsDateTime().time().toString("H:mm"),
                     q->FieldByName(QStringLiteral("DATEEND")).AsDateTime().time().toString("H:mm")});
    return rows;
}

// The book holds every appointment of the group; the day's are those it shows.
int tst_Appointments::eventsOn(TfAppointment &book, const QDate &date)
{
    // Counts events by the date of their start only; an event that began the day before is not
    // counted.
    const QList<TSchedulerEvent> &events = book.SchedulerModel()->Events();
    return int(std::count_if(events.begin(), events.end(),
                             [&date](const TSchedulerEvent &e) { return e.start.date() == date; }));
}

void tst_Appointments::selectTime(TfAppointment &book, qint64 resource, const QTime &time)
{
    TSchedulerModel *m = book.SchedulerModel();
    // RowOf maps the time on the model's current date to a row; giving the same row as first and
    // last selects a single cell.
    const int row = m->RowOf(QDateTime(m->Date(), time));
    // A negative column from ColumnOfResource is raised to 0.
    m->SetSelection(qMax(0, m->ColumnOfResource(resource)), row, row);
    m->SetSelectedEvent(0);
}

std::function<int(TfAppointmentEventEditor &)> tst_Appointments::answer(qint64 resource, int result)
{
    // Once: a desk shown a refusal gives up (the editor opens again after one).
    auto calls = std::make_shared<int>(0);
    return [resource, result, calls](TfAppointmentEventEditor &editor) {
        if ((*calls)++ > 0)
            return int(QDialog::Rejected);
        // The resource the editor is told may differ from the selected cell's column; the booking
        // follows the editor.
        editor.SetResourceId(resource);
        editor.SetComment(QStringLiteral("Гость"));
        editor.SetPhone(QStringLiteral("+7 900 000-00-00"));
        return result;
    };
}

// Three appointments from 09:00 and a day-long reservation of another resource: the next place is
// 10:30-11:00; the reservation neither counts nor moves; after that the day is full.
void tst_Appointments::queueTakesTheNextPlace()
{
    // The queue places are 30 minutes long: three taken places end at 10:30, so the only place
    // left before 11:00 is 10:30-11:00. Resource 10's row from 9:00 to 16:00 is not a place in the
    // queue.
    const QDate day(2030, 3, 5);
    addRows(day, {{101, 8, "9:00", "9:30"},
                  {102, 9, "9:30", "10:00"},
                  {103, 8, "10:00", "10:30"},
                  {104, 10, "9:00", "16:00"}});
    auto book = openBook(*m_session, QueueGroup, day);
    QVERIFY(book->IsQueue());
    selectTime(*book, 8, QTime(9, 0));
    // The cell is on resource 8 but the editor picks 9, and the new row lands on 9.
    book->ExecEditor = answer(9);
    book->CreateAppointment();
    const QList<Row> rows = rowsOf(day);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.last().resource, qint64(9));
    QCOMPARE(rows.last().from + "-" + rows.last().to, QStringLiteral("10:30-11:00"));
    QVERIFY(rows.contains(Row{104, 10, "9:00", "16:00"}));
    QVERIFY(m_messages.isEmpty());
    // With the day full the book reports "queueisfull" and writes nothing; the editor would refuse
    // anyway, since answer has already been called once.
    book->CreateAppointment();
    QCOMPARE(rowsOf(day).size(), 5);
    QCOMPARE(m_messages, QStringList{TextByKey(QStringLiteral("queueisfull"))});
}

void tst_Appointments::deleteInTheMiddleRenumbers()
{
    const QDate day(2030, 3, 6);
    addRows(day, {{111, 8, "9:00", "9:30"},
                  {112, 9, "9:30", "10:00"},
                  {113, 8, "10:00", "10:30"},
                  {114, 10, "9:00", "16:00"}});
    auto book = openBook(*m_session, QueueGroup, day);
    book->DeleteAppointment(112);
    // Before: 111 9:00, 112 9:30, 113 10:00. Deleting 112 pulls 113 up to 9:30; 114 is not a queue
    // place and keeps 9:00-16:00. The list order follows rowsOf, by start and then by identifier.
    QCOMPARE(rowsOf(day),
             (QList<Row>{{111, 8, "9:00", "9:30"}, {114, 10, "9:00", "16:00"}, {113, 8, "9:30", "10:00"}}));
    // The book reloads after the delete: three events are left on the day.
    QCOMPARE(eventsOn(*book, day), 3);
}

void tst_Appointments::cancelledCreateStillRenumbers()
{
    const QDate day(2030, 3, 7);
    addRows(day, {{121, 9, "10:00", "10:30"}, {122, 8, "10:30", "11:00"}});
    auto book = openBook(*m_session, QueueGroup, day);
    // The editor refuses, yet the existing places still close up to the start of the queue: 10:00
    // becomes 9:00 and 10:30 becomes 9:30.
    book->ExecEditor = answer(8, QDialog::Rejected);
    book->CreateAppointment();
    QCOMPARE(rowsOf(day), (QList<Row>{{121, 9, "9:00", "9:30"}, {122, 8, "9:30", "10:00"}}));
}

// Slot size 20: the 14:15 cell books 14:15-14:35; deleting another appointment moves nothing; the
// day shows the appointments of two resources, each in its column, the message after the name.
void tst_Appointments::fixedSlots()
{
    const QDate day(2030, 3, 8);
    addRows(day, {{131, 1, "10:00", "10:20"}, {132, 2, "10:00", "10:20"}, {133, 1, "11:00", "11:20"}});
    auto book = openBook(*m_session, SpaGroup, day);
    QCOMPARE(book->TimeSize(), 20);
    QVERIFY(book->Scheduler()->ShowMessages);
    QCOMPARE(book->SchedulerModel()->WorkStart(), QTime(9, 0));
    // The view needs a size before EventRect can give non-empty rectangles.
    book->Scheduler()->resize(800, 600);
    const QRect a = book->Scheduler()->EventRect(131), b = book->Scheduler()->EventRect(132);
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    // Same start time gives the same top; 131 on resource 1 lies wholly left of 132 on resource 2.
    QCOMPARE(a.top(), b.top());
    QVERIFY(a.right() < b.left());
    // The start comes from the selected 14:15 rather than a slot boundary, and the end is the
    // start plus the 20-minute size, 14:35.
    selectTime(*book, 3, QTime(14, 15));
    book->ExecEditor = answer(3);
    book->CreateAppointment();
    book->DeleteAppointment(133);
    const QList<Row> rows = rowsOf(day);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), (Row{131, 1, "10:00", "10:20"}));
    QCOMPARE(rows.at(1), (Row{132, 2, "10:00", "10:20"}));
    QCOMPARE(rows.at(2).resource, qint64(3));
    QCOMPARE(rows.at(2).from + "-" + rows.at(2).to, QStringLiteral("14:15-14:35"));
    // The editor's comment shows as the event's message and the phone as its hint.
    const TSchedulerEvent *made = book->SchedulerModel()->FindEvent(rows.at(2).id);
    QVERIFY(made);
    QCOMPARE(made->message, QStringLiteral("Гость"));
    QCOMPARE(made->hint, QStringLiteral("+7 900 000-00-00"));
}

void tst_Appointments::holidaysInTheEditor_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("onHoliday");
    QTest::newRow("the 3rd, inside the holiday") << QDate(2030, 4, 3) << true;
    QTest::newRow("the 5th, its last day") << QDate(2030, 4, 5) << true;
    QTest::newRow("the 6th, after it") << QDate(2030, 4, 6) << false;
}

void tst_Appointments::holidaysInTheEditor()
{
    QFETCH(QDate, date);
    QFETCH(bool, onHoliday);
    auto book = openBook(*m_session, QueueGroup, date);
    selectTime(*book, 8, QTime(9, 0));
    bool seen = false;
    QString problem;
    book->ExecEditor = [&](TfAppointmentEventEditor &editor) {
        seen = true;
        // The resource list stores the resource identifier as each item's data.
        const int index = editor.cbResource->findData(qint64(8));
        const QVariant font = editor.cbResource->itemData(index, Qt::FontRole);
        if (onHoliday != (font.isValid() && font.value<QFont>().italic()))
            problem += QStringLiteral("resource 8 drawn wrongly; ");
        if (editor.cbResource->itemData(editor.cbResource->findData(qint64(9)), Qt::FontRole).isValid())
            problem += QStringLiteral("resource 9 drawn as on holiday; ");
        editor.cbResource->setCurrentIndex(index);
        // Picking a resource on holiday leaves the chooser at 0, and the accepted editor then
        // writes no row.
        if (editor.ResourceId() != (onHoliday ? 0 : 8))
            problem += QStringLiteral("chooser kept %1; ").arg(editor.ResourceId());
        return int(QDialog::Accepted);
    };
    book->CreateAppointment();
    QVERIFY(seen);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The holiday runs from the 1st to the 5th of the month, so only the 6th books a row.
    QCOMPARE(rowsOf(date).size(), onHoliday ? 0 : 1);
}

// Both desks show the same free cell; the second booking is refused by the database, the second
// desk shows why and reloads, and the table holds one row.
void tst_Appointments::twoDesksBookOneSlot()
{
    const QDate day(2030, 3, 9);
    auto first = openBook(*m_session, SpaGroup, day);
    auto second = openBook(*m_session2, SpaGroup, day);
    // Both desks select resource 2 at 15:00 while the day is still empty for both.
    for (TfAppointment *book : {first.get(), second.get()}) {
        selectTime(*book, 2, QTime(15, 0));
        book->ExecEditor = answer(2);
    }
    first->CreateAppointment();
    QVERIFY(m_messages.isEmpty());
    second->CreateAppointment();
    // Live updates are off, so the second desk does not know of the first booking; the database
    // refuses it and the desk reports "err_resourcebusy".
    QCOMPARE(m_messages, QStringList{TextByKey(QStringLiteral("err_resourcebusy"))});
    QCOMPARE(rowsOf(day).size(), 1);
    // After the refusal the second desk reloads and shows the first desk's booking.
    QCOMPARE(eventsOn(*second, day), 1);
}

// The editor opened on a cell names its resource and time and stands beside it; a time found taken
// keeps the name and phone typed, and another time from the editor books them.
void tst_Appointments::editorStartsFromTheCellAndKeepsTyping()
{
    const QDate day(2030, 5, 20);
    addRows(day, {{191, 2, "15:00", "15:20"}});
    auto book = openBook(*m_session, SpaGroup, day);
    book->resize(640, 480);
    // The book is shown so that mapToGlobal and the editor's position are both in screen
    // coordinates.
    book->show();
    QVERIFY(QTest::qWaitForWindowExposed(book.get()));
    selectTime(*book, 2, QTime(15, 0));
    // The client has not seen row 191 yet: the first try reaches the database, which refuses it.
    book->SchedulerModel()->SetEvents({});
    book->Scheduler()->EnsureCellVisible(book->SchedulerModel()->SelectionColumn(),
                                         book->SchedulerModel()->SelectionRow());
    const QRect cell = book->Scheduler()->CellRect(book->SchedulerModel()->SelectionColumn(),
                                                   book->SchedulerModel()->SelectionRow());
    // The cell's rectangle on screen, the one the editor must stand next to.
    const QRect shownCell(book->Scheduler()->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    QStringList seen;
    int calls = 0;
    book->ExecEditor = [&](TfAppointmentEventEditor &editor) {
        ++calls;
        // Records resource, start, comment, phone and whether the time chooser is enabled; a bool
        // passed to arg prints as "1".
        seen << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(editor.ResourceId())
                    .arg(editor.Start().toString(QStringLiteral("hh:mm")), editor.Comment(), editor.Phone())
                    .arg(editor.cbTime->isEnabled());
        if (calls == 1) {
            const QRect at(editor.pos(), editor.size());
            // Beside means not covering the cell but within 40 pixels of it on some side.
            if (at.intersects(shownCell) ||
                !at.intersects(shownCell.adjusted(-40, -40, 40, 40))) // next to it
                seen << QStringLiteral("not beside the cell: %1,%2 %3x%4 / %5,%6")
                            .arg(at.x())
                            .arg(at.y())
                            .arg(at.width())
                            .arg(at.height())
                            .arg(shownCell.x())
                            .arg(shownCell.y());
            editor.SetComment(QStringLiteral("Белова"));
            editor.SetPhone(QStringLiteral("+7 900 111-22-33"));
        } else {
            // The second time, the editor chooses 16:00 from the time chooser instead of the taken
            // 15:00.
            editor.cbTime->setCurrentIndex(editor.cbTime->findData(QDateTime(day, QTime(16, 0))));
        }
        // A third opening would be refused, which keeps the book from looping.
        return calls <= 2 ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    book->CreateAppointment();
    // The first opening has an empty name and phone; the second still holds what was typed, at the
    // time that was refused.
    QCOMPARE(seen.join(u'|'), QStringLiteral("2 15:00   1|2 15:00 Белова +7 900 111-22-33 1"));
    QCOMPARE(m_messages, QStringList{TextByKey(QStringLiteral("err_resourcebusy"))});
    const QList<Row> rows = rowsOf(day);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).resource, qint64(2));
    // The slot at 16:00 takes the 20-minute size: 16:00-16:20.
    QCOMPARE(rows.at(1).from + "-" + rows.at(1).to, QStringLiteral("16:00-16:20"));
    const TSchedulerEvent *made = book->SchedulerModel()->FindEvent(rows.at(1).id);
    QVERIFY(made);
    QCOMPARE(made->message, QStringLiteral("Белова"));
}

// Two connections insert the same slot of one resource at the same moment, round after round:
// exactly one insert of each round survives and no two rows of the resource overlap.
void tst_Appointments::concurrentInsertsOneWins()
{
    const QDate day(2030, 3, 10);
    constexpr int Rounds = 6;
    for (int round = 0; round < Rounds; ++round) {
        std::atomic<int> ready{0};
        std::atomic<int> wins{0};
        QList<QThread *> threads;
        for (int desk = 0; desk < 2; ++desk) {
            // Each thread logs in on its own connection, so the two inserts reach the server as
            // separate clients.
            threads << QThread::create([&, desk, round] {
                auto hc = LoggedInConnection(m_server, QStringLiteral("admin"));
                TovQuery q;
                hc->MainSettings().BindQuery(&q);
                q.SetSQLText(
                    QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, IDRESOURCE, DATESTART, DATEEND) "
                                   "VALUES (:ID, 1, :S, :F)"));
                // Round 0 gives 9:00-9:20 and 9:10-9:30, which overlap by 10 minutes. The later
                // slot of each round ends at 9:00 + 20r + 30, exactly where the next round's later
                // slot starts, so that slot never collides with an earlier round's winner.
                const QDateTime start(day, QTime(9, 0).addSecs(round * 20 * 60 + desk * 10 * 60));
                // Identifiers differ by round and desk, e.g. 1000, 1001, then 1002, 1003, so a
                // refusal can come only from the overlap.
                q.ParamByName(QStringLiteral("ID")).SetAsInteger(1000 + round * 2 + desk);
                q.ParamByName(QStringLiteral("S")).SetAsDateTime(start);
                q.ParamByName(QStringLiteral("F")).SetAsDateTime(start.addSecs(20 * 60));
                // Both threads spin here until both have bound their parameters, so the two
                // ExecSQL calls start as close together as possible.
                ++ready;
                while (ready < 2)
                    QThread::yieldCurrentThread();
                try {
                    q.ExecSQL();
                    // A refused insert throws and is not counted.
                    ++wins;
                } catch (const std::exception &) {
                }
            });
            threads.last()->start();
        }
        for (QThread *t : threads) {
            // Waits up to 30 seconds for each thread before deleting it.
            QVERIFY(t->wait(30000));
            delete t;
        }
        QCOMPARE(wins.load(), 1);
    }
    const QList<Row> rows = rowsOf(day);
    QCOMPARE(rows.size(), Rounds);
    // Rows come back sorted by start, so each must start at or after the end of the one before.
    for (qsizetype i = 1; i < rows.size(); ++i)
        QVERIFY(QTime::fromString(rows[i].from, "H:mm") >= QTime::fromString(rows[i - 1].to, "H:mm"));
}

void tst_Appointments::changedElsewhere_data()
{
    QTest::addColumn<bool>("deletedThere");
    QTest::addColumn<bool>("editHere"); // else a move
    QTest::addColumn<QDate>("day");
    QTest::newRow("deleted there, moved here") << true << false << QDate(2030, 3, 11);
    QTest::newRow("moved there, moved here") << false << false << QDate(2030, 3, 12);
    QTest::newRow("moved there, edited here") << false << true << QDate(2030, 3, 13);
}

// The book here still shows the old row; its change is refused with a message and the day reloads
// with the server's rows: nothing comes back to life, nothing is overwritten.
void tst_Appointments::changedElsewhere()
{
    QFETCH(bool, deletedThere);
    QFETCH(bool, editHere);
    QFETCH(QDate, day);
    // The identifier follows the day, e.g. the 11th gives 141, so each data row writes its own
    // identifier.
    const qint64 id = 130 + day.day();
    addRows(day, {{id, 3, "12:00", "12:20"}});
    auto here = openBook(*m_session, SpaGroup, day);
    auto there = openBook(*m_session2, SpaGroup, day);
    if (deletedThere)
        there->DeleteAppointment(id);
    else
        QVERIFY(there->MoveAppointment(id, QDateTime(day, QTime(16, 0)), QDateTime(day, QTime(16, 20))));
    if (editHere) {
        // Editing moves the appointment to resource 1 through the editor.
        here->ExecEditor = answer(1);
        here->EditAppointment(id);
    } else {
        // The move from this desk must fail and report "appointmentchanged".
        QVERIFY(!here->MoveAppointment(id, QDateTime(day, QTime(13, 0)), QDateTime(day, QTime(13, 20))));
    }
    QCOMPARE(m_messages, QStringList{TextByKey(QStringLiteral("appointmentchanged"))});
    const QList<Row> rows = rowsOf(day);
    // The table keeps the other desk's result: no row when it was deleted, or 16:00-16:20 when it
    // was moved.
    QCOMPARE(rows, (deletedThere ? QList<Row>{} : QList<Row>{{id, 3, "16:00", "16:20"}}));
    // This desk's book has reloaded: its events on the day match the table.
    QCOMPARE(eventsOn(*here, day), rows.size());
}

void tst_Appointments::undoLastMove()
{
    const QDate day(2030, 3, 20);
    addRows(day, {{151, 1, "12:00", "12:20"}});
    auto book = openBook(*m_session, SpaGroup, day);
    QVERIFY(book->MoveAppointment(151, QDateTime(day, QTime(13, 0)), QDateTime(day, QTime(13, 20))));
    QCOMPARE(rowsOf(day), (QList<Row>{{151, 1, "13:00", "13:20"}}));
    // Ctrl+Z reaches the scheduler only while it has keyboard focus.
    book->Scheduler()->setFocus();
    QTest::keyClick(book->Scheduler(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rowsOf(day), (QList<Row>{{151, 1, "12:00", "12:20"}}));
    // Only one move is kept for undo; once undone, a second call changes nothing.
    book->UndoLastMove(); // nothing left to undo
    QCOMPARE(rowsOf(day), (QList<Row>{{151, 1, "12:00", "12:20"}}));
}

namespace
{
// "H:mm-H:mm" on the day; an empty end is a row without one.
struct Span {
    QString from, to;
    // Resource 10 by default; 9 stands for another resource.
    qint64 resource = 10;
};
} // namespace

void tst_Appointments::overlapRule_data()
{
    QTest::addColumn<QList<Span>>("existing");
    QTest::addColumn<Span>("candidate");
    QTest::addColumn<int>("moves"); // index of the existing row moved to the candidate, or -1 for a new row
    QTest::addColumn<bool>("accepted");
    // One existing row, 10:00-10:30 on resource 10, for the cases up to "other resource".
    const QList<Span> one{{"10:00", "10:30"}};
    QTest::newRow("touching after") << one << Span{"10:30", "11:00"} << -1 << true;
    QTest::newRow("touching before") << one << Span{"9:30", "10:00"} << -1 << true;
    QTest::newRow("inside") << one << Span{"10:10", "10:20"} << -1 << false;
    QTest::newRow("covering") << one << Span{"9:00", "11:00"} << -1 << false;
    QTest::newRow("ending inside") << one << Span{"9:50", "10:10"} << -1 << false;
    QTest::newRow("starting inside") << one << Span{"10:20", "10:40"} << -1 << false;
    QTest::newRow("same start") << one << Span{"10:00", "10:05"} << -1 << false;
    // Zero-length rows: at 10:15 the start falls inside 10:00-10:30 and is refused, while at 10:30
    // it only touches the end and is accepted.
    QTest::newRow("zero length inside") << one << Span{"10:15", "10:15"} << -1 << false;
    QTest::newRow("zero length at the end") << one << Span{"10:30", "10:30"} << -1 << true;
    // An end before the start is judged as the range between the two times: 10:10-10:20 lies
    // inside the row, while 11:00-12:00 clears it.
    QTest::newRow("inverted across") << one << Span{"10:20", "10:10"} << -1 << false;
    QTest::newRow("inverted elsewhere") << one << Span{"12:00", "11:00"} << -1 << true;
    QTest::newRow("other resource") << one << Span{"10:00", "10:30", 9} << -1 << true;
    // The latest row to start before the candidate has no end: the long one before it still counts.
    QTest::newRow("long row behind one without an end")
        << QList<Span>{{"8:00", "12:00"}, {"9:00", ""}} << Span{"9:30", "9:45"} << -1 << false;
    // A row without an end does not block a later candidate: 9:30 falls after the 8:00-9:00 row
    // and is accepted.
    QTest::newRow("after a row without an end")
        << QList<Span>{{"8:00", "9:00"}, {"9:00", ""}} << Span{"9:30", "9:45"} << -1 << true;
    const QList<Span> two{{"10:00", "10:30"}, {"11:00", "11:30"}};
    // Row 1 moved to 10:15-10:45 would overlap row 0 up to 10:30, so the move is refused.
    QTest::newRow("moved onto another") << two << Span{"10:15", "10:45"} << 1 << false;
    // 10:30-11:15 overlaps only row 1's own old place and touches row 0 at 10:30, so the move is
    // accepted.
    QTest::newRow("moved over its own place") << two << Span{"10:30", "11:15"} << 1 << true;
    QTest::newRow("moved to another resource") << two << Span{"10:00", "10:30", 9} << 1 << true;
}

// No two rows of one resource overlap, however the rows before the new one look; touching is fine.
void tst_Appointments::overlapRule()
{
    QFETCH(QList<Span>, existing);
    QFETCH(Span, candidate);
    QFETCH(int, moves);
    QFETCH(bool, accepted);
    // A static counter gives each data row its own day and identifiers: the first case uses the
    // day after the base date and 5010 upwards.
    static int caseNo = 0; // each case on a day of its own
    const QDate day = QDate(2031, 1, 1).addDays(++caseNo);
    const qint64 firstId = 5000 + 10 * caseNo;
    // Runs one insert or update and reports whether the database accepted it; a refusal is caught
    // and returned as false.
    const auto write = [&](const QString &sql, qint64 id, const Span &span) {
        std::unique_ptr<TovQuery> q(CreateQuery(m_hc->MainSettings(), nullptr));
        q->SetSQLText(sql);
        q->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        q->ParamByName(QStringLiteral("RES")).SetAsInteger(span.resource);
        q->ParamByName(QStringLiteral("S"))
            .SetAsDateTime(QDateTime(day, QTime::fromString(span.from, "H:mm")));
        // An empty end is written as a NULL end time.
        if (span.to.isEmpty())
            q->ParamByName(QStringLiteral("F")).Clear();
        else
            q->ParamByName(QStringLiteral("F"))
                .SetAsDateTime(QDateTime(day, QTime::fromString(span.to, "H:mm")));
        try {
            q->ExecSQL();
            return true;
        } catch (const std::exception &) {
            return false;
        }
    };
    const QString insert =
        QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, IDRESOURCE, DATESTART, DATEEND) "
                       "VALUES (:ID, :RES, :S, :F)");
    // The existing rows must all be accepted, or the case tests nothing.
    for (qsizetype i = 0; i < existing.size(); ++i)
        QVERIFY(write(insert, firstId + i, existing.at(i)));
    // A new candidate takes firstId + 9; a move rewrites the resource, start and end of the
    // existing row at index moves.
    const bool done =
        moves < 0 ? write(insert, firstId + 9, candidate)
                  : write(QStringLiteral("UPDATE HOTEL_RESOURCEITEMS SET IDRESOURCE = :RES, DATESTART = :S, "
                                         "DATEEND = :F WHERE ID = :ID"),
                          firstId + moves, candidate);
    QCOMPARE(done, accepted);
}

QTEST_MAIN(tst_Appointments)
#include "tst_appointments.moc"
