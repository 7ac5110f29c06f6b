// The file group of the script functions: files by mask, single-file operations, MD5, parameters.
#include "TFunctions.h"

#include "reports/engine/ReportScript.h"

#include "net/ovCodePages.h"
#include "net/OvError.h"
#include "text/TextLoading.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

using namespace ovutil;

namespace
{
bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

QString withSeparator(const QString &directory)
{
    // A '/' is appended unless a separator already ends the path: "C:\tmp" becomes "C:\tmp/", and
    // an empty directory becomes "/".
    return !directory.isEmpty() && isSeparator(directory.back()) ? directory : directory + u'/';
}

// Last "\", "/" or ":" of a path, or -1.
int lastSeparator(const QString &path)
{
    // The scan runs from the end, and ':' counts as well, so "C:x.txt" splits right after the
    // drive.
    for (int i = int(path.size()) - 1; i >= 0; --i)
        if (isSeparator(path.at(i)) || path.at(i) == u':')
            return i;
    return -1;
}

QString nativePath(const QString &path)
{
    // Every backslash becomes '/', so later concatenation always uses forward slashes.
    return QDir::fromNativeSeparators(QString(path).replace(u'\\', u'/'));
}

QString arg(const QVariantList &p, int i)
{
    return p.value(i).toString();
}
} // namespace

// Appends to list without clearing it, and an absent directory adds nothing. Masks split on ';'
// with blanks dropped and each trimmed, so "*.txt; *.csv" gives two passes. Only bare names come
// back, unsorted, and a file matching two masks appears twice.
void TFunctions::ListFilesByMask(const QString &directory, const QString &masks, QStringList &list)
{
    const QDir dir(nativePath(withSeparator(directory)));
    if (!dir.exists())
        return;
    for (const QString &mask : masks.split(u';', Qt::SkipEmptyParts))
        list += dir.entryList({mask.trimmed()}, QDir::Files, QDir::Unsorted);
}

QString TFunctions::ReadFilesByMask(const QString &directory, const QString &mask)
{
    QStringList list;
    ListFilesByMask(directory, mask, list);
    QString text;
    for (const QString &name : list)
        text += name + QStringLiteral("\r\n");
    return text;
}

bool TFunctions::DeleteFileByMask(const QString &directory, const QString &mask)
{
    // The directory ends in a separator, so directory plus name is a full path.
    const QString dir = nativePath(withSeparator(directory));
    QStringList list;
    ListFilesByMask(directory, mask, list);
    // The first failed removal stops the loop and leaves later files in place. No matching file
    // means true.
    for (const QString &name : list)
        if (!QFile::remove(dir + name))
            return false;
    return true;
}

bool TFunctions::TransferFilesByMask(const QString &source, const QString &target, bool copy)
{
    // The source is a directory plus a mask: in "C:\in\*.txt" the cut is at 5, so the directory is
    // "C:\in/" and the mask "*.txt". A source without a separator lists from "/".
    const int cut = lastSeparator(source);
    const QString directory = withSeparator(source.left(qMax(0, cut)));
    const QString to = nativePath(withSeparator(target));
    QStringList list;
    ListFilesByMask(directory, source.mid(cut + 1), list);
    for (const QString &name : list) {
        const QString from = nativePath(directory) + name;
        if (copy)
            QFile::remove(to + name); // a copy overwrites
        // The first failed copy or move stops the loop and returns false.
        if (!(copy ? QFile::copy(from, to + name) : QFile::rename(from, to + name)))
            return false;
    }
    return true;
}

bool TFunctions::MoveFilesByMask(const QString &source, const QString &target)
{
    return TransferFilesByMask(source, target, false);
}

bool TFunctions::CopyFilesByMask(const QString &source, const QString &target)
{
    return TransferFilesByMask(source, target, true);
}

bool TFunctions::WritelnSave(const QString &fileName, const QString &s)
{
    // An empty name fails at once.
    if (fileName.isEmpty())
        return false;
    QFile file(nativePath(fileName));
    // Append mode creates the file when absent and writes after any existing content.
    if (!file.open(QIODevice::Append))
        return false;
    // The line is written as cp1251 bytes ending in CRLF. Only a write error gives false.
    return file.write(ToCp1251(s) + "\r\n") >= 0;
}

QString TFunctions::ExtractFileName(const QString &fileName)
{
    // Without any separator the whole string is the name.
    return fileName.mid(lastSeparator(fileName) + 1);
}

QString TFunctions::ExtractFileDir(const QString &fileName)
{
    const int cut = lastSeparator(fileName);
    if (cut < 0)
        return QString();
    // The separator stays after a drive ("C:\") and for the root ("/").
    const bool keep = cut == 0 || (cut > 0 && fileName.at(cut - 1) == u':');
    // "C:\a\b.txt" gives "C:\a", "C:\b.txt" gives "C:\", "/b" gives "/", and "b.txt" gives ""
    // (already returned above).
    return fileName.left(keep ? cut + 1 : cut);
}

