#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Report files under one root folder; "\" and "/" both separate, nothing outside the root is reachable.
class FileService
{
public:
    explicit FileService(const QString &root);

    // Absolute path inside the root for a client path; throws FileServiceError when it would leave the root.
    QString resolve(const QString &clientPath) const;
    QByteArray readBlock(const QString &clientPath, qint64 offset, qint64 *total) const;
    // Blocks go to "<file>.part"; the last one replaces the file, so readers never see half a file.
    void writeBlock(const QString &clientPath, qint64 offset, const QByteArray &data, bool last) const;
    QStringList list(const QString &mask) const;
    // When each listed file last changed (UTC), in the order of `names` from the same mask.
    QList<QDateTime> changed(const QString &mask, const QStringList &names) const;

private:
    QString canonicalRoot() const;
    QString listFolder(const QString &mask, QString *pattern) const; // the folder a list mask names
    int openChecked(const QString &full, const QString &clientPath, int flags) const; // -1: absent

    QString m_root;
};
