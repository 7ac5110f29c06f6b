// Any exception of a request becomes an error reply: our own errors with their message and engine
// code, anything else with a generic prefix. The connection carries on (see tst_server).

#include "FbError.h"
#include "FileServiceError.h"
#include "net/WireProtocol.h"
#include "RequestHandler.h"

#include <QCborMap>
#include <QCborValue>
#include <QtTest>

#include <new>

class TstErrorReply : public QObject
{
    Q_OBJECT

    static QCborMap replyFor(const std::exception &error)
    {
        return QCborValue::fromCbor(RequestHandler::errorReplyFor(error)).toMap();
    }

private slots:
    void exceptionsBecomeReplies()
    {
        using namespace ovnet;
        const QCborMap engine =
            replyFor(FbError(QStringLiteral("lock conflict on no wait transaction"), 335544345));
        QCOMPARE(engine.value(key::ok).toBool(true), false);
        QCOMPARE(engine.value(key::error).toString(), QStringLiteral("lock conflict on no wait transaction"));
        QCOMPARE(engine.value(key::code).toInteger(), 335544345);

        const QCborMap file = replyFor(FileServiceError(QStringLiteral("Access denied: ../x")));
        QCOMPARE(file.value(key::error).toString(), QStringLiteral("Access denied: ../x"));
        QVERIFY(!file.contains(key::code)); // no engine behind it

        const QCborMap other = replyFor(std::runtime_error("boom"));
        QCOMPARE(other.value(key::ok).toBool(true), false);
        QCOMPARE(other.value(key::error).toString(), QStringLiteral("Request failed: boom"));

        const QCborMap memory = replyFor(std::bad_alloc());
        QVERIFY(memory.value(key::error).toString().startsWith(QLatin1String("Request failed: ")));
    }
};

QTEST_MAIN(TstErrorReply)
#include "tst_errorreply.moc"
