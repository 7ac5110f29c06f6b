#pragma once

#include "HttpRequestHead.h"

#include <QObject>
#include <QSslConfiguration>

class QSslSocket;
class QTimer;

// One HTTPS connection of the calendar feed: the TLS handshake and a request head read within a time
// and a size, one reply, then the connection closes. A head that cannot be read is answered here;
// what a readable one gets is for the feed to say (requestRead, then respond).
class CalendarFeedConnection : public QObject
{
    Q_OBJECT
public:
    using Fields = QList<std::pair<QByteArray, QByteArray>>;
    // Room for a whole TLS record, so a head in one record is taken at once.
    static constexpr int kReadBufferBytes = 20 * 1024;

    CalendarFeedConnection(qintptr descriptor, const QSslConfiguration &tls, int timeoutMs,
                           QObject *parent = nullptr);
    bool start(); // false: the descriptor could not be taken (the connection is closed)
    QString peer() const { return m_peer; }
    const HttpRequestHead &head() const { return m_head; }
    // The reply (without its body to a HEAD), then the connection closes once it has gone out.
    void respond(int status, const Fields &fields = {}, const QByteArray &body = {});
    static QByteArray reasonOf(int status);

signals:
    void requestRead();
    void finished();

private:
    void onReadyRead();
    void end();

    qintptr m_descriptor;
    QSslConfiguration m_tls;
    int m_timeoutMs;
    QSslSocket *m_socket = nullptr;
    QTimer *m_timer = nullptr;
    QString m_peer;
    QByteArray m_received;
    HttpRequestHead m_head;
    bool m_read = false;
    bool m_ended = false;
};
