// Booking series against a real server: a series written whole or not at all while another desk books
// its dates, moves and deletions of one occurrence, it and the following ones or the whole series,
// each undone as one step, the wall-clock time kept across a daylight-saving change, and the rule's
// limits.

#include "dataaccess/ovQuery.h"
#include "dataaccess/TovLiveUpdates.h"
#include "IcsReadBack.h"
#include "net/LiveEventNames.h"
#include "scheduling/TBookingSeries.h"
#include "scheduling/TCalendarExport.h"
#include "scheduling/TfAppointment.h"
#include "scheduling/TfAppointmentEventEditor.h"
#include "scheduling/TfCalendarExport.h"
#include "scheduling/TfCancelReserve.h"
#include "scheduling/TfDoReserve.h"
#include "scheduling/TfReserves.h"
#include "scheduling/TReservesData.h"
#include "scheduling/TSchedulerModel.h"
#include "scheduling/TSeriesRule.h"
#include "scheduling/TSeriesRuleEditor.h"
#include "TestServer.h"
#include "TestSession.h"
#include "text/TextLoading.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
constexpr int SpaGroup = 0; // demo: 20-minute slots from 09:00, resources 1, 2, 3
constexpr qint64 Masseur = 1;

// Builds a local wall-clock time. After initTestCase sets TZ, local time is Berlin's, so
// at(2031-03-17, 14) is 14:00 in Berlin, which is 13:00 UTC before the March change.
QDateTime at(const QDate &d, int hour, int minute = 0)
{
    return QDateTime(d, QTime(hour, minute));
}
} // namespace

// One server, two logged-in desks and one TBookingSeries serve every case, so rows written by one
// case stay in the database for the next. The cases therefore book on dates, hours or resources of
// their own, for example Mondays at 10:00 for the 52-week series and 14:00 for the summer-time
// series.
class tst_Series : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void seriesWrittenWholeOrNotAtAll_data();
    void seriesWrittenWholeOrNotAtAll();
    void moveThisAndTheFollowing();
    void editTheWholeSeries();
    void deleteScopes_data();
    void deleteScopes();
    void daylightSavingKeepsTheWallClock();
    void ruleLimits_data();
    void ruleLimits();
    void deleteOfAnAppointmentAsked();
    void reservationSeries();
    void cancelReservationsOfASeries();
    void moveInTheReservationsWindow();
    void seriesAnnouncedAsOneChange();
    void exportReadByAnotherReader();
    void exportKeepsBookingsOfAnUnreadableRule();

private:
    // Returns a fresh book form that the caller owns. Each case sets the hooks it needs, such as
    // ExecEditor, AskScope or ChooseOnCollisions, before it calls a method that would otherwise
    // open a dialog.
    std::unique_ptr<TfAppointment> openBook(const QDate &date);
    qint64 makeSeries(const QDateTime &first, const QString &rrule, const QString &name);
    void book(qint64 resource, const QDateTime &start, const QString &name);
    // Reads the series' rows through m_series; the cases compare these lists whole with QCOMPARE.
    QList<TBookingRow> rowsOf(qint64 series) { return m_series->SeriesItems(series); }
    int count(const QString &sql);

    TestServer m_server;
    // m_desk is the desk whose forms and m_series are driven; m_other writes and reads directly
    // with SQL as "another desk", through book() and count().
    std::unique_ptr<TTestDesk> m_desk, m_other;
    std::unique_ptr<TBookingSeries> m_series;
};

void tst_Series::initTestCase()
{
    // The hotel's zone is the desk's: Berlin changes its clocks on the last Sundays of March and October.
    qputenv("TZ", "Europe/Berlin");
    // Makes the C runtime re-read TZ in this running process, so the local times at() builds
    // follow Berlin from here on.
    tzset();
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_desk = LoggedInDesk(m_server, QStringLiteral("desk1"));
    m_other = LoggedInDesk(m_server, QStringLiteral("admin"));
    // These cases are about the writes; live updates would only add reloads.
    for (TTestDesk *desk : {m_desk.get(), m_other.get()})
        TovLiveUpdates::For(desk->settings().Client())->SetEnabled(false);
    // Every PlanCreate, PlanEdit and Write in the cases goes through desk1's client and id
    // generator.
    m_series = std::make_unique<TBookingSeries>(*m_desk->settings().Client(), m_desk->settings().GenId());
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    LoadTextTable();
}

void tst_Series::cleanupTestCase()
{
    // m_series is built from m_desk's client, so it is released before the desks.
    m_series.reset();
    m_desk.reset();
    m_other.reset();
}

void tst_Series::init()
{
    // Only seriesWrittenWholeOrNotAtAll checks these messages at its end; clearing them here keeps
    // another case's messages out of that check.
    m_desk->dialogs.messages.clear();
}

std::unique_ptr<TfAppointment> tst_Series::openBook(const QDate &date)
{
    // Made on desk1's session, with its date set before the group is selected.
    auto book = std::make_unique<TfAppointment>(*m_desk->session);
    book->SchedulerModel()->SetDate(date);
    book->SelectGroup(SpaGroup);
    return book;
}

