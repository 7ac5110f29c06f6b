// The reservations' data side against a real server: free periods and the split around existing rows
// (appointments included), a split written whole or not at all, two desks reserving one stretch at
// once, loading from a date or everything, the cancel list and a reservation deleted elsewhere; in the
// window, choosing a row of the reservation list and the navigator moving the date box.

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/ovQuery.h"
#include "scheduling/TfCancelReserve.h"
#include "scheduling/TfDoReserve.h"
#include "scheduling/TfFindFree.h"
#include "scheduling/TfReserves.h"
#include "scheduling/TReservationList.h"
#include "scheduling/TReservesData.h"
#include "scheduling/TSchedulerModel.h"
#include "scheduling/TSchedulerMonthsNavigator.h"
#include "scheduling/TSchedulerView.h"
#include "TestServer.h"
#include "TestSession.h"
#include "text/TextLoading.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <QThread>
#include <QtTest>

#include <atomic>

using TReservePeriods::Span;
using Kind = TReservesData::Outcome::Kind;

namespace
{
// Resource ids the fixture rows use; the gazebos 20 and 21 are inserted by the fixture itself.
constexpr qint64 Hall = 6;
constexpr qint64 Room = 7;
constexpr qint64 Massage = 1;

// "H:mm" accepts both "9:00" and "10:15"; a string that does not parse gives an invalid time and
// so an invalid QDateTime.
QDateTime at(const QDate &day, const QString &time)
{
    return QDateTime(day, QTime::fromString(time, QStringLiteral("H:mm")));
}

// Fixture rows: one resource's rows never overlap (the database refuses that).
QString itemRow(int id, qint64 resource, const QString &from, const QString &to, const QString &phone = {})
{
    // %1 fills both the ID and the guest name, %3-%5 come from the one three-argument arg() call,
    // and an empty phone becomes SQL NULL. For example, row 504 gives VALUES (504, 'Гость 504', 1,
    // '2030-06-04 12:00', '2030-06-04 12:20', …) with the phone in quotes.
    return QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND, PHONE) "
                          "VALUES (%1, 'Гость %1', %2, '%3', '%4', %5);\n")
        .arg(id)
        .arg(resource)
        .arg(from, to,
             phone.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + phone + QLatin1Char('\''));
}
} // namespace

// Slots run in declaration order against one server, so rows each test books or deletes stay for
// the later ones. For this reason every test works on its own days of 2030.
class tst_Reserves : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void reserveSplitsAroundRows_data();
    void reserveSplitsAroundRows();
    void splitIsWrittenWholeOrNotAtAll();
    void twoDesksReserveOneStretch();
    void loadFromDate_data();
    void loadFromDate();
    void cancelListMapsEntriesToResources();
    void cancelAfterDeletedElsewhere();
    void moveAfterDeletedElsewhere();
    void doReserveForm_data();
    void doReserveForm();
    void cancelForm();
    void windowWithEmptyDateLoadsAll();
    void designSizeShowsAPageOfResources();
    void splitSelectsEveryPiece();
    void findFreeReservesAStretch();
    void chooseListRowFocuses_data();
    void chooseListRowFocuses();
    void navigatorMovesDateBox_data();
    void navigatorMovesDateBox();

private:
    QStringList rowsOf(qint64 resource, const QDate &day);
    void execute(const QString &sql);

    TestServer m_server;
    // Records every message the session shows, so tests can count them instead of seeing modal
    // boxes.
    TRecordingDialogs m_dialogs;
    std::unique_ptr<TmHC> m_hc;
    std::unique_ptr<TovSession> m_session;
    // Bound to the recorder's list; it must be declared after m_dialogs so it refers to a member
    // that is already constructed.
    QStringList &m_messages = m_dialogs.messages;
};

