/*
 * Serves reads, writes and listings of files below one root, and every client path first goes
 * through resolve, which turns it into a checked absolute path. Files are then opened through
 * openChecked, which refuses a link at the last step and compares the descriptor's real path with
 * the expected one, so a link placed after resolve is caught too. Uploads append block by block to
 * a ".part" file that the last block renames over the target, and listings hide those files.
 */
#include "FileService.h"

#include "FileServiceError.h"

#include "net/WireProtocol.h"

#include <cerrno>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A name part the server refuses: control characters, blank, or ending in a blank or a dot
// (such names cannot be told apart, or cannot exist, on the desks' file systems).
bool badPart(const QString &p)
{
    if (p.trimmed().isEmpty() || p.endsWith(QLatin1Char(' ')) || p.endsWith(QLatin1Char('.')))
        return true;
    // Colons are refused here as well as in resolve, along with control characters and DEL.
    for (const QChar c : p)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char(':'))
            return true;
    return false;
}

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QString realPathOf(int fd)
{
    // Reads the Linux /proc link of the descriptor, which names the file it actually refers to.
    return QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
}
} // namespace

FileService::FileService(const QString &root) : m_root(QDir::cleanPath(QDir(root).absolutePath()))
{
    QDir().mkpath(m_root);
}

QString FileService::resolve(const QString &clientPath) const
{
    QString rel = clientPath;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (rel.startsWith(QLatin1Char('/')))
        throw FileServiceError(QStringLiteral("Access denied: %1").arg(clientPath));
    // Empty parts are skipped, so "a//b" and a trailing slash resolve like "a/b".
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        throw FileServiceError(QStringLiteral("Empty file name"));
    for (const QString &p : parts) {
        if (p == QLatin1String("..") || p.contains(QLatin1Char(':')))
            throw FileServiceError(QStringLiteral("Access denied: %1").arg(clientPath));
        if (badPart(p))
            throw FileServiceError(QStringLiteral("Invalid file name: %1").arg(clientPath));
    }
    const QString full = QDir::cleanPath(canonicalRoot() + QLatin1Char('/') + parts.join(QLatin1Char('/')));
    // No symbolic link on the way: every folder must be exactly where its name says.
    const QString parent = QFileInfo(full).absolutePath();
    // canonicalFilePath is empty for a folder that does not exist yet, and that case is allowed;
    // writeBlock creates the folder and resolves again.
    const QString canonParent = QFileInfo(parent).canonicalFilePath();
    if (!canonParent.isEmpty() && canonParent != parent)
        throw FileServiceError(QStringLiteral("Access denied: %1").arg(clientPath));
    return full;
}

QString FileService::canonicalRoot() const
{
    const QString c = QFileInfo(m_root).canonicalFilePath();
    // Falls back to the plain root when it cannot be resolved, for example when it does not exist.
    return c.isEmpty() ? m_root : c;
}

// Opens without following a link in the last part, then checks where the descriptor really is.
int FileService::openChecked(const QString &full, const QString &clientPath, int flags) const
{
    const int fd = ::open(QFile::encodeName(full).constData(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // ELOOP from O_NOFOLLOW means the last part is a symbolic link; other failures, such as a
        // missing file, return -1 for the caller to report.
        if (errno == ELOOP)
            throw FileServiceError(QStringLiteral("Access denied: %1").arg(clientPath));
        return -1;
    }
    struct stat st {
    };
    // Only regular files are served, and the real path must match the path resolve gave.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || realPathOf(fd) != full) {
        ::close(fd);
        throw FileServiceError(QStringLiteral("Access denied: %1").arg(clientPath));
    }
    return fd;
}