qint64 tst_Series::makeSeries(const QDateTime &first, const QString &rrule, const QString &name)
{
    QString error;
    // One occurrence is a single 20-minute slot, starting at `first` on Masseur. The plan is empty
    // when the rule is refused.
    const TBookingChange change =
        m_series->PlanCreate({0, Masseur, first, first.addSecs(20 * 60), name, {}, 0, {}}, rrule, &error);
    // qFatal ends the whole run, not just the case, because the callers go on to use the returned
    // id.
    if (change.IsEmpty())
        qFatal("series not planned: %s", qPrintable(error));
    m_series->Write(change);
    // The series the plan creates is the first, and here the only, entry of seriesAfter.
    return change.seriesAfter.first().id;
}

// Another desk's booking, written at once.
void tst_Series::book(qint64 resource, const QDateTime &start, const QString &name)
{
    // The query runs on m_other's settings with no parent; the unique_ptr deletes it when the
    // function returns.
    std::unique_ptr<TovQuery> q(CreateQuery(m_other->settings(), nullptr));
    q->SetSQLText(QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (NAME, IDRESOURCE, DATESTART, DATEEND) "
                                 "VALUES (:NAME, :RES, :FROMT, :TOT)"));
    q->ParamByName(QStringLiteral("NAME")).SetAsString(name);
    q->ParamByName(QStringLiteral("RES")).SetAsInteger(resource);
    q->ParamByName(QStringLiteral("FROMT")).SetAsDateTime(start);
    // Ends one 20-minute slot later, so it overlaps any occurrence that starts inside [start,
    // start + 20 min).
    q->ParamByName(QStringLiteral("TOT")).SetAsDateTime(start.addSecs(20 * 60));
    q->ExecSQL();
}

// Returns the first field of the first row as an int. The callers use it for COUNT(*) and for
// MAX(ID), which gives the id of the row just inserted.
int tst_Series::count(const QString &sql)
{
    std::unique_ptr<TovQuery> q(CreateQuery(m_other->settings(), nullptr));
    q->SetSQLText(sql);
    q->Open();
    return int(q->Fields(0)->AsInteger());
}

void tst_Series::seriesWrittenWholeOrNotAtAll_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("written");
    // 48 = 52 weekly occurrences, minus the date booked beforehand, minus the three booked while
    // the list is shown. Rejected writes nothing at all.
    QTest::newRow("skip those") << int(QDialog::Accepted) << 48;
    QTest::newRow("cancel all") << int(QDialog::Rejected) << 0;
}