void tst_Reserves::initTestCase()
{
    // The desk's Russian locale: weekday names and their widths as the front desk sees them.
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    InstallToolkitTranslation();
    // Rows are grouped by test. June 1-4 feed the split cases, June 9-11 the loading and move
    // tests (512 runs past midnight, 513 ends exactly at it), July 1 and August 1 the gazebo
    // cancelling, July 2 the deleted-elsewhere cancel, July 4 the all-or-nothing write, August 2-3
    // the form, and September 1-2 the free-stretch search.
    m_server.setFixture(
        QStringLiteral("INSERT INTO HOTEL_RESOURCES (ID, CODE, NAME, IDRESOURCEGROUP) VALUES (20, 'G1', "
                       "'Беседка', 3);\n"
                       "INSERT INTO HOTEL_RESOURCES (ID, CODE, NAME, IDRESOURCEGROUP) VALUES (21, 'G2', "
                       "'Беседка', 3);\n") +
        itemRow(501, Hall, "2030-06-01 10:00", "2030-06-01 11:00") +
        itemRow(502, Hall, "2030-06-01 14:00", "2030-06-01 15:00") +
        itemRow(503, Hall, "2030-06-02 10:00", "2030-06-02 11:00") +
        itemRow(504, Massage, "2030-06-04 12:00", "2030-06-04 12:20", "+7 900 000-00-00") +
        itemRow(511, Room, "2030-06-09 08:00", "2030-06-09 09:00") +
        itemRow(512, Room, "2030-06-09 20:00", "2030-06-10 02:00") +
        itemRow(513, Hall, "2030-06-09 23:00", "2030-06-10 00:00") +
        itemRow(514, Room, "2030-06-11 10:00", "2030-06-11 11:00") +
        itemRow(521, 20, "2030-07-01 10:00", "2030-07-01 11:00") +
        itemRow(522, 21, "2030-07-01 09:00", "2030-07-01 10:00") +
        itemRow(523, Room, "2030-07-01 10:00", "2030-07-01 11:00") +
        itemRow(531, Room, "2030-07-02 10:00", "2030-07-02 11:00") +
        itemRow(532, Room, "2030-07-02 12:00", "2030-07-02 13:00") +
        itemRow(541, Hall, "2030-07-04 12:00", "2030-07-04 13:00") +
        itemRow(551, 20, "2030-08-01 10:00", "2030-08-01 11:00") +
        itemRow(552, 21, "2030-08-01 12:00", "2030-08-01 13:00") +
        itemRow(553, Room, "2030-08-01 10:00", "2030-08-01 11:00") +
        itemRow(561, Hall, "2030-08-02 10:00", "2030-08-02 11:00") +
        itemRow(562, Hall, "2030-08-03 10:00", "2030-08-03 11:00") +
        itemRow(571, Hall, "2030-09-01 10:00", "2030-09-01 23:30") +
        itemRow(572, Room, "2030-09-02 01:00", "2030-09-02 23:00"));
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    // The admin connection, with the recording dialogs, serves every test except the two-desk
    // race.
    m_hc = LoggedInConnection(m_server, QStringLiteral("admin"), {}, &m_dialogs);
    // Built from the connection's settings, so it must be released before the connection (see
    // cleanupTestCase).
    m_session = std::make_unique<TovSession>(m_hc->MainSettings(), m_dialogs);
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    // The text table is loaded from the data folder set just before it.
    LoadTextTable();
}

void tst_Reserves::cleanupTestCase()
{
    m_session.reset();
    m_hc.reset();
}

// Changes rows behind the back of any loaded TReservesData, the way another desk would.
void tst_Reserves::execute(const QString &sql)
{
    TovQuery q;
    m_hc->MainSettings().BindQuery(&q);
    q.SetSQLText(sql);
    q.ExecSQL();
}

// "H:mm-H:mm" of the resource's rows starting on the day, by start.
QStringList tst_Reserves::rowsOf(qint64 resource, const QDate &day)
{
    TovQuery q;
    m_hc->MainSettings().BindQuery(&q);
    // The half-open range [day, next day) lists a row under the day it starts. Row 512 (June 9
    // 20:00 to June 10 2:00) appears under June 9 as "20:00-2:00" and never under June 10.
    q.SetSQLText(QStringLiteral("SELECT DATESTART, DATEEND FROM HOTEL_RESOURCEITEMS WHERE IDRESOURCE = :R "
                                "AND DATESTART >= :D1 AND DATESTART < :D2 ORDER BY DATESTART"));
    q.ParamByName(QStringLiteral("R")).SetAsInteger(resource);
    q.ParamByName(QStringLiteral("D1")).SetAsDateTime(QDateTime(day, QTime(0, 0)));
    q.ParamByName(QStringLiteral("D2")).SetAsDateTime(QDateTime(day.addDays(1), QTime(0, 0)));
    q.Open();
    QStringList rows;
    for (; !q.Eof(); q.Next())
        rows << q.FieldByName(QStringLiteral("DATESTART")).AsDateTime().time().toString("H:mm") + '-' +
                    q.FieldByName(QStringLiteral("DATEEND")).AsDateTime().time().toString("H:mm");
    return rows;
}

