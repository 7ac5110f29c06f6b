#pragma once
// A Firebird server process for one test program: the engine's own server binary on a free
// loopback port, with its own configuration, security database (a fresh SYSDBA password) and
// directories, so that several orvanta-server processes can share one database through it.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class FirebirdServer
{
public:
    ~FirebirdServer();
    // Empty when the server binary and a security database to start from are installed.
    static QString unavailableReason();
    bool start(QString *error);
    void stop();
    quint16 port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    QString password() const { return m_password; }
    // "127.0.0.1/port:/dir/file", a database in this server's directory.
    QString databaseName(const QString &file) const;

private:
    bool makeSecurityDatabase(QString *error);
    bool isql(const QStringList &args, const QString &input, QString *error);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_password;
};