// A weekly series of 52 on Mondays: one date is taken when the desk looks; while the desk reads the
// list, another desk books three more. The database refuses the whole write, the desk is shown the
// three new dates with who holds them, and the user's choice decides: nothing is ever half written.
void tst_Series::seriesWrittenWholeOrNotAtAll()
{
    QFETCH(int, choice);
    QFETCH(int, written);
    // Each data row uses its own year: the series from 2031-01-06 ends on 2031-12-29, so it cannot
    // collide with the rows of 2032-01-05.
    const QDate monday = choice == QDialog::Accepted ? QDate(2031, 1, 6) : QDate(2032, 1, 5);
    // This booking starts at 10:10 in the second week, inside that week's 10:00–10:20 occurrence.
    // The collision is still reported at 10:00, the occurrence's start, not the holder's.
    book(Masseur, at(monday.addDays(7), 10, 10), QStringLiteral("Заранее"));
    auto bookForm = openBook(monday);
    const TSchedulerModel *m = bookForm->SchedulerModel();
    const int row = m->RowOf(at(monday, 10));
    // Selects the 10:00 cell in Masseur's column; the editor takes its start from this cell, which
    // the hook checks.
    bookForm->SchedulerModel()->SetSelection(m->ColumnOfResource(Masseur), row, row);
    // Stands in for the editor's modal run. The first call fills the editor; any later call
    // rejects, so a second opening of the editor can't add anything.
    bookForm->ExecEditor = [calls = 0, monday](TfAppointmentEventEditor &editor) mutable {
        if (calls++ > 0)
            return int(QDialog::Rejected);
        editor.SetResourceId(Masseur);
        editor.SetComment(QStringLiteral("Йога"));
        editor.gbRepeat->setChecked(true);
        editor.gbRepeat->cbFrequency->setCurrentIndex(1); // weeks
        editor.gbRepeat->seCount->setValue(52);
        // Runs the pending events before the repeat box's starts and the editor's start are read.
        QTest::qWait(0);
        // Accepts only when the rule gives 52 starts from 10:00 of the chosen Monday. Otherwise it
        // rejects, and the counts checked later fail.
        return editor.gbRepeat->Starts(nullptr).size() == 52 && editor.Start() == at(monday, 10)
                   ? int(QDialog::Accepted)
                   : int(QDialog::Rejected);
    };
    QList<QList<TBookingSeries::Collision>> shown;
    int seriesRowsMeanwhile = -1;
    // The first call sees only the date booked beforehand. It books three more dates and answers
    // true, so the desk goes on and the write is refused. The second call sees the three new
    // dates, counts the series rows at that moment, and answers by the data row's choice.
    bookForm->ChooseOnCollisions = [&](const QList<TBookingSeries::Collision> &collisions, int occurrences) {
        shown << collisions;
        if (shown.size() == 1) {
            // Week 5 is 35 days after the first Monday, week 20 is 140 days after it and week 40
            // is 280 days after it; the expected list below uses the same days.
            for (int week : {5, 20, 40})
                book(Masseur, at(monday.addDays(7 * week), 10), QStringLiteral("Гость %1").arg(week));
            return true;
        }
        // Counted while the desk waits on the second answer: any series row here would be a
        // half-written series.
        seriesRowsMeanwhile = count(QStringLiteral("SELECT COUNT(*) FROM HOTEL_RESOURCEITEMS WHERE "
                                                   "IDSERIES IS NOT NULL AND NAME = 'Йога'"));
        return occurrences == 52 && choice == QDialog::Accepted;
    };
    bookForm->CreateAppointment();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].size(), 1);
    QCOMPARE(shown[0][0].holder, QStringLiteral("Заранее"));
    QCOMPARE(shown[0][0].start, at(monday.addDays(7), 10));
    QStringList second;
    for (const TBookingSeries::Collision &c : shown[1])
        second << c.start.toString(QStringLiteral("yyyy-MM-dd HH:mm ")) + c.holder;
    QCOMPARE(second, (QStringList{monday.addDays(35).toString("yyyy-MM-dd 10:00 ") + "Гость 5",
                                  monday.addDays(140).toString("yyyy-MM-dd 10:00 ") + "Гость 20",
                                  monday.addDays(280).toString("yyyy-MM-dd 10:00 ") + "Гость 40"}));
    QCOMPARE(seriesRowsMeanwhile, 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HOTEL_RESOURCEITEMS WHERE NAME = 'Йога'")), written);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HOTEL_RESOURCESERIES WHERE NAME = 'Йога'")),
             written ? 1 : 0);
    if (written) {
        // The rule stays whole; the dates left out have no row.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HOTEL_RESOURCESERIES WHERE NAME = 'Йога' AND "
                                      "RRULE = 'FREQ=WEEKLY;INTERVAL=1;BYDAY=MO;COUNT=52'")),
                 1);
        // No written row has been moved away from its rule's date; the three skipped dates simply
        // have no row.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HOTEL_RESOURCEITEMS WHERE NAME = 'Йога' AND "
                                      "SERIESSTART <> DATESTART")),
                 0);
        // Undone as one step.
        bookForm->UndoLastMove();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HOTEL_RESOURCEITEMS WHERE NAME = 'Йога'")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HOTEL_RESOURCESERIES WHERE NAME = 'Йога'")), 0);
    }
    // The whole exchange ran through the two hooks; no message reached the desk.
    QVERIFY2(m_desk->dialogs.messages.isEmpty(), qPrintable(m_desk->dialogs.messages.join("; ")));
}

