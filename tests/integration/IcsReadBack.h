#pragma once

// Calendar documents read by a reader of nothing of ours: Python's icalendar parses them, dateutil
// expands their rules (readers/ics_occurrences.py), and each occurrence becomes one line
// "start end uid | summary | description" with both times in UTC, to compare with what the bookings say.

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QtDebug>
#include <QTimeZone>

// {"calname", "events", "occurrences"}; empty when the reader fails (its message goes to the log).
inline QJsonObject IcsReadBack(const QByteArray &document)
{
    QProcess p;
    p.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                              : QStringLiteral("python3"),
            {QStringLiteral(ORVANTA_TEST_READERS "/ics_occurrences.py")});
    p.write(document);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning().noquote() << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

inline QString IcsLine(const QString &startUtc, const QString &endUtc, const QString &uid,
                       const QString &summary, const QString &description)
{
    return QStringLiteral("%1 %2 %3 | %4 | %5").arg(startUtc, endUtc, uid, summary, description);
}

// The reader's occurrences, in its order (by start).
inline QStringList IcsOccurrenceLines(const QJsonObject &read)
{
    QStringList out;
    for (const QJsonValue &v : read.value(QStringLiteral("occurrences")).toArray()) {
        const QJsonObject o = v.toObject();
        const auto field = [&o](const char *name) { return o.value(QLatin1String(name)).toString(); };
        out << IcsLine(field("start"), field("end"), field("uid"), field("summary"), field("description"));
    }
    return out;
}

// A wall-clock time of the zone as the reader writes a UTC time.
inline QString IcsUtc(const QDateTime &wallClock, const QString &zone)
{
    return QDateTime(wallClock.date(), wallClock.time(), QTimeZone(zone.toLatin1()))
        .toUTC()
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}
