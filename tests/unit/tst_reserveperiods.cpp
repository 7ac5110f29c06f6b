// Time arithmetic and lists of the reservations: gaps around overlapping rows, the split of a
// selection, free stretches over days, the reservation list's order and the cancel list's entries.

#include "scheduling/TReservationList.h"
#include "scheduling/TReservePeriods.h"

#include <QtTest>

#include <algorithm>

using TReservePeriods::Span;

namespace
{
// The one day every helper and expected text refers to; findFree prints its day of month as 2 and
// the next day as 3.
const QDate Day(2030, 1, 2);

// "H:mm-H:mm" on Day; an end before the start runs into the next day, a leading "-" starts the day
// before.
Span span(const QString &text)
{
    // SkipEmptyParts drops the empty piece in front of a leading "-", so parts[0] is always the
    // start and parts[1] the end. For example, "-22:00-2:00" gives {"22:00", "2:00"}. The text
    // must hold two times.
    const QStringList parts = text.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    const bool dayBefore = text.startsWith(QLatin1Char('-'));
    // Only the start moves to the day before. The end of "-22:00-2:00" stays 2:00 on Day, so the
    // span runs 22:00 on 1 January to 2:00 on 2 January.
    QDateTime from(dayBefore ? Day.addDays(-1) : Day, QTime::fromString(parts[0], "H:mm"));
    QDateTime to(Day, QTime::fromString(parts[1], "H:mm"));
    // An end not after the start is pushed a day on. "22:00-2:00" becomes 22:00 on Day to 2:00 the
    // next day, and equal times give a whole 24 hours. The day-before form never takes this step.
    if (!dayBefore && to <= from)
        to = to.addDays(1);
    return {from, to};
}

// Keeps the given order, so the rows reach the functions under test unsorted, as the data rows
// write them.
QList<Span> spans(const QStringList &texts)
{
    QList<Span> out;
    for (const QString &t : texts)
        out << span(t);
    return out;
}

// Turns results back into PeriodText strings so failures show readable times. The expected strings
// show that this text carries seconds, as in "10:00:00".
QStringList texts(const QList<Span> &list)
{
    QStringList out;
    for (const Span &s : list)
        out << TReservePeriods::PeriodText(s);
    return out;
}
} // namespace

class tst_ReservePeriods : public QObject
{
    Q_OBJECT

private slots:
    void freePeriods_data();
    void freePeriods();
    void split_data();
    void split();
    void findFree();
    void listOrderIsTotal();
    void dateTimeText();
    void resourceEntries_data();
    void resourceEntries();
};

void tst_ReservePeriods::freePeriods_data()
{
    // Taken rows may come in any order, and the free stretches are expected sorted. The end of the
    // day is written as 23:59:00, not 24:00.
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QStringList>("free");
    QTest::newRow("two rows") << QStringList{"14:00-15:00", "10:00-11:00"}
                              << QStringList{"0:00:00-10:00:00", "11:00:00-14:00:00", "15:00:00-23:59:00"};
    QTest::newRow("none") << QStringList{} << QStringList{"0:00:00-23:59:00"};
    // 10:30-11:00 lies inside 10:00-12:00, so ending the gaps at the inner row's 11:00 would
    // wrongly free 11:00-12:00.
    QTest::newRow("a row inside another gives no false gap")
        << QStringList{"10:00-12:00", "10:30-11:00"} << QStringList{"0:00:00-10:00:00", "12:00:00-23:59:00"};
    QTest::newRow("touching rows") << QStringList{"10:00-11:00", "11:00-12:00"}
                                   << QStringList{"0:00:00-10:00:00", "12:00:00-23:59:00"};
    // The part of the row before Day is cut off, so the only cover on Day is 0:00-2:00.
    QTest::newRow("running since the day before")
        << QStringList{"-22:00-2:00"} << QStringList{"2:00:00-23:59:00"};
    QTest::newRow("running into the next day")
        << QStringList{"22:00-2:00"} << QStringList{"0:00:00-22:00:00"};
}

void tst_ReservePeriods::freePeriods()
{
    QFETCH(QStringList, taken);
    QFETCH(QStringList, free);
    QCOMPARE(texts(TReservePeriods::FreePeriods(spans(taken), Day)), free);
}

void tst_ReservePeriods::split_data()
{
    // The pieces are the parts of the selection that no taken row covers, in time order. An empty
    // list means the selection lies wholly under taken rows.
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("around two") << QStringList{"10:00-11:00", "14:00-15:00"} << "9:00-16:00"
                                << QStringList{"9:00:00-10:00:00", "11:00:00-14:00:00", "15:00:00-16:00:00"};
    QTest::newRow("inside one") << QStringList{"10:00-11:00"} << "10:15-10:45" << QStringList{};
    QTest::newRow("inside overlapping rows")
        << QStringList{"10:00-12:00", "10:30-11:00"} << "11:00-11:45" << QStringList{};
    // The selection crosses midnight, but only the part on its own day comes back, ending at
    // 23:59.
    QTest::newRow("up to the day's end") << QStringList{} << "23:00-1:00" << QStringList{"23:00:00-23:59:00"};
}

void tst_ReservePeriods::split()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, selection);
    QFETCH(QStringList, pieces);
    QCOMPARE(texts(TReservePeriods::Split(spans(taken), span(selection))), pieces);
}

