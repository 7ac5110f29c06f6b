// The .INS file of a saved selection of records.

#include "TovInsFile.h"

#include "dataaccess/ovDataError.h"
#include "net/ovCodePages.h"
#include "text/TextLoading.h"

#include <QFile>
#include <QSaveFile>

// Only the last four characters are compared, so "sel.ins" stays as it is while "sel.INS.bak"
// becomes "sel.INS.bak.INS".
QString TovInsFile::FileName(const QString &chosen)
{
    if (chosen.right(4).compare(QLatin1String(".INS"), Qt::CaseInsensitive) == 0)
        return chosen;
    return chosen + QStringLiteral(".INS");
}

QByteArray TovInsFile::Encode(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += ovutil::ToCp1251(line) + "\r\n";
    return bytes;
}

TovInsFile::Contents TovInsFile::Decode(const QByteArray &bytes)
{
    Contents c;
    for (const QString &line : TTextTable::SplitLines(TTextTable::DecodeText(bytes))) {
        // Blank and space-only lines are counted neither as identifiers nor as junk; "0", "-5" and
        // "12a" are junk.
        const QString text = line.trimmed();
        if (text.isEmpty())
            continue;
        bool ok = false;
        const qint64 id = text.toLongLong(&ok);
        if (ok && id > 0)
            c.ids << id;
        else
            ++c.junkLines;
    }
    return c;
}

void TovInsFile::Write(const QString &path, const QStringList &lines)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(Encode(lines)) < 0 || !file.commit())
        throw TovDataError(file.errorString());
}

TovInsFile::Contents TovInsFile::Read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TovDataError(file.errorString());
    return Decode(file.readAll());
}
