#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <vector>

// The workstation's text table (data/Text/strings.txt): captions written as "::" plus a key, and message keys
// are looked up here, so a deployment re-labels the program without rebuilding it.

// The in-memory table: keys sorted case-insensitively for binary search.
class TTextTable
{
public:
    // Bytes of the file: a byte-order mark picks UTF-8 or UTF-16; without one the text is Windows-1251.
    static QString DecodeText(const QByteArray &bytes);
    // Lines end with CR LF, LF or CR; an ending after the last line adds no empty line.
    static QStringList SplitLines(const QString &text);

    void Clear();
    void LoadFromBytes(const QByteArray &bytes);
    void LoadFromLines(const QStringList &lines);
    // True when the key is present and carries a non-empty text.
    bool Find(const QString &key, QString *text) const;
    int Count() const { return int(FEntries.size()); }

private:
    struct Entry {
        QString folded; // the key case-folded: the sort and search order
        QString text;
        bool hasText = false;
    };
    std::vector<Entry> FEntries;
};

// Folder that holds Text/, FormIcons/, glyph groups...: beside the program, or the installed one
// (ProgramDataFolder), unless overridden (by SetDataFolder or the ORVANTA_DATA environment variable).
QString DataFolder();
void SetDataFolder(const QString &folder);
// DataFolder() + "/" + relative path.
QString DataFilePath(const QString &relativePath);

// The language of the program's own texts: "ru" (data/Text/strings.txt, the default) or "en"
// (data/Text/strings_en.txt, same keys; a key it lacks falls back to the Russian text). Takes effect
// at the next LoadTextTable and InstallToolkitTranslation.
void SetTextLanguage(const QString &language);
QString TextLanguage();
// Numbers and dates the program writes follow the language: Russian, or English as in the UK.
QLocale TextLocale();
// The languages offered, and the settings key that keeps the choice ([APPLICATION] LANGUAGE=ru|en).
QStringList TextLanguages();
// Keys of the Russian table without a text in the given language's table (for the tests).
QStringList UntranslatedKeys(const QString &language);

// Reads the current language's table (and the Russian one beneath it); a missing file gives an empty table.
void LoadTextTable();
// Forgets the table so that the next lookup reads the file again.
void UnloadTextTable();
// The stored text; for a missing key or one without text the default when it is not empty,
// otherwise the key itself.
QString TextByKey(const QString &key, const QString &defaultText = QString());

// Switches the toolkit's own dialogs and menus to the text language: Russian from its installed
// translation (texts it lacks come from the text table as "qt:<context>:<source text>"), English as the
// toolkit's own. The default locale follows (dates, numbers, CSV separators).
bool InstallToolkitTranslation();
// Before the application object exists: the toolkit writes file dates (the file dialogs) in the
// system locale's time format, so the time locale of the process is made Russian.
void UseRussianTimeLocale();