void tst_Reserves::reserveSplitsAroundRows_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<qint64>("resource");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Free periods are given in PeriodText's form, with seconds, and a free day ends at 23:59:00.
    QTest::addColumn<QStringList>("free"); // listed before reserving
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("after"); // the resource's rows of the day afterwards
    // The hall is taken 10-11 and 14-15, so 9-16 is written as 9-10, 11-14 and 15-16 around the
    // two existing rows, giving five rows in all.
    QTest::newRow("crossing two reservations: three pieces")
        << QDate(2030, 6, 1) << Hall << "9:00"
        << "16:00" << QStringList{"0:00:00-10:00:00", "11:00:00-14:00:00", "15:00:00-23:59:00"}
        << int(Kind::Reserved)
        << QStringList{"9:00-10:00", "10:00-11:00", "11:00-14:00", "14:00-15:00", "15:00-16:00"};
    // 10:15-10:45 lies wholly inside 10-11: nothing is written and the outcome says so.
    QTest::newRow("inside one: nothing free, nothing written")
        << QDate(2030, 6, 2) << Hall << "10:15"
        << "10:45" << QStringList{"0:00:00-10:00:00", "11:00:00-23:59:00"} << int(Kind::NothingFree)
        << QStringList{"10:00-11:00"};
    QTest::newRow("day without rows: one piece")
        << QDate(2030, 6, 3) << Hall << "9:00"
        << "16:00" << QStringList{"0:00:00-23:59:00"} << int(Kind::Reserved) << QStringList{"9:00-16:00"};
    QTest::newRow("an appointment is taken time")
        << QDate(2030, 6, 4) << Massage << "11:00"
        << "13:00" << QStringList{"0:00:00-12:00:00", "12:20:00-23:59:00"} << int(Kind::Reserved)
        << QStringList{"11:00-12:00", "12:00-12:20", "12:20-13:00"};
    // Resource 0 has no rows, so its whole day is listed as free, yet reserving is refused before
    // anything is written.
    QTest::newRow("no resource chosen: refused")
        << QDate(2030, 6, 5) << qint64(0) << "9:00"
        << "10:00" << QStringList{"0:00:00-23:59:00"} << int(Kind::NoResource) << QStringList{};
}

void tst_Reserves::reserveSplitsAroundRows()
{
    QFETCH(QDate, day);
    QFETCH(qint64, resource);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, free);
    QFETCH(int, kind);
    QFETCH(QStringList, after);
    TReservesData data(*m_session);
    data.LoadReservations(day);
    QStringList listed;
    // The free periods come from the rows loaded into memory, while the check after reserving
    // reads the database again.
    for (const Span &s : TReservePeriods::FreePeriods(data.TakenOf(resource), day))
        listed << TReservePeriods::PeriodText(s);
    QCOMPARE(listed, free);
    const TReservesData::Outcome outcome =
        data.Reserve(resource, {at(day, from), at(day, to)}, QStringLiteral("Клиент"));
    QCOMPARE(int(outcome.kind), kind);
    QCOMPARE(rowsOf(resource, day), after);
}

// The middle piece collides with a row the window did not know of: the database refuses it, and the
// pieces before and after it are not written either.
void tst_Reserves::splitIsWrittenWholeOrNotAtAll()
{
    const QDate day(2030, 7, 4);
    TReservesData data(*m_session);
    // The data was never loaded, so it cannot know of row 541 (12-13). The middle piece 11-14
    // overlaps it, and only the database stops the write.
    const QList<Span> pieces{{at(day, "9:00"), at(day, "10:00")},
                             {at(day, "11:00"), at(day, "14:00")},
                             {at(day, "15:00"), at(day, "16:00")}};
    QVERIFY_THROWS_EXCEPTION(std::exception, data.WritePieces(Hall, pieces, QStringLiteral("Клиент")));
    // Only the existing row is left, so the 9-10 piece written before the failure was undone as
    // well.
    QCOMPARE(rowsOf(Hall, day), QStringList{"12:00-13:00"});
}

