#pragma once

#include <QString>
#include <QStringList>

// A Windows-style INI file kept as its lines, so that writing one key leaves every other line,
// comment and the order of sections as they were.
//
// Reading follows the Windows conventions: section and key names compare without regard to case,
// blanks around names and values are ignored, a value wrapped in matching quotes loses them, lines
// starting with ";" are comments, lines before the first section or without "=" are ignored, the
// first of duplicate sections or keys wins. Files are written as UTF-8; reading also accepts UTF-16
// with a byte-order mark and, when the bytes are not valid UTF-8, Windows-1251.
class TIniFile
{
public:
    TIniFile() = default;
    // Reads the file; a missing or unreadable one reads as empty.
    explicit TIniFile(const QString &path) { Load(path); }

    bool Load(const QString &path);
    void LoadFromText(const QString &text);
    static QString DecodeBytes(const QByteArray &bytes);

    // Writes atomically as UTF-8; false on any failure.
    bool Save(const QString &path) const;
    QString ToText() const;

    bool ValueExists(const QString &section, const QString &key) const;
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // A value that is not a decimal integer reads as the default.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    // Key names of the section, in file order.
    QStringList ReadSection(const QString &section) const;
    // "name=value" of every key of the section, in file order.
    QStringList ReadSectionValues(const QString &section) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);

private:
    struct TEntry {
        QString key;
        QString value;
    };
    static bool ParseSection(const QString &line, QString *name);
    static bool ParseEntry(const QString &line, TEntry *entry);
    static QString QuoteForWrite(const QString &value);
    int FindSection(const QString &section) const;
    int SectionEnd(int headerLine) const;
    int FindKey(int headerLine, const QString &key) const;
    QList<TEntry> Entries(const QString &section) const;

    QStringList FLines;
};
