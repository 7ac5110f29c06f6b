#pragma once

#include "net/WireProtocol.h"
#include "Reloadable.h"

#include <memory>
#include <QSslConfiguration>
#include <QString>

struct ssl_ctx_st;

// Settings of one server process: command line over INI file over defaults.
struct ServerConfig {
    QString listen = QStringLiteral("127.0.0.1");
    quint16 port = 3005;
    QString portFile; // port_file: where the bound port is written once listening (useful with port 0)
    QString dataDir;
    QString database; // file path (embedded) or host:/path (Firebird server)
    QString dbUser = QStringLiteral("SYSDBA");
    QString dbPassword;
    QString identityPassword;
    QString extraSchema; // extra_schema: a script run once, after the schema, when the database is created
    // demo_workstation: a new database registers this computer with the encoder simulator beside the server
    bool registerWorkstation = true;
    int compressionLevel = 0; // 0: level 9, or 1 for bulk replies (WireFrame::kAutoLevel)
    // TLS on the port (tls = false for plain TCP); tls_certificate and tls_key name PEM files,
    // else the server makes server.crt and server.key in its data directory.
    bool tls = true;
    QString tlsCertificate;
    QString tlsKey;
    QSslConfiguration tlsConfiguration;     // made from those files at start
    std::shared_ptr<ssl_ctx_st> tlsContext; // the same identity for the desks' port (ovnet::TlsChannel)
    // Read from the database at start (EngineAccounts): what client sessions show the attachment
    // gate, and what their engine accounts' passwords derive from on a Firebird server.
    QByteArray gateKey;
    QByteArray accountsKey;

    // Limits; the INI key of each is beside it. Reloadable ones change on SIGHUP (reloadLimits).
    Reloadable<int> maxConnections = 256;                     // max_connections
    int preAuthFrameBytes = int(ovnet::kMaxFrameBeforeLogin); // max_frame_before_login (zipped)
    int preAuthPlainBytes = 1024 * 1024;                      // max_inflated_before_login
    int maxFrameBytes = 32 * 1024 * 1024;                     // max_frame
    int maxPlainBytes = 128 * 1024 * 1024;                    // max_inflated
    Reloadable<int> authTimeoutMs = 10000;          // login_timeout_ms: until the first valid request
    Reloadable<int> frameTimeoutMs = 30000;         // frame_timeout_ms: from a frame's first byte to its last
    Reloadable<int> idleTimeoutMs = 30 * 60 * 1000; // idle_timeout_ms: authenticated, no request
    Reloadable<int> statementTimeoutMs = 300000;    // statement_timeout_ms
    Reloadable<int> maxResultRows = 500000;         // max_result_rows
    Reloadable<int> maxReplyBytes =
        128 * 1024 * 1024;              // max_reply_bytes: of one result's rows, before zipping
    Reloadable<int> maxCursors = 256;   // max_cursors: queries kept open for grids, all connections together
    Reloadable<int> maxMemoryMb = 0;    // max_memory_mb: all connections together; 0: a quarter of the RAM
    Reloadable<int> maxOutputKb = 8192; // max_output_kb: replies waiting for a client before it is not read
    Reloadable<int> tokenIdleSecs = 12 * 3600; // token_idle_secs: a token unused this long expires
    Reloadable<int> loginFreeFailures = 5;     // login_free_failures: failures before logins slow down
    Reloadable<int> loginMaxDelayMs = 30000;   // login_max_delay_ms
    int loginThrottleEntries = 100000;         // login_throttle_entries: failure counters kept of each kind
    // live_rest_ms: after the database announced an event, its registration waits this long before
    // it is renewed; what commits meanwhile comes as one announcement when it is.
    int liveRestMs = 20;
    Reloadable<int> liveMaxNames =
        20000; // live_max_names: distinct live-update names of all connections together
    // statement_filter: EXECUTE BLOCK is refused by its leading words too. Only a first filter: the
    // engine's grants and attachment gate hold without it (the rights test turns it off to show that).
    Reloadable<bool> statementFilter = true;
    // Scheduled online backups: every backup_every_hours (0: none) into backup_dir (on the Firebird
    // server's machine when the database is there), each read back once made; the newest
    // backup_keep are kept.
    QString backupDir;
    double backupEveryHours = 0;
    int backupKeep = 7;
    // The read-only calendar feed over HTTPS (CalendarFeed), with the server's TLS identity: off while
    // ics_listen is empty. ics_public_host: the host its addresses name, when not the listen address.
    QString icsListen;
    quint16 icsPort = 3443; // the port bound, once listening (ics_port 0 picks one)
    QString icsPublicHost;
    int icsMaxConnections = 64;   // ics_max_connections: open at once, all addresses together
    int icsTimeoutMs = 10000;     // ics_timeout_ms: from a connection's start to its whole request
    double icsRate = 10;          // ics_rate: requests a second from one address, after a burst of
    int icsBurst = 20;            // ics_burst
    int icsRateAddresses = 10000; // ics_rate_addresses: addresses counted at once

    QString configPath; // the INI file read at start, read again on SIGHUP

    bool isEmbedded() const;
    // Reads the INI file again and takes its reloadable limits; false with *error set when it
    // cannot be read (nothing changes then).
    bool reloadLimits(QString *error);
    QString filesRoot() const;
    QString tlsCertificatePath() const;
    QString tlsKeyPath() const;
    // Reads [server] keys of an INI file; false with *error set when it cannot be read.
    bool loadIni(const QString &path, QString *error);
    // Fills what is still empty once all sources have been read.
    void finish();
};