// Both desks reserve 9:00-12:00 of the same resource at the same moment: one gets it, the other is
// refused by the database or finds nothing free; never two overlapping rows.
void tst_Reserves::twoDesksReserveOneStretch()
{
    constexpr int Rounds = 4;
    for (int round = 0; round < Rounds; ++round) {
        // Each round uses a new day, so a row booked in one round cannot decide the next.
        const QDate day = QDate(2030, 7, 10).addDays(round);
        std::atomic<int> ready{0};
        std::atomic<int> reserved{0};
        std::atomic<int> told{0};
        QList<QThread *> threads;
        for (int desk = 0; desk < 2; ++desk) {
            // Each thread logs in with its own connection and session, so the two reservations
            // really go through separate server connections.
            threads << QThread::create([&, desk] {
                auto hc =
                    LoggedInConnection(m_server, desk ? QStringLiteral("desk1") : QStringLiteral("desk2"));
                TovSession session(hc->MainSettings(), LogOnlyDialogs());
                TReservesData data(session);
                // A spin barrier: neither thread calls Reserve until both are logged in, so the
                // two calls overlap as closely as possible.
                ++ready;
                while (ready < 2)
                    QThread::yieldCurrentThread();
                try {
                    const auto outcome = data.Reserve(Room, {at(day, "9:00"), at(day, "12:00")}, "Гость");
                    ++(outcome.kind == Kind::Reserved ? reserved : told);
                } catch (const std::exception &) {
                    ++told;
                }
            });
            threads.last()->start();
        }
        for (QThread *t : threads) {
            // A thread still running after 30 s fails the test, and each thread is deleted only
            // after it has finished.
            QVERIFY(t->wait(30000));
            delete t;
        }
        // In each of the four rounds, exactly one desk books the stretch and one row remains.
        QCOMPARE(reserved.load(), 1);
        QCOMPARE(told.load(), 1);
        QCOMPARE(rowsOf(Room, day), QStringList{"9:00-12:00"});
    }
}

void tst_Reserves::loadFromDate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QList<qint64>>("fixtureRows"); // of 511-514
    QTest::newRow("empty date box: every row") << QDate() << QList<qint64>{511, 512, 513, 514};
    // Row 512 ends at 2:00 on June 10, so it is still running after midnight. Row 513 ends exactly
    // at 00:00 and is left out, so a row must end after the day starts to count.
    QTest::newRow("a row still running at midnight counts") << QDate(2030, 6, 10) << QList<qint64>{512, 514};
    QTest::newRow("later date") << QDate(2030, 6, 11) << QList<qint64>{514};
}

void tst_Reserves::loadFromDate()
{
    QFETCH(QDate, date);
    QFETCH(QList<qint64>, fixtureRows);
    TReservesData data(*m_session);
    data.LoadReservations(date);
    QList<qint64> ids;
    for (const TSchedulerEvent &e : data.Reservations())
        if (e.id >= 511 && e.id <= 514)
            ids << e.id;
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, fixtureRows);
    if (!date.isValid()) // the demo's rows of the coming days too
        QVERIFY(std::any_of(data.Reservations().begin(), data.Reservations().end(),
                            [](const TSchedulerEvent &e) { return e.start.date() >= QDate::currentDate(); }));
}

// Two neighbouring resources called the same are listed once; the entry stands for both, and
// cancelling its reservations deletes theirs and nobody else's.
void tst_Reserves::cancelListMapsEntriesToResources()
{
    const QDate day(2030, 7, 1);
    TReservesData data(*m_session);
    data.LoadResources();
    data.LoadReservations(day);
    const QList<TReservationList::ResourceEntry> entries =
        TReservationList::ResourceEntries(data.Resources());
    for (qsizetype i = 1; i < entries.size(); ++i)
        QVERIFY(entries[i].name != entries[i - 1].name);
    const auto gazebo = std::find_if(entries.begin(), entries.end(),
                                     [](const auto &e) { return e.name == QStringLiteral("Беседка"); });
    QVERIFY(gazebo != entries.end());
    QCOMPARE(gazebo->resourceIds, (QList<qint64>{20, 21}));
    QList<qint64> ids;
    for (const TSchedulerEvent &e : TReservationList::ReservationsOf(*gazebo, data.Reservations()))
        if (e.start.date() == day)
            ids << e.id;
    // 522 starts at 9:00 and 521 at 10:00.
    QCOMPARE(ids, (QList<qint64>{522, 521})); // by start
    QCOMPARE(data.Cancel(ids), 2);
    QVERIFY(rowsOf(20, day).isEmpty());
    QVERIFY(rowsOf(21, day).isEmpty());
    // The Room row 523 of the same day and hour is untouched.
    QCOMPARE(rowsOf(Room, day), QStringList{"10:00-11:00"});
}

