// Calendar documents of bookings read back by a reader of nothing of ours (Python's icalendar and
// dateutil): every booking is one occurrence at the right instant, skipped dates and moved
// occurrences included, across a change of daylight saving time; names only when asked for.

#include "calendar/IcsCalendar.h"
#include "IcsReadBack.h"

#include <QtTest>

namespace
{
// Zone names are passed both as the zone in IcsOptions and to IcsUtc when the expected lines are
// built, so a document and its expectation always read wall-clock times in the same zone.
const QString kBerlin = QStringLiteral("Europe/Berlin");
const QString kMoscow = QStringLiteral("Europe/Moscow");

// Strings without an offset become local wall-clock QDateTimes, which the writer and IcsUtc place
// in the chosen zone; a trailing "Z" makes a UTC time, as the DTSTAMP in the options needs; an
// unparsable string gives an invalid QDateTime.
QDateTime at(const char *wallClock)
{
    return QDateTime::fromString(QLatin1String(wallClock), Qt::ISODate);
}

// The same lines as the bookings themselves give them.
QStringList expected(const QList<IcsBooking> &bookings, const QString &zone, bool withNames)
{
    // The first member of each pair is only a sort key, the UTC start followed by the uid; the
    // second is the line that is compared.
    QList<std::pair<QString, QString>> rows; // UTC start, line
    for (const IcsBooking &b : bookings) {
        // A seriesId of 0 marks a booking of its own; the occurrences of a series share one uid,
        // because a series is one event with a rule rather than one event per row.
        const QString uid = b.seriesId ? QStringLiteral("orvanta-series-%1").arg(b.seriesId)
                                       : QStringLiteral("orvanta-booking-%1").arg(b.id);
        // The guest's name is joined to the resource as "resource: name" only when names are asked
        // for and the name is not empty; otherwise the summary is the resource alone.
        const QString summary = withNames && !b.name.isEmpty()
                                    ? QStringLiteral("%1: %2").arg(b.resourceName, b.name)
                                    : b.resourceName;
        // IcsUtc reads the booking's wall clock in the zone, so an hour in summer and the same
        // hour in winter give different UTC strings.
        const QString start = IcsUtc(b.start, zone);
        // Keying on start plus uid makes the order independent of the order of the bookings list,
        // and two bookings starting at the same instant are still ordered, by uid.
        rows.append({start + uid,
                     IcsLine(start, IcsUtc(b.end, zone), uid, summary, withNames ? b.phone : QString())});
    }
    // std::sort on pairs compares the keys first, so the lines come out in key order.
    std::sort(rows.begin(), rows.end());
    QStringList out;
    for (const auto &r : rows)
        out << r.second;
    return out;
}

// The occurrences of a series as rows: each start the rule gives, less the skipped ones (indexes).
QList<IcsBooking> rowsOf(const IcsSeries &s, const QList<QDateTime> &starts, const QSet<int> &skipped)
{
    QList<IcsBooking> out;
    // Every occurrence gets the series' length in seconds, so a 90-minute series gives 90-minute
    // rows whatever the date.
    const qint64 length = s.start.secsTo(s.end);
    for (int i = 0; i < starts.size(); ++i) {
        // Skipped indexes leave gaps but do not renumber the rest: with index 3 skipped, the
        // occurrences after it keep ids s.id*1000+4 and on.
        if (skipped.contains(i))
            continue;
        // The fields are id, series id, the occurrence's slot in the series, resource, start, end,
        // name and phone; slot and start begin equal, so a test can move start alone and keep the
        // slot the occurrence is known by.
        out << IcsBooking{s.id * 1000 + i,           s.id,   starts[i], s.resourceName, starts[i],
                          starts[i].addSecs(length), s.name, s.phone};
    }
    return out;
}

QList<QDateTime> weekly(const QDateTime &first, int count)
{
    QList<QDateTime> out;
    // QDateTime::addDays keeps the wall-clock time across a daylight saving change, so every start
    // stays at the same local hour.
    for (int i = 0; i < count; ++i)
        out << first.addDays(7 * i);
    return out;
}

QByteArray unfolded(const QByteArray &document)
{
    // Folded iCalendar lines continue after CRLF and a space; removing that pair joins them, so a
    // text split across folds can still be found.
    return QByteArray(document).replace("\r\n ", "");
}
} // namespace

