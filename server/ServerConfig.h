#pragma once

#include <QString>

// Settings of one server process: command line over INI file over defaults.
struct ServerConfig {
    QString listen = QStringLiteral("127.0.0.1");
    quint16 port = 3005;
    QString dataDir;
    QString database; // file path (embedded) or host:/path (Firebird server)
    QString dbUser = QStringLiteral("SYSDBA");
    QString dbPassword;
    QString identityPassword;
    int compressionLevel = 0; // 0: level 9, or 1 for bulk replies (WireFrame::kAutoLevel)

    bool isEmbedded() const;
    QString filesRoot() const;
    // Reads [server] keys of an INI file; false with *error set when it cannot be read.
    bool loadIni(const QString &path, QString *error);
    // Fills what is still empty once all sources have been read.
    void finish();
};