// The window still lists a row another desk deleted: cancelling it deletes nothing and fails nothing;
// the other chosen row goes.
void tst_Reserves::cancelAfterDeletedElsewhere()
{
    const QDate day(2030, 7, 2);
    TReservesData data(*m_session);
    data.LoadReservations(day);
    // Row 531 is deleted after the data was loaded, so the data still lists it.
    execute(QStringLiteral("DELETE FROM HOTEL_RESOURCEITEMS WHERE ID = 531"));
    // The count is of rows actually deleted: 531 is already gone, and only 532 counts.
    QCOMPARE(data.Cancel({531, 532}), 1);
    QVERIFY(rowsOf(Room, day).isEmpty());
}

void tst_Reserves::moveAfterDeletedElsewhere()
{
    const QDate day(2030, 6, 11);
    TReservesData data(*m_session);
    data.LoadReservations(day);
    // Row 514 is still there, so the move succeeds and the row now reads 12:00-13:30.
    QVERIFY(data.Move(514, Room, at(day, "12:00"), at(day, "13:30")));
    QCOMPARE(rowsOf(Room, day), QStringList{"12:00-13:30"});
    execute(QStringLiteral("DELETE FROM HOTEL_RESOURCEITEMS WHERE ID = 514"));
    // Once the row is gone, the move reports failure and does not write the row back.
    QVERIFY(!data.Move(514, Room, at(day, "14:00"), at(day, "15:00")));
    QVERIFY(rowsOf(Room, day).isEmpty());
}

void tst_Reserves::doReserveForm_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("reserved");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("inside the reservation: told, stays open")
        << "10:00"
        << "11:00" << false << QStringList{"10:00-11:00"};
    QTest::newRow("around it: booked and returns")
        << "9:00"
        << "12:00" << true << QStringList{"9:00-10:00", "10:00-11:00", "11:00-12:00"};
}

// The sub-form lists the day's free periods; a selection with nothing free keeps it open with a word
// to the user, one with free time books it and returns.
void tst_Reserves::doReserveForm()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, reserved);
    QFETCH(QStringList, after);
    const QDate day(2030, 8, 2);
    m_messages.clear();
    TReservesData data(*m_session);
    data.LoadResources();
    data.LoadReservations(day);
    TfDoReserve form(&data, Hall, {at(day, from), at(day, to)});
    // The form lives on the stack; deleting it on close as well would destroy it a second time.
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    QStringList periods;
    for (int i = 0; i < form.PeriodList()->count(); ++i)
        periods << form.PeriodList()->item(i)->text();
    // The hall is taken from 10:00, so the first free period ends there.
    QCOMPARE(periods.first(), QStringLiteral("0:00:00-10:00:00"));
    QCOMPARE(form.DayModel()->SelectionStart(), at(day, from)); // the window's selection
    QCOMPARE(form.DayModel()->SelectionFinish(), at(day, to));
    // 150 characters are typed, and the box keeps only CustomerLength of them.
    form.CustomerBox()->setText(QString(150, QLatin1Char('x')));
    QCOMPARE(form.CustomerBox()->text().size(), TfDoReserve::CustomerLength);
    QCOMPARE(form.Rent(), reserved);
    QCOMPARE(form.Reserved(), reserved);
    // The word to the user comes through the recording dialogs, and only when nothing was free.
    QCOMPARE(m_messages.size(), reserved ? 0 : 1);
    QCOMPARE(rowsOf(Hall, day), after);
}

// Two neighbours called the same are one entry; its reservations are both resources', the button
// follows the choice, and cancelling deletes exactly the chosen rows.
void tst_Reserves::cancelForm()
{
    const QDate day(2030, 8, 1);
    TReservesData data(*m_session);
    data.LoadResources();
    data.LoadReservations(day);
    // August 1: gazebo 20 at 10-11, gazebo 21 at 12-13, and Room at 10-11.
    TfCancelReserve form(&data, data.Resources());
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    QStringList names;
    for (int i = 0; i < form.ResourceList()->count(); ++i)
        names << form.ResourceList()->item(i)->text();
    QCOMPARE(names.count(QStringLiteral("Беседка")), 1);
    form.ResourceList()->setCurrentRow(int(names.indexOf(QStringLiteral("Беседка"))));
    // Both gazebos' rows make two reservations; no later gazebo row exists from this day on.
    QCOMPARE(form.ReservationList()->count(), 2);
    QVERIFY(form.CancelButton()->isEnabled()); // the first is chosen
    form.ReservationList()->clearSelection();
    QVERIFY(!form.CancelButton()->isEnabled());
    form.ReservationList()->selectAll();
    // The selection maps back to exactly the two gazebo row ids, and the Room row is not among
    // them.
    QCOMPARE(form.ChosenIds(), (QList<qint64>{551, 552}));
    QVERIFY(form.CancelChosen());
    QVERIFY(form.Cancelled());
    QVERIFY(rowsOf(20, day).isEmpty());
    QVERIFY(rowsOf(21, day).isEmpty());
    QCOMPARE(rowsOf(Room, day), QStringList{"10:00-11:00"});
}

