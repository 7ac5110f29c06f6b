#pragma once

#include <QObject>
#include <QThread>

struct ServerConfig;

// Takes the scheduled backups on a thread of their own while sessions work, reads each back, and
// keeps the newest backup_keep of them.
class BackupSchedule : public QObject
{
    Q_OBJECT
public:
    explicit BackupSchedule(const ServerConfig &config, QObject *parent = nullptr);
    ~BackupSchedule() override; // waits for a backup under way

    // One backup now, named orvanta-<UTC yyyyMMdd-HHmmss-zzz>.fbk after the moment it starts;
    // returns the file, throws FbError.
    static QString takeOne(const ServerConfig &config);

private:
    void startOne();

    const ServerConfig &m_config;
    QThread *m_worker = nullptr;
};