class tst_IcsCalendar : public QObject
{
    Q_OBJECT

private slots:
    void seriesWithSkipsAndAMove();
    void acrossDaylightSaving_data();
    void acrossDaylightSaving();
    void withoutNames();
    void boundedRules_data();
    void boundedRules();
    void refused_data();
    void refused();
};

// A weekly series of 52 with three dates skipped and one occurrence moved to another hall and hour,
// and a booking of its own.
void tst_IcsCalendar::seriesWithSkipsAndAMove()
{
    // Series 7 starts on a Monday and lasts 90 minutes; the rule is handed to the writer as text.
    const IcsSeries s{7,
                      QStringLiteral("Конференц-зал «Волга»"),
                      at("2026-01-05T10:00:00"),
                      at("2026-01-05T11:30:00"),
                      QStringLiteral("FREQ=WEEKLY;INTERVAL=1;BYDAY=MO;COUNT=52"),
                      QStringLiteral("Совет директоров; план, бюджет"),
                      QStringLiteral("+7 900 000-00-07")};
    // With three of 52 indexes skipped, 49 rows remain.
    QList<IcsBooking> rows = rowsOf(s, weekly(s.start, 52), {3, 17, 40});
    // Because index 3 is skipped, row 10 is occurrence 11 of the series, id 7011.
    IcsBooking &moved = rows[10];
    moved.resourceName = QStringLiteral("Переговорная №2");
    // Moved two hours from its slot and shortened to an hour, while seriesStart still names the
    // slot it replaces.
    moved.start = moved.seriesStart.addSecs(2 * 3600);
    moved.end = moved.start.addSecs(3600);
    // A booking with series id 0 and no slot stands alone; its empty phone leaves nothing to
    // write.
    rows << IcsBooking{99,
                       0,
                       {},
                       QStringLiteral("Окно 1"),
                       at("2026-02-10T09:00:00"),
                       at("2026-02-10T09:20:00"),
                       QStringLiteral("Гость"),
                       QString()};
    // The fields are zone, whether names are written, calendar name, and the stamp that is written
    // as DTSTAMP.
    const IcsOptions options{kMoscow, true, QStringLiteral("Залы"), at("2026-01-01T00:00:00Z")};
    QString error;
    const QByteArray doc = IcsCalendar::write({s}, rows, options, &error);
    // An empty document means the writer refused, and the error text is then shown.
    QVERIFY2(!doc.isEmpty(), qPrintable(error));
    const QJsonObject read = IcsReadBack(doc);
    QCOMPARE(read.value(QStringLiteral("calname")).toString(), QStringLiteral("Залы"));
    QCOMPARE(read.value(QStringLiteral("events")).toInt(),
             3); // the series, its moved occurrence, the booking
    QCOMPARE(IcsOccurrenceLines(read), expected(rows, kMoscow, true));
    // Counted after unfolding, so each of the three skipped slots is seen as one EXDATE in the
    // series' zone.
    QCOMPARE(unfolded(doc).count("EXDATE;TZID=Europe/Moscow:"), 3);
    // The override names its slot by the slot's wall-clock time in the zone, not by its new start.
    QVERIFY(unfolded(doc).contains("RECURRENCE-ID;TZID=Europe/Moscow:" +
                                   moved.seriesStart.toString(QStringLiteral("yyyyMMddTHHmmss")).toLatin1()));
    // A fixed product id and a stamp taken from the options, not from the clock, are what let the
    // second write below be byte for byte the same.
    QVERIFY(doc.contains("PRODID:-//Orvanta//Desk//EN") && doc.contains("DTSTAMP:20260101T000000Z"));
    // Written again the same, so a calendar that imports it again updates its events.
    QCOMPARE(IcsCalendar::write({s}, rows, options, &error), doc);
}

