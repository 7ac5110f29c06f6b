/*
 * Turns the rows of a data set into CSV bytes and writes them to a file. ToCsv writes a caption
 * line, then one line per row, with values read by field name and every value passed through
 * csvValue. It then puts the cursor back on its bookmarked row. Save writes the bytes through
 * QSaveFile, so the file only appears once commit succeeds.
 */
#include "AuditExport.h"

#include "dataaccess/ovDataSet.h"
#include "dataaccess/ovField.h"

#include <QDateTime>
#include <QSaveFile>

namespace
{
// A value is quoted when it holds ";", a quote or a line break, or when it was prefixed; inner
// quotes are doubled. For example, =A1 becomes "'=A1" and a"b becomes "a""b".
QString csvValue(const QString &text)
{
    // A value that starts like a formula is written as text, so opening the file runs nothing.
    QString v = text;
    if (!v.isEmpty() && QStringLiteral("=+-@").contains(v.front()))
        v.prepend(QLatin1Char('\''));
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n')) ||
        v.contains(QLatin1Char('\r')) || v != text)
        return QLatin1Char('"') + v.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return v;
}
} // namespace

QByteArray AuditExport::ToCsv(TovDataSet &rows, const Columns &columns)
{
    QStringList line;
    for (const auto &c : columns)
        line << csvValue(c.second);
    QString out = line.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    const TovDataSet::Bookmark place = rows.GetBookmark();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        line.clear();
        for (const auto &c : columns) {
            const QVariant v = rows.FieldByName(c.first).Value();
            // Date-times get one fixed day-first format; every other type uses QVariant's own
            // text.
            line << csvValue(v.typeId() == QMetaType::QDateTime
                                 ? v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                                 : v.toString());
        }
        out += line.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    rows.GotoBookmark(place);
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

bool AuditExport::Save(const QString &path, const QByteArray &csv, QString *error)
{
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(csv) == csv.size() && f.commit())
        return true;
    *error = f.errorString();
    return false;
}
