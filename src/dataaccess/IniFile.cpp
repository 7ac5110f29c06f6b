/*
 * Keeps an INI file as its raw lines and answers every read by scanning them. A section spans from
 * its header to the next header, and keys are matched only within that span. Writes change, insert
 * or append single lines, so everything else stays as loaded. Text comes in through DecodeBytes or
 * LoadFromText and goes out through ToText.
 */
#include "IniFile.h"

#include "net/ovCodePages.h"
#include "text/TextLoading.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace
{
bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool isComment(const QString &trimmed)
{
    // True for a blank trimmed line or one that starts with ";".
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'));
}

QString unquote(const QString &value)
{
    // Strips one pair of quotes only when both ends carry the same quote character: "'a'" gives a,
    // but "\"a'" and a lone quote stay as they are.
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        return value.mid(1, value.size() - 2);
    return value;
}
} // namespace

bool TIniFile::Load(const QString &path)
{
    // The lines are cleared before opening, so an unreadable file leaves an empty list rather than
    // the old lines.
    FLines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    LoadFromText(DecodeBytes(file.readAll()));
    return true;
}

void TIniFile::LoadFromText(const QString &text)
{
    // Split by hand: a regular expression refuses the whole text over one stray UTF-16 surrogate,
    // which made a file with one damaged character a single line of nothing.
    FLines = TTextTable::SplitLines(text);
}

QString TIniFile::DecodeBytes(const QByteArray &bytes)
{
    // Byte-order marks are checked first and removed. Without one, the bytes are tried as UTF-8,
    // and any decoding error sends the whole buffer to the Windows-1251 decoder.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? ovutil::FromCp1251(bytes) : text; // files written by older tools are ANSI
}

bool TIniFile::Save(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    file.write(ToText().toUtf8());
    return file.commit();
}

QString TIniFile::ToText() const
{
    // Every line, the last included, ends with "\n"; an empty list gives an empty text.
    return FLines.isEmpty() ? QString() : FLines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool TIniFile::ParseSection(const QString &line, QString *name)
{
    const QString trimmed = line.trimmed();
    // Any trimmed line starting with "[" counts as a header, closing bracket or not: "[ HOST ]"
    // gives HOST, and "[HOST" also gives HOST.
    if (!trimmed.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    *name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
    return true;
}

bool TIniFile::ParseEntry(const QString &line, TEntry *entry)
{
    const QString trimmed = line.trimmed();
    const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
    // The eq <= 0 test rejects lines with no "=" and lines that start with it. Headers and
    // comments are excluded even when they contain "=". Everything after the first "=" is the
    // value, so "a=b=c" has key a and value b=c.
    if (isComment(trimmed) || eq <= 0 || trimmed.startsWith(QLatin1Char('[')))
        return false;
    entry->key = trimmed.left(eq).trimmed();
    entry->value = unquote(trimmed.mid(eq + 1).trimmed());
    return !entry->key.isEmpty();
}

int TIniFile::FindSection(const QString &section) const
{
    QString name;
    // The first matching header wins, so a later duplicate section is never read or written.
    for (int i = 0; i < FLines.size(); ++i)
        if (ParseSection(FLines[i], &name) && sameName(name, section))
            return i;
    return -1;
}

int TIniFile::SectionEnd(int headerLine) const
{
    QString name;
    int end = headerLine + 1;
    // A section runs to the next header or to the end of the file, so lines before the first
    // header belong to no section.
    while (end < FLines.size() && !ParseSection(FLines[end], &name))
        ++end;
    return end;
}

int TIniFile::FindKey(int headerLine, const QString &key) const
{
    TEntry entry;
    const int end = SectionEnd(headerLine);
    // The same first-wins rule applies to keys within a section.
    for (int i = headerLine + 1; i < end; ++i)
        if (ParseEntry(FLines[i], &entry) && sameName(entry.key, key))
            return i;
    return -1;
}

QList<TIniFile::TEntry> TIniFile::Entries(const QString &section) const
{
    QList<TEntry> result;
    const int header = FindSection(section);
    if (header < 0)
        return result;
    TEntry entry;
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (ParseEntry(FLines[i], &entry))
            result.append(entry);
    return result;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    const int header = FindSection(section);
    return header >= 0 && FindKey(header, key) >= 0;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int header = FindSection(section);
    const int line = header < 0 ? -1 : FindKey(header, key);
    TEntry entry;
    if (line < 0 || !ParseEntry(FLines[line], &entry))
        return defaultValue;
    return entry.value;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    // The value is read as a base-10 int; an empty, non-numeric ("0x10") or out-of-range value
    // reads as the default.
    const int value = ReadString(section, key, QString()).toInt(&ok, 10);
    return ok ? value : defaultValue;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    for (const TEntry &entry : Entries(section))
        keys.append(entry.key);
    return keys;
}

QStringList TIniFile::ReadSectionValues(const QString &section) const
{
    QStringList lines;
    for (const TEntry &entry : Entries(section))
        lines.append(entry.key + QLatin1Char('=') + entry.value);
    return lines;
}

QString TIniFile::QuoteForWrite(const QString &value)
{
    QString plain = value;
    // Line breaks become blanks so the value stays on one line. For example, " a" is written as
    // "\" a\"" and 'x' wrapped in single quotes as "\"'x'\"", and both read back unchanged.
    plain.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Quotes keep blanks at either end and a value that itself looks quoted through a read.
    const bool needsQuotes = plain != plain.trimmed() || unquote(plain) != plain;
    return needsQuotes ? QLatin1Char('"') + plain + QLatin1Char('"') : plain;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QString line = key + QLatin1Char('=') + QuoteForWrite(value);
    int header = FindSection(section);
    // A missing section is added at the end together with the key, preceded by one blank line when
    // the file's last line is not blank.
    if (header < 0) {
        if (!FLines.isEmpty() && !FLines.back().trimmed().isEmpty())
            FLines.append(QString());
        FLines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        FLines.append(line);
        return;
    }
    const int existing = FindKey(header, key);
    // Only the first matching line is replaced, in place.
    if (existing >= 0) {
        FLines[existing] = line;
        return;
    }
    // For example, with lines "[A]", "k=1", "", "[B]": the section ends at index 3, the blank line
    // at 2 is stepped back over, and the new key goes in at 2.
    int insertAt = SectionEnd(header);
    while (insertAt > header + 1 && FLines[insertAt - 1].trimmed().isEmpty())
        --insertAt; // keep the blank line that separates sections after the new key
    FLines.insert(insertAt, line);
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}
