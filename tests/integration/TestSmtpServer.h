#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

class SmtpListener;

// A small SMTP server of the test's own on a free loopback port. It answers from a thread of its own,
// so a blocking client may run in the test's thread.
class TestSmtpServer
{
public:
    struct Options {
        bool offerStartTls = false;
        QString certificateFile, keyFile; // PEM, for STARTTLS
        QString login, password;          // AUTH is offered when a login is set
        QByteArray authMechanisms = "PLAIN LOGIN";
        bool requireAuth = false;
        bool refuseEhlo = false; // a server of before the extensions: HELO only
        QString rejectRecipient; // answered 550
    };
    // One letter the server took.
    struct Received {
        QString from;
        QStringList to;
        QByteArray data; // dot-stuffing undone, without the final dot line
        bool encrypted = false;
        QString login; // who had logged in; empty when nobody
    };

    explicit TestSmtpServer(const Options &options);
    ~TestSmtpServer();
    TestSmtpServer(const TestSmtpServer &) = delete;
    TestSmtpServer &operator=(const TestSmtpServer &) = delete;

    bool start(QString *error = nullptr);
    quint16 port() const { return m_port; }
    const Options &options() const { return m_options; }
    QList<Received> received() const;
    void record(const Received &letter);

private:
    Options m_options;
    QThread m_thread;
    SmtpListener *m_listener = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QList<Received> m_received;
};