// The fifth of ten weekly occurrences goes from 10:00 to 11:00 "with the following": the series is
// cut after four, the rest is a series of six at 11:00; Ctrl+Z puts everything back.
void tst_Series::moveThisAndTheFollowing()
{
    // 2031-02-04 is a Tuesday, so this series stays clear of the Monday 10:00 series.
    const QDate first(2031, 2, 4); // a Tuesday
    const qint64 id =
        makeSeries(at(first, 10), QStringLiteral("FREQ=WEEKLY;INTERVAL=1;COUNT=10"), QStringLiteral("Сдвиг"));
    const QList<TBookingRow> before = rowsOf(id);
    QCOMPARE(before.size(), 10);
    // Four weeks on is the fifth occurrence, index 4 of before.
    const QDate fifth = first.addDays(28);
    auto bookForm = openBook(fifth);
    // Answers 1, "this and the following", unless the form offers only this one. It then answers
    // -1, and the move fails, as checked for the move to another day.
    bookForm->AskScope = [](const QString &, bool onlyThisOne) { return onlyThisOne ? -1 : 1; };
    QVERIFY(bookForm->MoveAppointment(before[4].id, at(fifth, 11), at(fifth, 11, 20)));
    const QList<TBookingRow> kept = rowsOf(id);
    QCOMPARE(kept.size(), 4);
    // The cut rule keeps the original start and now counts only the four rows before the moved
    // one.
    QCOMPARE(m_series->Series(id).rrule, QStringLiteral("FREQ=WEEKLY;INTERVAL=1;COUNT=4"));
    const qint64 rest = m_series->Item(before[4].id).series;
    QVERIFY(rest != id && rest != 0);
    const TSeriesRow restRow = m_series->Series(rest);
    QCOMPARE(restRow.rrule, QStringLiteral("FREQ=WEEKLY;INTERVAL=1;COUNT=6"));
    QCOMPARE(restRow.start, at(fifth, 11));
    const QList<TBookingRow> moved = rowsOf(rest);
    QCOMPARE(moved.size(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(moved[i].start, at(fifth.addDays(7 * i), 11));
        QCOMPARE(moved[i].seriesStart, moved[i].start); // an occurrence as its rule gives it
        // The moved rows keep their ids; they now belong to the new series and sit one hour later.
        QCOMPARE(moved[i].id, before[4 + i].id);
    }
    // The new rule, read from its own start, gives exactly the six rows.
    QCOMPARE(TSeriesRule::Expand(restRow.rrule, restRow.start).size(), 6);
    // A move to another day is for this one only.
    bool onlyThisOneAsked = false;
    bookForm->AskScope = [&](const QString &, bool onlyThisOne) {
        onlyThisOneAsked = onlyThisOne;
        return -1;
    };
    QVERIFY(!bookForm->MoveAppointment(moved[0].id, at(fifth.addDays(1), 11), at(fifth.addDays(1), 11, 20)));
    QVERIFY(onlyThisOneAsked);
    // The refused move changed nothing, so the last move undone is the split. Undoing it restores
    // the ten rows, the count of ten and the old rule.
    bookForm->UndoLastMove();
    QCOMPARE(rowsOf(id), before);
    // A series that no longer exists reads back with id 0.
    QCOMPARE(m_series->Series(rest).id, qint64(0));
    QCOMPARE(m_series->Series(id).rrule, QStringLiteral("FREQ=WEEKLY;INTERVAL=1;COUNT=10"));
}

// A new name for the whole series from its third occurrence: every row and the series take it;
// a row changed at another desk meanwhile fails the whole change and nothing is written.
void tst_Series::editTheWholeSeries()
{
    const QDate first(2031, 3, 3);
    const qint64 id = makeSeries(at(first, 12), QStringLiteral("FREQ=DAILY;INTERVAL=2;COUNT=5"),
                                 QStringLiteral("Старое имя"));
    const QList<TBookingRow> rows = rowsOf(id);
    TBookingRow wanted = rows[2];
    wanted.name = QStringLiteral("Новое имя");
    QString error;
    // Planned from the third occurrence, but Scope::Whole renames all five rows and the series.
    TBookingChange change = m_series->PlanEdit(rows[2], wanted, TBookingSeries::Scope::Whole, &error);
    QVERIFY(error.isEmpty());
    m_series->Write(change);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HOTEL_RESOURCEITEMS WHERE NAME = 'Новое имя'")), 5);
    QCOMPARE(m_series->Series(id).name, QStringLiteral("Новое имя"));
    // The plan starts from the row as it now stands after the rename; item keeps that state as the
    // "before" of the change.
    wanted = m_series->Item(rows[0].id);
    const TBookingRow item = wanted;
    wanted.name = QStringLiteral("Третье имя");
    change = m_series->PlanEdit(item, wanted, TBookingSeries::Scope::Whole, &error);
    // m_other changes the fifth row after the plan was made and before it is written.
    std::unique_ptr<TovQuery> q(CreateQuery(m_other->settings(), nullptr));
    q->SetSQLText(QStringLiteral("UPDATE HOTEL_RESOURCEITEMS SET PHONE = '1' WHERE ID = :ID"));
    q->ParamByName(QStringLiteral("ID")).SetAsInteger(rows[4].id);
    q->ExecSQL();
    // Write throws, and no row takes the third name.
    QVERIFY_THROWS_EXCEPTION(std::exception, m_series->Write(change));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HOTEL_RESOURCEITEMS WHERE NAME = 'Третье имя'")), 0);
    // The database is not in the state the change would have left, so the change's reverse does
    // not match what is written.
    QVERIFY(!m_series->StillAsWritten(change.Reversed()));
}

void tst_Series::deleteScopes_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("rule");
    // scope 0 deletes only the fifth of ten (9 left); scope 1 cuts the rule after four; scope 2
    // removes the series, whose rule then reads back empty.
    QTest::newRow("this one") << 0 << 9 << "FREQ=DAILY;INTERVAL=1;COUNT=10";
    QTest::newRow("this and the following") << 1 << 4 << "FREQ=DAILY;INTERVAL=1;COUNT=4";
    QTest::newRow("the whole series") << 2 << 0 << "";
}

void tst_Series::deleteScopes()
{
    QFETCH(int, scope);
    QFETCH(int, left);
    QFETCH(QString, rule);
    // Each data row uses its own month (May, June and July 2031), so the ten daily rows of one row
    // do not meet another's.
    const QDate first = QDate(2031, 5, 1).addMonths(scope);
    const qint64 id = makeSeries(at(first, 15), QStringLiteral("FREQ=DAILY;INTERVAL=1;COUNT=10"),
                                 QStringLiteral("Удаление"));
    const QList<TBookingRow> before = rowsOf(id);
    auto bookForm = openBook(first.addDays(4));
    bookForm->AskScope = [scope](const QString &, bool) { return scope; };
    // Deletes the fifth occurrence, first + 4, the day the book shows.
    bookForm->DeleteAppointment(before[4].id);
    QCOMPARE(rowsOf(id).size(), left);
    QCOMPARE(m_series->Series(id).rrule, rule);
    // Whatever the scope, one undo restores all ten rows and the full rule.
    bookForm->UndoLastMove();
    QCOMPARE(rowsOf(id), before);
    QCOMPARE(m_series->Series(id).rrule, QStringLiteral("FREQ=DAILY;INTERVAL=1;COUNT=10"));
}