// The window opens on today; emptying its date box loads every row, and the corner list shows them.
void tst_Reserves::windowWithEmptyDateLoadsAll()
{
    TfReserves window(*m_session);
    QCOMPARE(window.AtDate(), QDate::currentDate());
    // Row 562 is on August 3, 2030, after today, so loading from today includes it.
    const bool has562 =
        std::any_of(window.Data()->Reservations().begin(), window.Data()->Reservations().end(),
                    [](const TSchedulerEvent &e) { return e.id == 562; });
    QVERIFY(has562); // a future row
    window.SetAtDate({});
    // An empty date box clears the start date, so every row is loaded.
    QVERIFY(!window.Data()->LoadedFrom().isValid());
    QVERIFY(std::any_of(window.Data()->Reservations().begin(), window.Data()->Reservations().end(),
                        [](const TSchedulerEvent &e) { return e.id == 511; })); // a row of 2030-06-09
    QCOMPARE(window.ReservationList()->rowCount(), int(window.Data()->Reservations().size()));
    // No fixture row starts in 2031 or later.
    window.SetAtDate(QDate(2031, 1, 1)); // nothing then: the list keeps one empty row
    QCOMPARE(window.ReservationList()->rowCount(), 1);
}

// At the main window's design size the scheduler shows a whole page of resources beside the
// calendars, and no resource name runs out of sight without a way to read it.
void tst_Reserves::designSizeShowsAPageOfResources()
{
    TfReserves window(*m_session);
    window.resize(992, 640);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50); // the splitter is shared out once the width is known
    TSchedulerView *view = window.Scheduler();
    // With fewer than five resource groups, all of them must fit. For example, a 60 px ruler plus
    // 5 columns of 150 px needs a viewport at least 810 px wide.
    const int page = qMin(5, window.SchedulerModel()->GroupCount());
    QVERIFY2(view->RulerWidth() + page * view->ColumnWidth() <= view->viewport()->width(),
             qPrintable(QStringLiteral("%1 + %2 x %3 > %4")
                            .arg(view->RulerWidth())
                            .arg(page)
                            .arg(view->ColumnWidth())
                            .arg(view->viewport()->width())));
    auto *names = window.findChild<QListWidget *>(QStringLiteral("lbResources"));
    QVERIFY(names && names->wordWrap());
    for (int i = 0; i < names->count(); ++i) {
        // Each name's tooltip repeats its text, so a name is readable even where it is wrapped.
        QCOMPARE(names->item(i)->toolTip(), names->item(i)->text());
        QVERIFY2(names->visualItemRect(names->item(i)).right() <= names->viewport()->width(),
                 qPrintable(names->item(i)->text()));
    }
    for (int column = 0; column < window.SchedulerModel()->ColumnCount(); ++column)
        QVERIFY(!window.SchedulerModel()->ColumnCaption(column).isEmpty()); // the header's tip
}

