#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>

// Prints one "name: value" line per figure and remembers which names were printed.
class BenchReport
{
public:
    void figure(const char *name, double value, int decimals = 1);
    void integer(const char *name, qint64 value);
    void text(const char *name, const QString &value);
    // Names among the expected ones that were never printed.
    QStringList missing(const QStringList &expected) const;
    const QHash<QByteArray, double> &values() const { return m_values; } // the numeric figures

private:
    void emitLine(const char *name, const QByteArray &value);
    QStringList m_printed;
    QHash<QByteArray, double> m_values;
};