// Weekly at 14:00 across the change to summer time and back: every row at 14:00 of the hotel's
// clock, so an hour earlier in UTC in summer.
void tst_Series::daylightSavingKeepsTheWallClock()
{
    // Both dates are Mondays. In 2031 Berlin moves to summer time on 30 March and back on 26
    // October, so each series of four weekly occurrences crosses one change after its second week.
    for (const QDate &first : {QDate(2031, 3, 17), QDate(2031, 10, 13)}) {
        const qint64 id = makeSeries(at(first, 14), QStringLiteral("FREQ=WEEKLY;INTERVAL=1;COUNT=4"),
                                     QStringLiteral("Лето"));
        const QList<TBookingRow> rows = rowsOf(id);
        QCOMPARE(rows.size(), 4);
        QList<int> utcHours;
        for (const TBookingRow &r : rows) {
            QCOMPARE(r.start.time(), QTime(14, 0));
            utcHours << r.start.toUTC().time().hour();
        }
        // Worked example: 03-17 and 03-24 are UTC+1, so 13:00 UTC; 03-31 and 04-07 are UTC+2, so
        // 12:00 UTC. October runs the other way.
        QCOMPARE(utcHours, first.month() == 3 ? (QList<int>{13, 13, 12, 12}) : (QList<int>{12, 12, 13, 13}));
    }
}

void tst_Series::ruleLimits_data()
{
    QTest::addColumn<QString>("rrule");
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<QStringList>("dates"); // the first ones, or empty when refused
    QTest::addColumn<int>("size");
    const QDateTime jan31 = at(QDate(2031, 1, 31), 9);
    // From 31 January the months with a 31st are January, March, May and July; February, April and
    // June are skipped.
    QTest::newRow("monthly on the 31st skips short months")
        << "FREQ=MONTHLY;BYMONTHDAY=31;COUNT=4" << jan31 << QStringList{"01-31", "03-31", "05-31", "07-31"}
        << 4;
    // 2031-01-06 is a Monday. Every second week gives the weeks of 01-06, 01-20 and 02-03, with
    // each week's Monday and Thursday, until five dates are reached.
    QTest::newRow("every second week, Monday and Thursday")
        << "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;COUNT=5" << at(QDate(2031, 1, 6), 9)
        << QStringList{"01-06", "01-09", "01-20", "01-23", "02-03"} << 5;
    // Every third day from 01-01: 01-04, 01-07, then 01-10. The 01-10 09:00 start is before
    // UNTIL's 23:59:59, so it is included.
    QTest::newRow("until a date, inclusive")
        << "FREQ=DAILY;INTERVAL=3;UNTIL=20310110T235959" << at(QDate(2031, 1, 1), 9)
        << QStringList{"01-01", "01-04", "01-07", "01-10"} << 4;
    // 2032 is a leap year: 366 daily starts from 2032-01-01 end on 2032-12-31.
    QTest::newRow("366 times a day is allowed")
        << "FREQ=DAILY;INTERVAL=1;COUNT=366" << at(QDate(2032, 1, 1), 9) << QStringList{"01-01"} << 366;
    QTest::newRow("367 times is refused")
        << "FREQ=DAILY;INTERVAL=1;COUNT=367" << at(QDate(2032, 1, 1), 9) << QStringList{} << 0;
    // Only 13 occurrences, far below the count limit, but the last one, 2032-01-01, is a year
    // after the first; the span alone refuses it.
    QTest::newRow("more than a year is refused")
        << "FREQ=MONTHLY;BYMONTHDAY=1;COUNT=13" << at(QDate(2031, 1, 1), 9) << QStringList{} << 0;
    QTest::newRow("no end is refused") << "FREQ=DAILY" << at(QDate(2031, 1, 1), 9) << QStringList{} << 0;
    // 2031-01-07 is a Tuesday, so a Monday rule never gives the first date.
    QTest::newRow("a first date the rule does not give")
        << "FREQ=WEEKLY;BYDAY=MO;COUNT=3" << at(QDate(2031, 1, 7), 9) << QStringList{} << 0;
    QTest::newRow("unreadable") << "FREQ=SOMETIMES" << jan31 << QStringList{} << 0;
}

void tst_Series::ruleLimits()
{
    QFETCH(QString, rrule);
    QFETCH(QDateTime, first);
    QFETCH(QStringList, dates);
    QFETCH(int, size);
    QString error;
    const QList<QDateTime> starts = TSeriesRule::Expand(rrule, first, &error);
    QCOMPARE(starts.size(), size);
    // The error is set exactly when the rule is refused and no starts come back.
    QCOMPARE(error.isEmpty(), size > 0);
    for (int i = 0; i < dates.size(); ++i)
        QCOMPARE(starts[i].toString(QStringLiteral("MM-dd")), dates[i]);
    // What the editor writes it reads back.
    if (size > 0)
        QCOMPARE(TSeriesRule::FromRRule(rrule)->ToRRule(), rrule);
}