void tst_IcsCalendar::acrossDaylightSaving_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("count");
    QTest::newRow("count") << QStringLiteral("FREQ=WEEKLY;BYDAY=MO;COUNT=8") << 8;
    QTest::newRow("until, wall clock") << QStringLiteral("FREQ=WEEKLY;UNTIL=20260406T235959") << 6;
    QTest::newRow("until, a date") << QStringLiteral("FREQ=WEEKLY;UNTIL=20260406") << 6;
    // Each UNTIL form ends at the sixth weekly occurrence, so 6 rows are expected; the UTC form
    // ends exactly at that occurrence's start, 10:00 in Berlin after the change, and UNTIL
    // includes it.
    QTest::newRow("until, UTC") << QStringLiteral("FREQ=WEEKLY;UNTIL=20260406T080000Z") << 6;
}

// 10:00 in Berlin stays 10:00 when summer time begins (29 March 2026): 09:00 UTC before, 08:00 after.
void tst_IcsCalendar::acrossDaylightSaving()
{
    QFETCH(QString, rule);
    QFETCH(int, count);
    const IcsSeries s{3,
                      QStringLiteral("Sauna"),
                      at("2026-03-02T10:00:00"),
                      at("2026-03-02T11:00:00"),
                      rule,
                      QStringLiteral("Müller"),
                      {}};
    // No skips: every start the rule gives is booked.
    const QList<IcsBooking> rows = rowsOf(s, weekly(s.start, count), {});
    QString error;
    // Names on, with no calendar name and no stamp given.
    const QByteArray doc = IcsCalendar::write({s}, rows, {kBerlin, true, {}, {}}, &error);
    QVERIFY2(!doc.isEmpty(), qPrintable(error));
    const QStringList read = IcsOccurrenceLines(IcsReadBack(doc));
    QCOMPARE(read, expected(rows, kBerlin, true));
    QVERIFY(read.first().startsWith(QLatin1String("2026-03-02T09:00:00Z 2026-03-02T10:00:00Z")));
    // Indexes 0 to 3 are before the change, so index 4 is the first occurrence in summer time.
    QVERIFY(read.at(4).startsWith(QLatin1String("2026-03-30T08:00:00Z 2026-03-30T09:00:00Z")));
}

// Without names a document holds the resources only: no guest's name or phone anywhere in it.
void tst_IcsCalendar::withoutNames()
{
    const IcsSeries s{5,
                      QStringLiteral("Массаж"),
                      at("2026-05-04T15:00:00"),
                      at("2026-05-04T16:00:00"),
                      QStringLiteral("FREQ=DAILY;COUNT=5"),
                      QStringLiteral("Сидоров Пётр"),
                      QStringLiteral("+7 999 123-45-67")};
    // Five daily starts with index 1 skipped leave four rows, so rows[2] is occurrence 3.
    QList<IcsBooking> rows = rowsOf(
        s, {s.start, s.start.addDays(1), s.start.addDays(2), s.start.addDays(3), s.start.addDays(4)}, {1});
    rows[2].name = QStringLiteral("Другой гость"); // differs in a name only: nothing to show without names
    rows << IcsBooking{41,
                       0,
                       {},
                       QStringLiteral("Окно 2"),
                       at("2026-05-06T09:00:00"),
                       at("2026-05-06T09:30:00"),
                       QStringLiteral("Тайный гость"),
                       QStringLiteral("+7 111")};
    QString error;
    // With names off, expected() below drops names and phones the same way.
    const QByteArray doc = IcsCalendar::write({s}, rows, {kMoscow, false, {}, {}}, &error);
    QVERIFY2(!doc.isEmpty(), qPrintable(error));
    QCOMPARE(IcsOccurrenceLines(IcsReadBack(doc)), expected(rows, kMoscow, false));
    const QString text = QString::fromUtf8(unfolded(doc));
    // Searched in the unfolded text, so no name or phone can hide across a folded line.
    for (const char *secret : {"Сидоров", "Другой", "Тайный", "123-45", "+7 111"})
        QVERIFY2(!text.contains(QString::fromUtf8(secret)), secret);
    // The renamed occurrence keeps its slot, times and resource, so no override event is written
    // for it.
    QVERIFY(!text.contains(QLatin1String("RECURRENCE-ID")));
}

