#pragma once

#include <QByteArray>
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

private:
    QString canonicalRoot() const;
    int openChecked(const QString &full, const QString &clientPath, int flags) const; // -1: absent

    QString m_root;
};
