#include "BackupSchedule.h"

#include "DatabaseBackup.h"
#include "FbError.h"
#include "ServerConfig.h"

#include <QDateTime>
#include <QDir>
#include <QTimer>

BackupSchedule::BackupSchedule(const ServerConfig &config, QObject *parent)
    : QObject(parent), m_config(config)
{
    if (m_config.backupDir.isEmpty() || m_config.backupEveryHours <= 0)
        return;
    // A backup cut off by a stop of the server left its .part file: it was never read back.
    if (m_config.isEmbedded())
        for (const QString &name :
             QDir(m_config.backupDir).entryList({QStringLiteral("orvanta-*.fbk.part*")}, QDir::Files))
            QFile::remove(QDir(m_config.backupDir).filePath(name));
    auto *timer = new QTimer(this);
    timer->setInterval(qMax<qint64>(1000, qint64(m_config.backupEveryHours * 3600 * 1000)));
    connect(timer, &QTimer::timeout, this, &BackupSchedule::startOne);
    timer->start();
    qInfo("orvanta-server: a backup every %g hours into %s, the newest %d kept", m_config.backupEveryHours,
          qPrintable(m_config.backupDir), m_config.backupKeep);
}

BackupSchedule::~BackupSchedule()
{
    if (m_worker)
        m_worker->wait();
}

void BackupSchedule::startOne()
{
    if (m_worker && !m_worker->isFinished())
        return; // the last one is still under way: the next tick tries again
    delete m_worker;
    m_worker = QThread::create([this] {
        try {
            const QString file = takeOne(m_config);
            qInfo("orvanta-server: backup %s made and read back", qPrintable(file));
        } catch (const FbError &e) {
            qWarning("orvanta-server: scheduled backup failed: %s", qPrintable(e.message()));
        }
    });
    m_worker->start();
}

QString BackupSchedule::takeOne(const ServerConfig &config)
{
    const QString name =
        QStringLiteral("orvanta-%1.fbk")
            .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
    QDir dir(config.backupDir);
    if (config.isEmbedded() && !dir.mkpath(QStringLiteral(".")))
        throw FbError(QStringLiteral("Cannot make the backup directory %1").arg(config.backupDir));
    // Written under another name until it has been read back, so a .fbk file is always a whole one.
    const QString file = dir.filePath(name);
    const QString part = file + QStringLiteral(".part");
    DatabaseBackup::backup(config, part);
    try {
        DatabaseBackup::verify(config, part);
    } catch (const FbError &) {
        QFile::remove(part);
        throw;
    }
    if (config.isEmbedded() && !QFile::rename(part, file))
        throw FbError(QStringLiteral("Cannot rename %1").arg(part));
    if (config.isEmbedded()) { // names sort by time: the oldest go first
        QStringList all = dir.entryList({QStringLiteral("orvanta-*.fbk")}, QDir::Files, QDir::Name);
        while (all.size() > config.backupKeep)
            QFile::remove(dir.filePath(all.takeFirst()));
    }
    return config.isEmbedded() ? file : part;
}