void tst_IcsCalendar::boundedRules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::newRow("no end") << QStringLiteral("FREQ=DAILY");
    // A count just under the largest 32-bit int, with a new occurrence every second.
    QTest::newRow("a huge count") << QStringLiteral("FREQ=SECONDLY;COUNT=2000000000");
    QTest::newRow("a far end") << QStringLiteral("FREQ=MINUTELY;UNTIL=99991231T235959");
}

// A rule that runs on for ever, or nearly, is written as far as it was expanded; the document still
// holds exactly the booked occurrences.
void tst_IcsCalendar::boundedRules()
{
    QFETCH(QString, rule);
    // A one-second event, so that rules with very short steps give very many occurrences.
    const IcsSeries s{
        9, QStringLiteral("Корт"), at("2026-06-01T08:00:00"), at("2026-06-01T08:00:01"), rule, {}, {}};
    // Only the first occurrence is booked, whatever the rule could go on to give.
    const QList<IcsBooking> rows = rowsOf(s, {s.start}, {});
    QString error;
    QElapsedTimer clock;
    clock.start();
    const QByteArray doc = IcsCalendar::write({s}, rows, {kMoscow, true, {}, {}}, &error);
    QVERIFY2(!doc.isEmpty(), qPrintable(error));
    // Ten seconds bound the writer's expansion of the rule; the elapsed time is printed on
    // failure.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(IcsOccurrenceLines(IcsReadBack(doc)), expected(rows, kMoscow, true));
}

void tst_IcsCalendar::refused_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("message");
    const QString fine = QStringLiteral("FREQ=DAILY;COUNT=2");
    QTest::newRow("unknown zone") << QStringLiteral("Mars/Olympus_Mons") << fine
                                  << QStringLiteral("time zone");
    QTest::newRow("no zone") << QString() << fine << QStringLiteral("time zone");
    // Names that are not zone ids, such as a relative path or a file of the zone database, are
    // refused like an unknown zone.
    QTest::newRow("a path for a zone")
        << QStringLiteral("../../../etc/passwd") << fine << QStringLiteral("time zone");
    QTest::newRow("a zone file's name") << QStringLiteral("zone.tab") << fine << QStringLiteral("time zone");
    // A rule without FREQ, free text, and an unknown frequency are each refused with an error that
    // mentions the rule.
    QTest::newRow("no frequency") << kMoscow << QStringLiteral("COUNT=3") << QStringLiteral("rule");
    QTest::newRow("not a rule") << kMoscow << QStringLiteral("каждый вторник") << QStringLiteral("rule");
    QTest::newRow("unknown frequency")
        << kMoscow << QStringLiteral("FREQ=SOMETIMES") << QStringLiteral("rule");
}

void tst_IcsCalendar::refused()
{
    QFETCH(QString, zone);
    QFETCH(QString, rule);
    QFETCH(QString, message);
    const IcsSeries s{
        1, QStringLiteral("Зал"), at("2026-01-05T10:00:00"), at("2026-01-05T11:00:00"), rule, {}, {}};
    QString error;
    // A refusal gives an empty document, and the message says which input was refused.
    QVERIFY(IcsCalendar::write({s}, rowsOf(s, {s.start}, {}), {zone, true, {}, {}}, &error).isEmpty());
    QVERIFY2(error.contains(message), qPrintable(error));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication only, enough for a writer without widgets.
QTEST_GUILESS_MAIN(tst_IcsCalendar)
#include "tst_icscalendar.moc"