// The book's own question: its first button deletes.
void tst_Series::deleteOfAnAppointmentAsked()
{
    const QDate day(2031, 6, 2);
    // A single booking on resource 2 at 09:00, not part of any series.
    book(2, at(day, 9), QStringLiteral("Один"));
    // MAX(ID) is taken as the id of the row just inserted by book().
    const int id = count(QStringLiteral("SELECT MAX(ID) FROM HOTEL_RESOURCEITEMS"));
    auto bookForm = openBook(day);
    // DeleteAppointment blocks in a modal question. The timer fires inside that dialog's event
    // loop, waits until the modal widget is visible, stops itself and presses B_1.
    auto *poll = new QTimer(this);
    poll->setInterval(5);
    connect(poll, &QTimer::timeout, this, [poll] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        if (auto *button = dialog->findChild<QAbstractButton *>(QStringLiteral("B_1")))
            button->click();
    });
    poll->start();
    bookForm->DeleteAppointment(id);
    // DeleteAppointment has returned, so the dialog is gone and the timer is no longer needed.
    delete poll;
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HOTEL_RESOURCEITEMS WHERE ID = %1").arg(id)), 0);
}

// The reservations window books the day's selection on every date of the rule: a day taken by
// another reservation is shown and left out.
void tst_Series::reservationSeries()
{
    const QDate day(2031, 7, 1);
    // On day + 2, 13:00–13:20 on resource 3 lies inside that day's 12:00–15:00 reservation.
    book(3, at(day.addDays(2), 13), QStringLiteral("Занято"));
    TReservesData data(*m_desk->session);
    data.LoadResources();
    data.LoadReservations(day);
    // The form is a local object, so Qt's delete-on-close must be off.
    TfDoReserve form(&data, 3, {at(day, 12), at(day, 15)});
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.CustomerBox()->setText(QStringLiteral("Конференция"));
    form.RepeatBox()->setChecked(true);
    form.RepeatBox()->cbFrequency->setCurrentIndex(0); // days
    // Daily, five times: 07-01 through 07-05.
    form.RepeatBox()->seCount->setValue(5);
    QStringList taken;
    // Records each collision with the occurrence count it was shown with. Answering true leaves
    // the taken day out, so four of the five are written.
    form.ChooseOnCollisions = [&](const QList<TBookingSeries::Collision> &collisions, int occurrences) {
        for (const TBookingSeries::Collision &c : collisions)
            taken << c.start.toString(QStringLiteral("dd HH:mm ")) + c.holder + QString::number(occurrences);
        return true;
    };
    QVERIFY(form.Rent());
    // Reported at 12:00, the reservation's start, although the holder starts at 13:00.
    QCOMPARE(taken, QStringList{QStringLiteral("03 12:00 Занято5")});
    // 12:00 to 15:00 is three hours, which is 0.125 of a day in the date difference.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HOTEL_RESOURCEITEMS WHERE NAME = 'Конференция' AND "
                                  "IDRESOURCE = 3 AND DATEEND - DATESTART = 0.125 AND IDSERIES IS NOT NULL")),
             4);
}

// The cancel form asks about a series once: "with the following" from the third of six daily
// reservations leaves two and cuts the rule there.
void tst_Series::cancelReservationsOfASeries()
{
    const QDate first(2031, 8, 4);
    QString error;
    TBookingChange made =
        m_series->PlanCreate({0, 3, at(first, 8), at(first, 9), QStringLiteral("Отмена серии"), {}, 0, {}},
                             QStringLiteral("FREQ=DAILY;INTERVAL=1;COUNT=6"), &error);
    m_series->Write(made);
    const qint64 id = made.seriesAfter.first().id;
    const QList<TBookingRow> rows = rowsOf(id);
    TReservesData data(*m_desk->session);
    data.LoadResources();
    data.LoadReservations(first);
    TfCancelReserve form(&data, data.Resources());
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    int asked = 0;
    // Counts the questions and answers 1, "with the following", each time.
    form.AskScope = [&asked](const QString &) {
        ++asked;
        return 1;
    };
    // Tells whether the reservation list shows the row whose id is stored under Qt::UserRole.
    const auto lists = [&form](qint64 row) {
        for (int j = 0; j < form.ReservationList()->count(); ++j)
            if (form.ReservationList()->item(j)->data(Qt::UserRole).toLongLong() == row)
                return true;
        return false;
    };
    // Steps through the resources until the list shows the third reservation, then stops there.
    for (int i = 0; i < form.ResourceList()->count() && !lists(rows[2].id); ++i)
        form.ResourceList()->setCurrentRow(i);
    QVERIFY(lists(rows[2].id));
    form.ReservationList()->clearSelection();
    for (int j = 0; j < form.ReservationList()->count(); ++j) {
        const qint64 row = form.ReservationList()->item(j)->data(Qt::UserRole).toLongLong();
        // Selects the third and fifth reservations. The fifth is among the third's following ones,
        // so one question covers both, and two rows and a count of two are left.
        form.ReservationList()->item(j)->setSelected(row == rows[2].id || row == rows[4].id);
    }
    QVERIFY(form.CancelChosen());
    QCOMPARE(asked, 1);
    QCOMPARE(rowsOf(id), rows.mid(0, 2));
    QCOMPARE(m_series->Series(id).rrule, QStringLiteral("FREQ=DAILY;INTERVAL=1;COUNT=2"));
}