QByteArray FileService::readBlock(const QString &clientPath, qint64 offset, qint64 *total) const
{
    const QString full = resolve(clientPath);
    if (QFileInfo(full).isDir())
        throw FileServiceError(QStringLiteral("File not found: %1").arg(clientPath));
    Fd f{openChecked(full, clientPath, O_RDONLY)};
    if (f.fd < 0)
        throw FileServiceError(QStringLiteral("File not found: %1").arg(clientPath));
    struct stat st {
    };
    fstat(f.fd, &st);
    *total = st.st_size;
    // An offset equal to the size is allowed and yields an empty block: for a 10-byte file, offset
    // 10 returns 0 bytes.
    if (offset < 0 || offset > st.st_size)
        throw FileServiceError(QStringLiteral("Bad offset %1 in %2").arg(offset).arg(clientPath));
    QByteArray out(qsizetype(qMin<qint64>(ovnet::kFileBlockSize, st.st_size - offset)), Qt::Uninitialized);
    const ssize_t n = ::pread(f.fd, out.data(), size_t(out.size()), off_t(offset));
    // A failed pread returns -1, which leaves an empty block rather than a negative size.
    out.resize(qMax<qsizetype>(0, n));
    return out;
}

void FileService::writeBlock(const QString &clientPath, qint64 offset, const QByteArray &data,
                             bool last) const
{
    const QString target = resolve(clientPath);
    if (offset < 0)
        throw FileServiceError(QStringLiteral("Bad offset %1 in %2").arg(offset).arg(clientPath));
    if (QFileInfo(target).isDir())
        throw FileServiceError(QStringLiteral("Cannot write %1: it is a folder").arg(clientPath));
    QDir().mkpath(QFileInfo(target).absolutePath());
    resolve(clientPath); // the folders just made are checked like the rest
    const QString part = target + QStringLiteral(".part");
    // Only the first block truncates; later blocks open the existing part file.
    const int flags = O_WRONLY | O_CREAT | (offset == 0 ? O_TRUNC : 0);
    Fd f;
    try {
        f.fd = openChecked(part, clientPath, flags);
        if (f.fd < 0)
            throw FileServiceError(QStringLiteral("Cannot write %1").arg(clientPath));
        struct stat st {
        };
        // The part file must be exactly as long as the offset, so blocks must arrive in order:
        // after two 64-byte blocks the next one must come at offset 128.
        if (fstat(f.fd, &st) != 0 || st.st_size != offset ||
            ::pwrite(f.fd, data.constData(), size_t(data.size()), off_t(offset)) != data.size())
            throw FileServiceError(
                QStringLiteral("Write of %1 failed at offset %2").arg(clientPath).arg(offset));
        // rename replaces the target in one step, so the old file stays whole until the upload
        // finishes.
        if (last && ::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0)
            throw FileServiceError(QStringLiteral("Cannot replace %1").arg(clientPath));
    } catch (const FileServiceError &) {
        // A failed upload leaves nothing half-written behind; it starts again from offset 0.
        ::unlink(QFile::encodeName(part).constData());
        throw;
    }
}

QString FileService::listFolder(const QString &mask, QString *pattern) const
{
    QString m = mask;
    m.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = int(m.lastIndexOf(QLatin1Char('/')));
    if (pattern)
        *pattern = slash < 0 ? m : m.mid(slash + 1);
    return slash > 0 ? resolve(m.left(slash)) : canonicalRoot();
}

QStringList FileService::list(const QString &mask) const
{
    QString pattern;
    QDir dir(listFolder(mask, &pattern));
    QStringList names = dir.entryList({pattern.isEmpty() ? QStringLiteral("*") : pattern},
                                      QDir::Files | QDir::NoSymLinks, QDir::Name);
    // Unfinished uploads are not listed.
    names.removeIf([](const QString &n) { return n.endsWith(QLatin1String(".part")); });
    return names;
}

QList<QDateTime> FileService::changed(const QString &mask, const QStringList &names) const
{
    const QDir dir(listFolder(mask, nullptr));
    QList<QDateTime> times;
    for (const QString &name : names)
        times << QFileInfo(dir.filePath(name)).lastModified().toUTC();
    return times;
}
