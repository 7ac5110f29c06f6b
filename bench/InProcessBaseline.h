#pragma once

#include <QList>
#include <QString>

// The same statements on an embedded attachment in this process, through Qt's QIBASE driver.
class InProcessBaseline
{
public:
    ~InProcessBaseline();

    // workDir receives the engine's lock and temporary folders; call before any other attachment.
    bool open(const QString &database, const QString &workDir, QString *error);
    QList<qint64> roundtrips(int warmup, int iterations); // nanoseconds; empty on error
    // nanoseconds; empty on error. `sql` defaults to the bench table's plain select.
    QList<qint64> bulkFetches(int repetitions, const QString &sql = QString());
    QString lastError() const { return m_error; }

private:
    bool runTrivial();
    bool fetchAll(const QString &sql);

    QString m_connection;
    QString m_error;
};