QString TFunctions::ChangeFileExt(const QString &fileName, const QString &extension)
{
    const int name = lastSeparator(fileName) + 1;
    const int dot = int(fileName.lastIndexOf(u'.'));
    // A dot counts only inside the name part: "x.tar.gz" with ".zip" gives "x.tar.zip", but
    // "a.b\c" with ".txt" gives "a.b\c.txt". The extension must bring its own dot.
    return (dot >= name ? fileName.left(dot) : fileName) + extension;
}

QString TFunctions::MD5String(const QString &s)
{
    // The hash covers the cp1251 bytes and comes back as 32 lowercase hex characters.
    return QString::fromLatin1(QCryptographicHash::hash(ToCp1251(s), QCryptographicHash::Md5).toHex());
}

QString TFunctions::MD5File(const QString &fileName)
{
    QFile file(nativePath(fileName));
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Failing to open or read the file throws, and call turns that into a script exception.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw ovnet::OvError(TextByKey(QStringLiteral("repfilenotread")) + u' ' + fileName);
    return QString::fromLatin1(hash.result().toHex());
}

QVariant TFunctions::CallFileMethod(const QString &m, const QVariantList &p)
{
    // Normalized copies serve the direct Qt calls. The mask helpers take the raw arguments and
    // normalize them themselves.
    const QString a0 = nativePath(arg(p, 0)), a1 = nativePath(arg(p, 1));
    if (m == QLatin1String("DELETEFILE"))
        return QFile::remove(a0);
    if (m == QLatin1String("REMOVEDIR"))
        return QDir().rmdir(a0);
    if (m == QLatin1String("DELETEFILEBYMASK"))
        return DeleteFileByMask(arg(p, 0), arg(p, 1));
    if (m == QLatin1String("MOVEFILESBYMASK"))
        return MoveFilesByMask(arg(p, 0), arg(p, 1));
    if (m == QLatin1String("COPYFILESBYMASK"))
        return CopyFilesByMask(arg(p, 0), arg(p, 1));
    if (m == QLatin1String("READFILESBYMASK"))
        return ReadFilesByMask(arg(p, 0), arg(p, 1));
    if (m == QLatin1String("FILEEXISTS"))
        return QFileInfo(a0).isFile();
    // The program itself is not counted: "prog a b" gives 2.
    if (m == QLatin1String("PARAMCOUNT"))
        return qint64(QCoreApplication::arguments().size() - 1);
    if (m == QLatin1String("PARAMSTR")) {
        const int i = p.value(0).toInt();
        // Index 0 is the program's path. An index beyond the arguments gives an empty string.
        return i == 0 ? QCoreApplication::applicationFilePath() : QCoreApplication::arguments().value(i);
    }
    if (m == QLatin1String("MD5STRING"))
        return MD5String(arg(p, 0));
    if (m == QLatin1String("MD5FILE"))
        return MD5File(arg(p, 0));
    if (m == QLatin1String("MD5STREAM")) { // a stream here is its bytes (a blob field, an ArrayBuffer)
        const QVariant &stream = p.value(0);
        const QByteArray bytes =
            stream.typeId() == QMetaType::QByteArray ? stream.toByteArray() : ToCp1251(stream.toString());
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }
    if (m == QLatin1String("CHANGEFILEEXT"))
        return ChangeFileExt(arg(p, 0), arg(p, 1));
    if (m == QLatin1String("EXTRACTFILENAME"))
        return ExtractFileName(arg(p, 0));
    if (m == QLatin1String("EXTRACTFILEDIR"))
        return ExtractFileDir(arg(p, 0));
    if (m == QLatin1String("RENAMEFILE"))
        return !QFileInfo::exists(a1) && QFile::rename(a0, a1);
    if (m == QLatin1String("DIRECTORYEXISTS"))
        return QFileInfo(a0).isDir();
    // Creates only the last level, unlike FORCEDIRECTORIES, which builds the whole path.
    if (m == QLatin1String("CREATEDIR"))
        return QDir().mkdir(a0);
    if (m == QLatin1String("FORCEDIRECTORIES")) {
        if (a0.isEmpty())
            throw ovnet::OvError(TextByKey(QStringLiteral("repdirempty")));
        return QDir().mkpath(a0);
    }
    if (m == QLatin1String("WRITELNSAVE"))
        return WritelnSave(arg(p, 0), arg(p, 1));
    if (m == QLatin1String("COPYFILE")) {
        if (QFileInfo::exists(a1)) {
            // A true third argument means "fail if exists". Otherwise the old target is removed so
            // the copy can replace it.
            if (p.value(2).toBool())
                return false;
            QFile::remove(a1);
        }
        return QFile::copy(a0, a1);
    }
    if (m == QLatin1String("SELECTDIRECTORY")) {
        // Only where a user sits at the screen; a batch run has nobody to ask.
        return FScript.ChooseDirectory ? FScript.ChooseDirectory(arg(p, 0), a1) : QString();
    }
    // Unknown names yield an empty result.
    return QVariant();
}
