/*
 * Prints benchmark figures as "name: value" lines. Numeric figures go into a map for the target
 * check, and every printed name goes into a list for missing().
 */
#include "BenchReport.h"

#include <cstdio>

void BenchReport::figure(const char *name, double value, int decimals)
{
    m_values.insert(name, value);
    emitLine(name, QByteArray::number(value, 'f', decimals));
}

void BenchReport::integer(const char *name, qint64 value)
{
    // Stored as double so integer figures compare with the others in the same map.
    m_values.insert(name, double(value));
    emitLine(name, QByteArray::number(value));
}

void BenchReport::text(const char *name, const QString &value)
{
    emitLine(name, value.toUtf8());
}

void BenchReport::emitLine(const char *name, const QByteArray &value)
{
    std::printf("%s: %s\n", name, value.constData());
    // Flushed per line so each figure is out before the next stage runs.
    std::fflush(stdout);
    m_printed << QString::fromLatin1(name);
}

QStringList BenchReport::missing(const QStringList &expected) const
{
    QStringList out;
    for (const QString &name : expected) {
        if (!m_printed.contains(name))
            out << name;
    }
    return out;
}