// Reserved around another booking from the window: both new pieces come back selected, in the
// scheduler and in the list.
void tst_Reserves::splitSelectsEveryPiece()
{
    // Row 541 survives from splitIsWrittenWholeOrNotAtAll.
    const QDate day(2030, 7, 4); // the hall is taken 12:00-13:00
    TfReserves window(*m_session);
    window.resize(992, 640);
    window.show();
    window.SetAtDate(day);
    TSchedulerModel *model = window.SchedulerModel();
    // One shown day, so the hall has a single column for that day.
    model->SetDays(day, 1);
    const int column = model->ColumnOf(Hall, day);
    QVERIFY(column >= 0);
    // Selecting 11:00-13:30 around the 12-13 row gives the pieces 11-12 and 13-13:30.
    model->SetSelection(column, model->RowOf(at(day, QStringLiteral("11:00"))),
                        model->RowOf(at(day, QStringLiteral("13:30"))));
    window.OpenReserve();
    auto *form = qobject_cast<TfDoReserve *>(window.AdvModalForm());
    QVERIFY(form);
    form->CustomerBox()->setText(QStringLiteral("Вокруг"));
    QVERIFY(form->Rent());
    // The new selection may arrive after Rent returns, so the check retries until it holds.
    QTRY_COMPARE(model->SelectedEvents().size(), 2);
    for (qint64 id : model->SelectedEvents()) {
        const TSchedulerEvent *e = model->FindEvent(id);
        QVERIFY(e && e->resourceId == Hall && e->start.date() == day);
    }
    QCOMPARE(window.ReservationList()->selectionModel()->selectedRows().size(), 2);
}

// Stretches of two hours or more of two resources over two days, and one activation books a stretch.
void tst_Reserves::findFreeReservesAStretch()
{
    const QDate day(2030, 9, 1);
    TReservesData data(*m_session);
    data.LoadResources();
    TfFindFree form(&data, day);
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    // The search runs over September 1-2, for free stretches of at least 120 minutes.
    form.ToBox()->setDate(day.addDays(1));
    form.MinutesBox()->setValue(120);
    for (int i = 0; i < form.ResourceList()->count(); ++i) {
        const qint64 id = form.ResourceList()->item(i)->data(Qt::UserRole).toLongLong();
        // Only the hall and Room are selected; the id sits in each item's UserRole data.
        form.ResourceList()->item(i)->setSelected(id == Hall || id == Room);
    }
    form.Search();
    QStringList found;
    for (const TReservePeriods::FreeStretch &f : form.Found())
        found << QStringLiteral("%1 %2 %3")
                     .arg(f.resourceId)
                     .arg(f.span.start.date().day())
                     .arg(TReservePeriods::PeriodText(f.span));
    // Hall on day 1 is taken 10:00-23:30, leaving 0-10 (the 29 minutes after 23:30 are too short),
    // and day 2 is wholly free. Room on day 1 is free; on day 2 it is taken 1:00-23:00, which
    // leaves two short gaps.
    QCOMPARE(found, (QStringList{"6 1 0:00:00-10:00:00", "6 2 0:00:00-23:59:00", "7 1 0:00:00-23:59:00"}));
    QCOMPARE(form.ResultList()->rowCount(), 3);
    QVERIFY(form.ReserveRow(0));
    QVERIFY(form.Reserved());
    // Booking the first stretch adds 0:00-10:00 beside the existing 10:00-23:30.
    QCOMPARE(rowsOf(Hall, day), (QStringList{"0:00-10:00", "10:00-23:30"}));
}

void tst_Reserves::chooseListRowFocuses_data()
{
    QTest::addColumn<QDate>("shownFirst");
    QTest::addColumn<int>("shownDays");
    QTest::addColumn<qint64>("onlyResource"); // 0: every resource shown
    QTest::addColumn<qint64>("reservation");
    QTest::addColumn<QDate>("first"); // the days shown afterwards
    QTest::addColumn<int>("days");
    const QDate june1(2030, 6, 1);
    QTest::newRow("inside the shown days") << june1 << 3 << qint64(0) << qint64(503) << june1 << 3;
    // 511 lies on June 9, after the shown June 1-3, so the view moves to June 9 and keeps 3 days.
    QTest::newRow("later: as many days from its date")
        << june1 << 3 << qint64(0) << qint64(511) << QDate(2030, 6, 9) << 3;
    QTest::newRow("one day") << june1 << 1 << qint64(0) << qint64(561) << QDate(2030, 8, 2) << 1;
    // 503 lies on June 2, before the shown August 1-2, so the view starts at June 2 and keeps 2
    // days.
    QTest::newRow("earlier") << QDate(2030, 8, 1) << 2 << qint64(0) << qint64(503) << QDate(2030, 6, 2) << 2;
    // With only Room shown, choosing the hall's row 503 adds the hall to the shown resources and
    // keeps Room.
    QTest::newRow("hidden resource joins the shown") << june1 << 3 << Room << qint64(503) << june1 << 3;
}