// Dragged an hour later in the reservations window "for the whole series": every reservation of
// it moves, and the series' first start with them.
void tst_Series::moveInTheReservationsWindow()
{
    // 2031-10-06 is a Monday; the three weekly occurrences end on 10-20, before the October
    // change.
    const QDate first(2031, 10, 6);
    QString error;
    TBookingChange made =
        m_series->PlanCreate({0, 3, at(first, 8), at(first, 9), QStringLiteral("Перенос"), {}, 0, {}},
                             QStringLiteral("FREQ=WEEKLY;INTERVAL=1;COUNT=3"), &error);
    m_series->Write(made);
    const qint64 id = made.seriesAfter.first().id;
    const QList<TBookingRow> rows = rowsOf(id);
    TfReserves window(*m_desk->session);
    window.SetAtDate(first);
    // Answers 2, "the whole series", unless the form offers only this one; then it answers 0, this
    // one.
    window.AskScope = [](const QString &, bool onlyThisOne) { return onlyThisOne ? 0 : 2; };
    // No collision is expected for the new hour; the hook answers false if it is called.
    window.ChooseOnCollisions = [](const QList<TBookingSeries::Collision> &, int) { return false; };
    // Drags the second reservation, yet all three move, the first included, so the series' start
    // moves to 09:00.
    QVERIFY(window.MoveReservation(rows[1].id, at(rows[1].start.date(), 9), at(rows[1].start.date(), 10)));
    QStringList starts;
    for (const TBookingRow &r : rowsOf(id))
        starts << r.start.toString(QStringLiteral("MM-dd HH:mm"));
    QCOMPARE(starts, (QStringList{"10-06 09:00", "10-13 09:00", "10-20 09:00"}));
    QCOMPARE(m_series->Series(id).start, at(first, 9));
    // One undo puts every reservation and the series' start back at 08:00.
    window.UndoSeries(); // Ctrl+Z
    QCOMPARE(rowsOf(id), rows);
    QCOMPARE(m_series->Series(id).start, at(first, 8));
}

// Another desk watching the table and three days of a series of twenty hears of it once, with
// every name it watches in that one notification.
void tst_Series::seriesAnnouncedAsOneChange()
{
    const QDate first(2031, 9, 1);
    // A third session, whose notifications the spy records.
    auto watcher = m_server.client(QStringLiteral("desk2"), QStringLiteral("desk2"));
    const QStringList names{ovnet::live::tableEvent(QStringLiteral("HOTEL_RESOURCEITEMS")),
                            ovnet::live::bookingEvent(Masseur, first),
                            ovnet::live::bookingEvent(Masseur, first.addDays(7)),
                            ovnet::live::bookingEvent(Masseur, first.addDays(19))};
    watcher->subscribe(names);
    QSignalSpy heard(watcher.get(), &ovnet::WireClient::notified);
    makeSeries(at(first, 16), QStringLiteral("FREQ=DAILY;INTERVAL=1;COUNT=20"), QStringLiteral("Вслух"));
    // Waits up to five seconds for the first notification, then half a second more, so a second
    // one would be caught before the count is checked.
    QVERIFY(heard.wait(5000));
    QTest::qWait(500);
    QCOMPARE(heard.size(), 1);
    // The notification's first argument is the list of names; both lists are sorted because their
    // order isn't fixed.
    QStringList got = heard.first().first().toStringList();
    got.sort();
    QStringList want = names;
    want.sort();
    QCOMPARE(got, want);
}

