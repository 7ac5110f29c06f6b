#include "FileService.h"

#include "FbError.h"
#include "WireProtocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

FileService::FileService(const QString &root) : m_root(QDir::cleanPath(QDir(root).absolutePath()))
{
    QDir().mkpath(m_root);
}

QString FileService::resolve(const QString &clientPath) const
{
    QString rel = clientPath;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (rel.startsWith(QLatin1Char('/')))
        throw FbError(QStringLiteral("Access denied: %1").arg(clientPath));
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        throw FbError(QStringLiteral("Empty file name"));
    for (const QString &p : parts) {
        if (p == QLatin1String("..") || p.contains(QLatin1Char(':')) || p.contains(QChar(0)))
            throw FbError(QStringLiteral("Access denied: %1").arg(clientPath));
    }
    const QString full = QDir::cleanPath(m_root + QLatin1Char('/') + parts.join(QLatin1Char('/')));
    if (!full.startsWith(m_root + QLatin1Char('/')))
        throw FbError(QStringLiteral("Access denied: %1").arg(clientPath));
    // A symbolic link inside the root must not lead out of it either.
    const QString parent = QFileInfo(full).absolutePath();
    const QString canonParent = QFileInfo(parent).canonicalFilePath();
    const QString canonRoot = QFileInfo(m_root).canonicalFilePath();
    if (!canonParent.isEmpty() && canonParent != canonRoot &&
        !canonParent.startsWith(canonRoot + QLatin1Char('/')))
        throw FbError(QStringLiteral("Access denied: %1").arg(clientPath));
    return full;
}

QByteArray FileService::readBlock(const QString &clientPath, qint64 offset, qint64 *total) const
{
    QFile f(resolve(clientPath));
    if (!QFileInfo(f.fileName()).isFile() || !f.open(QIODevice::ReadOnly))
        throw FbError(QStringLiteral("File not found: %1").arg(clientPath));
    *total = f.size();
    if (offset < 0 || offset > f.size() || !f.seek(offset))
        throw FbError(QStringLiteral("Bad offset %1 in %2").arg(offset).arg(clientPath));
    return f.read(ovnet::kFileBlockSize);
}

void FileService::writeBlock(const QString &clientPath, qint64 offset, const QByteArray &data,
                             bool last) const
{
    const QString target = resolve(clientPath);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile part(target + QStringLiteral(".part"));
    const QIODevice::OpenMode mode =
        offset == 0 ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::ReadWrite;
    if (!part.open(mode))
        throw FbError(QStringLiteral("Cannot write %1").arg(clientPath));
    if (part.size() != offset || !part.seek(offset) || part.write(data) != data.size())
        throw FbError(QStringLiteral("Write of %1 failed at offset %2").arg(clientPath).arg(offset));
    part.close();
    if (last) {
        QFile::remove(target);
        if (!QFile::rename(part.fileName(), target))
            throw FbError(QStringLiteral("Cannot replace %1").arg(clientPath));
    }
}

QStringList FileService::list(const QString &mask) const
{
    QString m = mask;
    m.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = int(m.lastIndexOf(QLatin1Char('/')));
    const QString pattern = slash < 0 ? m : m.mid(slash + 1);
    QString folder = m_root;
    if (slash > 0)
        folder = resolve(m.left(slash));
    QDir dir(folder);
    QStringList names =
        dir.entryList({pattern.isEmpty() ? QStringLiteral("*") : pattern}, QDir::Files, QDir::Name);
    names.removeIf([](const QString &n) { return n.endsWith(QLatin1String(".part")); });
    return names;
}