// The row's resource is chosen in the resource list and shown, its day is among the shown days, and
// the reservation is the scheduler's selection and the list's chosen row.
void tst_Reserves::chooseListRowFocuses()
{
    QFETCH(QDate, shownFirst);
    QFETCH(int, shownDays);
    QFETCH(qint64, onlyResource);
    QFETCH(qint64, reservation);
    QFETCH(QDate, first);
    QFETCH(int, days);
    TfReserves window(*m_session);
    // Every row is loaded, so any fixture reservation is in the list.
    window.SetAtDate({});
    const QList<TSchedulerResource> &resources = window.Data()->Resources();
    // Maps a resource id to its position in the window's resource list, or -1 if it is missing.
    const auto indexOf = [&resources](qint64 id) {
        for (int i = 0; i < resources.size(); ++i)
            if (resources[i].id == id)
                return i;
        return -1;
    };
    if (onlyResource != 0)
        window.ShowOnlyResource(indexOf(onlyResource));
    TSchedulerModel *model = window.SchedulerModel();
    model->SetDays(shownFirst, shownDays);
    const auto e = std::find_if(window.Data()->Reservations().begin(), window.Data()->Reservations().end(),
                                [reservation](const TSchedulerEvent &r) { return r.id == reservation; });
    QVERIFY(e != window.Data()->Reservations().end());
    const qint64 resource = e->resourceId;
    int row = -1;
    // List rows are found by the reservation id in column 0's UserRole.
    for (int i = 0; i < window.ReservationList()->rowCount(); ++i)
        if (window.ReservationList()->item(i, 0)->data(Qt::UserRole).toLongLong() == reservation)
            row = i;
    QVERIFY(row >= 0);
    window.ChooseListRow(row);
    QCOMPARE(model->Date(), first);
    QCOMPARE(model->DayCount(), days);
    QCOMPARE(model->SelectedEvent(), reservation);
    QCOMPARE(window.ResourceList()->currentRow(), indexOf(resource));
    QVERIFY(model->ColumnOf(resource, e->start.date()) >= 0);
    if (onlyResource != 0)
        QVERIFY(model->ColumnOfResource(onlyResource) >= 0);
    const QTableWidgetItem *chosen =
        window.ReservationList()->item(window.ReservationList()->currentRow(), 0);
    QCOMPARE(chosen->data(Qt::UserRole).toLongLong(), reservation);
    // June 2 through August 2 hold fixture rows, while March 3, 2031 holds none of the shown
    // resources' rows.
    QVERIFY(window.Navigator()->IsBold(e->start.date())); // days with rows of the shown resources
    QVERIFY(!window.Navigator()->IsBold(QDate(2031, 3, 3)));
}

void tst_Reserves::navigatorMovesDateBox_data()
{
    QTest::addColumn<QDate>("box");
    QTest::addColumn<QDate>("from"); // the navigator chooses from..to
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QDate>("boxAfter");
    QTest::newRow("earlier: the box takes the first day")
        << QDate(2030, 6, 5) << QDate(2030, 6, 3) << QDate(2030, 6, 4) << QDate(2030, 6, 3);
    // A range chosen backwards counts from its earlier end, June 1, which is before the box's June
    // 5.
    QTest::newRow("backwards range") << QDate(2030, 6, 5) << QDate(2030, 6, 6) << QDate(2030, 6, 1)
                                     << QDate(2030, 6, 1);
    QTest::newRow("later: the box stays")
        << QDate(2030, 6, 5) << QDate(2030, 6, 10) << QDate(2030, 6, 12) << QDate(2030, 6, 5);
    // An empty box keeps loading everything, whatever days are chosen.
    QTest::newRow("empty box stays empty") << QDate() << QDate(2030, 6, 3) << QDate(2030, 6, 3) << QDate();
}

// The box, and so the loaded rows, never start after the navigator's first chosen day.
void tst_Reserves::navigatorMovesDateBox()
{
    QFETCH(QDate, box);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QDate, boxAfter);
    TfReserves window(*m_session);
    window.SetAtDate(box);
    window.Navigator()->ChooseDays(from, to);
    QCOMPARE(window.AtDate(), boxAfter);
    QCOMPARE(window.Data()->LoadedFrom(), boxAfter);
    // The scheduler starts at the earlier chosen day whether or not the box moved.
    QCOMPARE(window.SchedulerModel()->Date(), std::min(from, to));
}

// Expands to the main function that runs every private slot of tst_Reserves in declaration order.
QTEST_MAIN(tst_Reserves)
#include "tst_reserves.moc"