void tst_ReservePeriods::findFree()
{
    // Resource 7 leaves only 0:00-1:00 and 23:00-23:59 on day 2. Resource 6 is covered until 6:00
    // by the row from the day before and again 8:00-9:00. Day 3 is free for both.
    const QList<TReservePeriods::Taken> taken{{7, span("1:00-23:00").start, span("1:00-23:00").finish},
                                              {6, span("8:00-9:00").start, span("8:00-9:00").finish},
                                              {6, span("-20:00-6:00").start, span("-20:00-6:00").finish}};
    // The 120 reads as a minimum length in minutes. Resource 6's 6:00-8:00, exactly 120 minutes,
    // is kept, while resource 7's one-hour stretches on day 2 are not. Results come by resource,
    // then by day.
    const auto found = TReservePeriods::FindFree(taken, {6, 7}, Day, Day.addDays(1), 120);
    QStringList got;
    for (const auto &f : found)
        got << QStringLiteral("%1 %2 %3")
                   .arg(f.resourceId)
                   .arg(f.span.start.date().day())
                   .arg(TReservePeriods::PeriodText(f.span));
    QCOMPARE(got, (QStringList{"6 2 6:00:00-8:00:00", "6 2 9:00:00-23:59:00", "6 3 0:00:00-23:59:00",
                               "7 3 0:00:00-23:59:00"}));
    // what has passed is not offered: from 9:30:20 on the second day, the next whole minute
    got.clear();
    const QDateTime now(Day.addDays(1), QTime(9, 30, 20));
    // Every day-2 stretch ends before now, so none of them is offered.
    for (const auto &f : TReservePeriods::FindFree(taken, {6}, Day, Day.addDays(1), 120, now))
        got << QStringLiteral("%1 %2")
                   .arg(f.span.start.date().day())
                   .arg(TReservePeriods::PeriodText(f.span));
    QCOMPARE(got, QStringList{"3 9:31:00-23:59:00"});
}

// Whatever order the rows come in, they end in one order: a row without a resource has its place too.
void tst_ReservePeriods::listOrderIsTotal()
{
    const QDateTime t(Day, QTime(10, 0));
    // Rows 4 and 5 differ only in id, so their places, 4 before 5, show that the id settles a tie.
    // Both have resource 0 and still get a fixed place.
    QList<TReservationList::Row> rows{{4, 0, "Анна", "", t, t},
                                      {3, 6, "анна", "Зал", t, t},
                                      {2, 6, "Анна", "зал", t.addSecs(60), t},
                                      {1, 7, "Борис", "", t, t},
                                      {5, 0, "Анна", "", t, t}};
    const QList<qint64> expected{4, 5, 3, 2, 1};
    // next_permutation only visits every order when it starts from the smallest one. After sorting
    // by id, the loop checks all 5! = 120 orders of the five rows.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    do {
        QList<TReservationList::Row> sorted = rows;
        // Every permutation must give the same result, which only holds if Before orders any two
        // distinct rows the same way whatever the input order.
        std::sort(sorted.begin(), sorted.end(), TReservationList::Before);
        QList<qint64> ids;
        for (const auto &r : sorted)
            ids << r.id;
        QCOMPARE(ids, expected);
    } while (std::next_permutation(rows.begin(), rows.end(),
                                   [](const auto &a, const auto &b) { return a.id < b.id; }));
}

void tst_ReservePeriods::dateTimeText()
{
    // The date is written dd.MM.yyyy and the hour without a leading zero. A time of exactly
    // midnight is left out entirely, as the next check shows.
    QCOMPARE(TReservationList::DateTimeText(QDateTime(Day, QTime(9, 5, 7))),
             QStringLiteral("02.01.2030 9:05:07"));
    QCOMPARE(TReservationList::DateTimeText(QDateTime(Day, QTime(0, 0))), QStringLiteral("02.01.2030"));
}

void tst_ReservePeriods::resourceEntries_data()
{
    QTest::addColumn<QStringList>("names");   // of resources 1, 2, 3, ...
    QTest::addColumn<QStringList>("entries"); // "name:ids"
    // Neighbouring resources with the same name merge into one entry that lists both ids.
    QTest::newRow("neighbours of one name")
        << QStringList{"Зал", "Зал", "Холл"} << QStringList{"Зал:1,2", "Холл:3"};
    // Merging only joins runs next to each other. The two "Зал" resources split by "Холл" stay
    // separate entries.
    QTest::newRow("apart stay apart")
        << QStringList{"Зал", "Холл", "Зал"} << QStringList{"Зал:1", "Холл:2", "Зал:3"};
}

void tst_ReservePeriods::resourceEntries()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, entries);
    QList<TSchedulerResource> resources;
    // Ids start at 1, so names[i] becomes resource i + 1, as the column comment says.
    for (qsizetype i = 0; i < names.size(); ++i)
        resources.append({i + 1, names[i]});
    QStringList got;
    for (const auto &e : TReservationList::ResourceEntries(resources)) {
        QStringList ids;
        for (qint64 id : e.resourceIds)
            ids << QString::number(id);
        got << e.name + QLatin1Char(':') + ids.join(QLatin1Char(','));
    }
    QCOMPARE(got, entries);
}

QTEST_MAIN(tst_ReservePeriods)
#include "tst_reserveperiods.moc"
