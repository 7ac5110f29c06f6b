#pragma once

#include <memory>
#include <QList>
#include <QString>

class FbConnection;

// The same statements on embedded attachments in this process: the trivial round trip through the
// server's own connection class (same transaction kind, statement cache and result encoding, so
// the ratio is the cost of the hop alone), the bulk fetches through Qt's QIBASE driver.
class InProcessBaseline
{
public:
    InProcessBaseline();
    ~InProcessBaseline();

    // workDir receives the engine's lock and temporary folders; call before any other attachment.
    bool open(const QString &database, const QString &workDir, QString *error);
    // SameTransaction: what the server does for the statement; Driver: Qt's driver with its
    // default (read-write) transaction, as an in-process program would run it.
    enum class Path { SameTransaction, Driver };
    QList<qint64> roundtrips(int warmup, int iterations, Path path); // nanoseconds; empty on error
    // nanoseconds; empty on error. `sql` defaults to the bench table's plain select.
    QList<qint64> bulkFetches(int repetitions, const QString &sql = QString());
    QString lastError() const { return m_error; }

private:
    bool runTrivial();
    bool runDriverTrivial();
    bool fetchAll(const QString &sql);

    QString m_connection;
    std::unique_ptr<FbConnection> m_native;
    QString m_error;
};