// A month of a resource exported from the book's dialog and read by Python's icalendar: the
// occurrences it finds are the rows of the database, in UTC through the hotel's zone (a series
// across the change to summer time, one date skipped, one occurrence moved on its own), and names
// only when asked for.
void tst_Series::exportReadByAnotherReader()
{
    const QString zone = QStringLiteral("Europe/Berlin");
    std::unique_ptr<TovQuery> q(CreateQuery(m_other->settings(), nullptr));
    // The hotel's zone is set for this case and set to Europe/Moscow at its end.
    q->SetSQLText(QStringLiteral("UPDATE HOTEL_SETTINGS SET TIMEZONE = 'Europe/Berlin'"));
    q->ExecSQL();
    // 2033-03-14 is a Monday; Berlin changes to summer time on 27 March 2033, after the second
    // week.
    const QDate first(2033, 3, 14);
    QString error;
    TBookingChange made = m_series->PlanCreate(
        {0, 2, at(first, 9), at(first, 9, 20), QStringLiteral("Курс"), QStringLiteral("+7 1"), 0, {}},
        QStringLiteral("FREQ=WEEKLY;INTERVAL=1;COUNT=6"), &error);
    m_series->Write(made);
    const QList<TBookingRow> rows = rowsOf(made.seriesAfter.first().id);
    // Deletes the second occurrence only, so the series keeps five rows.
    m_series->Write(m_series->PlanDelete(rows[1], TBookingSeries::Scope::This));
    TBookingRow moved = rows[3];
    moved.start = at(moved.start.date(), 11);
    moved.finish = moved.start.addSecs(20 * 60);
    // Moves the fourth occurrence two hours later, this one only.
    m_series->Write(m_series->PlanEdit(rows[3], moved, TBookingSeries::Scope::This, &error));
    book(2, at(first.addDays(1), 10), QStringLiteral("Разовая"));
    // The single booking's id, taken as the highest id just after it was inserted.
    const int single = count(QStringLiteral("SELECT MAX(ID) FROM HOTEL_RESOURCEITEMS"));
    QStringList expected;
    for (const TBookingRow &r : rowsOf(made.seriesAfter.first().id))
        expected << IcsUtc(r.start, zone) + " " + IcsUtc(r.finish, zone) +
                        QStringLiteral(" orvanta-series-%1").arg(r.series);
    expected << IcsUtc(at(first.addDays(1), 10), zone) + " " + IcsUtc(at(first.addDays(1), 10, 20), zone) +
                    QStringLiteral(" orvanta-booking-%1").arg(single);
    expected.sort();
    // Five series rows (six, less the one deleted) and the single booking.
    QCOMPARE(expected.size(), 6);

    QTemporaryDir dir;
    auto bookForm = openBook(first);
    for (bool names : {true, false}) {
        TfCalendarExport dialog(*m_desk->settings().Client(), m_desk->dialogs, 0, QStringLiteral("Группа"),
                                bookForm->SchedulerModel()->Resources(), 2, QDate(2033, 3, 1));
        dialog.cbNames->setChecked(names);
        const QString path = dir.filePath(names ? QStringLiteral("named") : QStringLiteral("plain"));
        // Answers with a path without extension; the file is read at path + ".ics".
        dialog.AskPath = [&](const QString &) { return path; };
        QVERIFY(dialog.Export());
        QFile file(path + ".ics");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject read = IcsReadBack(file.readAll());
        QStringList got;
        bool anyName = false;
        for (const QString &line : IcsOccurrenceLines(read)) {
            // The part before " | " is the times and UID. The names check looks at the whole line,
            // so without names neither the name nor the "+7 1" value may appear anywhere in it.
            got << line.section(QStringLiteral(" | "), 0, 0);
            anyName =
                anyName || line.contains(QStringLiteral("Курс")) || line.contains(QStringLiteral("+7 1"));
        }
        got.sort();
        QCOMPARE(got, expected);
        QCOMPARE(anyName, names);
    }
    // The group's and every resource's calendars hold the series too; another group's does not.
    TCalendarExport exporter(*m_desk->settings().Client());
    // Groups -1 and 1 hold the series and group 2 does not.
    for (const auto &[group, holds] :
         {std::pair{qint64(-1), true}, std::pair{qint64(1), true}, std::pair{qint64(2), false}}) {
        int bookings = 0;
        const QByteArray doc = exporter.Document({0, group, QStringLiteral("Все")}, QDate(2033, 3, 1),
                                                 QDate(2033, 3, 31), false, &bookings, &error);
        QVERIFY2(!doc.isEmpty(), qPrintable(error));
        QCOMPARE(doc.contains(QStringLiteral("orvanta-series-%1").arg(made.seriesAfter.first().id).toUtf8()),
                 holds);
    }
    // Sets the zone back to Europe/Moscow for what comes after.
    q->SetSQLText(QStringLiteral("UPDATE HOTEL_SETTINGS SET TIMEZONE = 'Europe/Moscow'"));
    q->ExecSQL();
}

// Another program wrote a series with a rule nobody can read: the month's calendar is still made,
// that series' booking in it as a booking of its own.
void tst_Series::exportKeepsBookingsOfAnUnreadableRule()
{
    std::unique_ptr<TovQuery> q(CreateQuery(m_other->settings(), nullptr));
    // Fixed ids 9901 and 99901, written straight to the tables, with a rule that no parser reads.
    q->SetSQLText(
        QStringLiteral("INSERT INTO HOTEL_RESOURCESERIES (ID, IDRESOURCE, DATESTART, DATEEND, RRULE) "
                       "VALUES (9901, 2, '2034-02-07 10:00', '2034-02-07 10:20', 'каждый вторник')"));
    q->ExecSQL();
    q->SetSQLText(QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND, "
                                 "IDSERIES, SERIESSTART) VALUES (99901, 'Вторник', 2, '2034-02-07 10:00', "
                                 "'2034-02-07 10:20', 9901, '2034-02-07 10:00')"));
    q->ExecSQL();
    QString error;
    int bookings = 0;
    const QByteArray doc = TCalendarExport(*m_desk->settings().Client())
                               .Document({2, 0, QStringLiteral("Петров")}, QDate(2034, 2, 1),
                                         QDate(2034, 2, 28), true, &bookings, &error);
    QVERIFY2(!doc.isEmpty(), qPrintable(error));
    // The row of the unreadable series is exported as a booking of its own, and no series UID
    // appears.
    QVERIFY(doc.contains("UID:orvanta-booking-99901"));
    QVERIFY(!doc.contains("orvanta-series-9901"));
}

QTEST_MAIN(tst_Series)
#include "tst_series.moc"
