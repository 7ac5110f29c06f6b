#include "TestServer.h"

#include "WireProtocol.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace
{
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

TestServer::TestServer() = default;

TestServer::~TestServer()
{
    stop();
}

bool TestServer::start(QString *error)
{
    m_port = freePort();
    return launch(error);
}

bool TestServer::launch(QString *error)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(ORVANTA_SERVER_BINARY), {QStringLiteral("--port"), QString::number(m_port),
                                                            QStringLiteral("--data-dir"), m_dir.path()});
    if (!m_process.waitForStarted(10000)) {
        if (error)
            *error = m_process.errorString();
        return false;
    }
    // The first start builds the demo database; wait until the port answers.
    for (int i = 0; i < 1200; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, m_port);
        if (s.waitForConnected(100))
            return true;
        if (m_process.state() == QProcess::NotRunning)
            break;
        QThread::msleep(100);
    }
    if (error)
        *error = QStringLiteral("server did not start (exit code %1)").arg(m_process.exitCode());
    return false;
}

void TestServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(20000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool TestServer::restart()
{
    stop();
    return launch(nullptr);
}

std::unique_ptr<ovnet::WireClient> TestServer::client(const QString &login, const QString &password)
{
    auto c = std::make_unique<ovnet::WireClient>();
    c->setHost(QStringLiteral("127.0.0.1"));
    c->setPort(m_port);
    c->setIdentity(ovnet::kClientUser, ovnet::kDefaultIdentityPassword);
    c->setMaxReconnectAttempts(3);
    c->setReconnectInterval(200);
    if (!login.isEmpty())
        c->setToken(c->callFunction(ovnet::kQueryService, ovnet::kServiceVersion, QStringLiteral("LOGIN"),
                                    {login, password})
                        .toString());
    return c;
}
