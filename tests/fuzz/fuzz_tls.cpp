// libFuzzer target: a peer's bytes as the server receives them, inside TLS. One handshake with the
// server's own kind of identity (a self-signed EC key made as the server makes it) is kept for the
// whole run; each input is sent through it as application data, decrypted on the server side and read
// as the server reads a connection before login: frames, inflation, request decoding.
#include "FuzzInput.h"
#include "net/TlsChannel.h"
#include "ServerReading.h"
#include "TlsIdentity.h"

#include <cstdlib>
#include <memory>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>

namespace
{
// Hands over the accepted descriptor untouched, so only the TLS socket ever reads it.
class Listener : public QTcpServer
{
public:
    qintptr descriptor = -1;

protected:
    void incomingConnection(qintptr handle) override { descriptor = handle; }
};

struct Link {
    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir dir;
    Listener listener;
    QSslSocket client;
    std::unique_ptr<QTcpSocket> server; // read as the server reads: through its TLS channel
    std::unique_ptr<ovnet::TlsChannel> tls;
    ovnet::FrameReader reader;
};
Link *g_link = nullptr;

// What the server side has decrypted so far; its handshake answers go back on the way.
QByteArray serverReads()
{
    QByteArray plain;
    if (g_link->tls->readFrom(*g_link->server, &plain) != ovnet::TlsChannel::Fed::Ok)
        std::abort();
    return plain;
}

void pump(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        g_link->server->waitForReadyRead(1);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    g_link = new Link;
    g_link->app = std::make_unique<QCoreApplication>(*argc, *argv);
    const QString cert = g_link->dir.filePath(QStringLiteral("server.crt"));
    const QString key = g_link->dir.filePath(QStringLiteral("server.key"));
    QString error;
    if (!TlsIdentity::makeSelfSigned(cert, key, QStringLiteral("localhost"), &error))
        std::abort();
    QFile certFile(cert), keyFile(key);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        std::abort();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(certFile.readAll()));
    config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    const ovnet::TlsChannel::Context context = ovnet::TlsChannel::serverContext(config, &error);
    if (!context)
        std::abort();
    g_link->listener.listen(QHostAddress::LocalHost, 0);
    g_link->client.setPeerVerifyMode(QSslSocket::VerifyNone);
    g_link->client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), g_link->listener.serverPort());
    if (!g_link->listener.waitForNewConnection(5000) || g_link->listener.descriptor < 0)
        std::abort();
    g_link->server = std::make_unique<QTcpSocket>();
    g_link->server->setSocketDescriptor(g_link->listener.descriptor);
    g_link->tls = std::make_unique<ovnet::TlsChannel>(context, true);
    pump(
        [] {
            serverReads();
            return g_link->client.isEncrypted() && g_link->tls->isEncrypted();
        },
        10000);
    if (!g_link->client.isEncrypted() || !g_link->tls->isEncrypted())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray sent = ovfuzz::Bytes(data, size);
    g_link->client.write(sent);
    g_link->client.flush();
    QByteArray got;
    pump(
        [&got, size] {
            got += serverReads();
            return got.size() >= qsizetype(size);
        },
        10000);
    if (got != sent) // the TLS layer must hand over exactly what the peer sent
        std::abort();
    // Each input is a connection of its own as far as frames go.
    g_link->reader.clear();
    ovfuzz::ReadAsServer(g_link->reader, got);
    return 0;
}
