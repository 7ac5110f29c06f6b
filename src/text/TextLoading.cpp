/*
 * Loads the key=text tables that relabel the program, keeps one for the chosen language with a
 * Russian one beneath it, and answers lookups from both. Function-local statics hold the folder
 * override, the language, the two tables and a loaded flag. TextByKey loads the tables on its
 * first call, and UnloadTextTable clears the flag so the next lookup reads the files again.
 * SetTextLanguage only records the choice, which LoadTextTable and InstallToolkitTranslation read
 * later. InstallToolkitTranslation sets the default locale and installs the toolkit's Russian
 * translation, together with a translator that answers from the table under "qt:" keys.
 */
#include "TextLoading.h"

#include "InstallPaths.h"
#include "net/ovCodePages.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QStringDecoder>
#include <QTranslator>

#include <algorithm>

namespace
{

// Empty means no override, and DataFolder then falls through to the environment and the program's
// folder.
QString &DataFolderOverride()
{
    static QString folder;
    return folder;
}

TTextTable &GlobalTable()
{
    static TTextTable table;
    return table;
}

// False until LoadTextTable runs; UnloadTextTable sets it back so that TextByKey reloads.
bool &GlobalTableLoaded()
{
    static bool loaded = false;
    return loaded;
}

// The Russian table beneath another language's: what that one lacks is said in Russian.
TTextTable &FallbackTable()
{
    static TTextTable table;
    return table;
}

QString &Language()
{
    static QString language = QStringLiteral("ru");
    return language;
}

// "ru" gives "Text/strings.txt" and "en" gives "Text/strings_en.txt".
QString TableFile(const QString &language)
{
    return language == QLatin1String("ru") ? QStringLiteral("Text/strings.txt")
                                           : QStringLiteral("Text/strings_%1.txt").arg(language);
}

void LoadTable(TTextTable &table, const QString &language)
{
    // Cleared first, so a missing or unreadable file leaves an empty table rather than the entries
    // of the previous language.
    table.Clear();
    QFile file(DataFilePath(TableFile(language)));
    if (file.open(QIODevice::ReadOnly))
        table.LoadFromBytes(file.readAll());
}

QString Decode(QStringDecoder::Encoding encoding, const QByteArray &bytes, qsizetype skip)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    // Skipping the byte-order mark keeps it from becoming a U+FEFF character at the front of the
    // first key.
    return decoder.decode(bytes.mid(skip));
}

} // namespace

QString TTextTable::DecodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return Decode(QStringDecoder::Utf8, bytes, 3);
    if (bytes.startsWith("\xFF\xFE"))
        return Decode(QStringDecoder::Utf16LE, bytes, 2);
    if (bytes.startsWith("\xFE\xFF"))
        return Decode(QStringDecoder::Utf16BE, bytes, 2);
    return ovutil::FromCp1251(bytes);
}

// For "a\r\nb\rc\n" this gives "a", "b" and "c": the LF after the CR is skipped, and the final LF
// leaves start equal to the size. A blank line inside the text, as in "a\n\nb", still yields an
// empty string.
QStringList TTextTable::SplitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF is one ending; without this skip the LF would add an empty line.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

void TTextTable::Clear()
{
    FEntries.clear();
}

void TTextTable::LoadFromBytes(const QByteArray &bytes)
{
    LoadFromLines(SplitLines(DecodeText(bytes)));
}

void TTextTable::LoadFromLines(const QStringList &lines)
{
    FEntries.clear();
    FEntries.reserve(lines.size());
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        Entry e;
        // The key is everything before the first '=', so "A=b=c" gives the key "a" and the text
        // "b=c". A line with no '=' becomes a key without text.
        e.folded = (eq < 0 ? line : line.left(eq)).toCaseFolded();
        if (eq >= 0)
            e.text = line.mid(eq + 1);
        // "KEY=" counts as missing, so the lookup falls through to the fallback table or the
        // default.
        e.hasText = !e.text.isEmpty();
        FEntries.push_back(std::move(e));
    }
    // Stable, so of two lines with the same key the earlier one stays first and wins.
    std::stable_sort(FEntries.begin(), FEntries.end(),
                     [](const Entry &a, const Entry &b) { return a.folded < b.folded; });
}

bool TTextTable::Find(const QString &key, QString *text) const
{
    const QString folded = key.toCaseFolded();
    // Because the sort is stable, lower_bound lands on the earliest line with this key. If that
    // line has no text, the key is reported missing even when a later line gives one.
    const auto it = std::lower_bound(FEntries.begin(), FEntries.end(), folded,
                                     [](const Entry &e, const QString &k) { return e.folded < k; });
    if (it == FEntries.end() || it->folded != folded || !it->hasText)
        return false;
    if (text)
        *text = it->text;
    return true;
}

QString DataFolder()
{
    // The order is SetDataFolder, then ORVANTA_DATA, then ProgramDataFolder(). An empty value at
    // either step falls through.
    if (!DataFolderOverride().isEmpty())
        return DataFolderOverride();
    const QString fromEnv = qEnvironmentVariable("ORVANTA_DATA");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return ProgramDataFolder();
}

void SetDataFolder(const QString &folder)
{
    DataFolderOverride() = folder;
}

QString DataFilePath(const QString &relativePath)
{
    return DataFolder() + u'/' + relativePath;
}

void SetTextLanguage(const QString &language)
{
    // The comparison is case-sensitive, so "de", "EN" and "" all become "ru".
    Language() = TextLanguages().contains(language) ? language : QStringLiteral("ru");
}

QString TextLanguage()
{
    return Language();
}

QStringList TextLanguages()
{
    return {QStringLiteral("ru"), QStringLiteral("en")};
}

QStringList UntranslatedKeys(const QString &language)
{
    // Without the Russian file there is nothing to compare, and the list is empty.
    QFile russian(DataFilePath(TableFile(QStringLiteral("ru"))));
    if (!russian.open(QIODevice::ReadOnly))
        return {};
    TTextTable other;
    LoadTable(other, language);
    QStringList missing;
    for (const QString &line : TTextTable::SplitLines(TTextTable::DecodeText(russian.readAll()))) {
        const qsizetype eq = line.indexOf(u'=');
        // Only lines with a non-empty key and a non-empty text count, so "=x" and "KEY=" are
        // skipped. The check against the other table ignores case.
        if (eq > 0 && eq + 1 < line.size() && !other.Find(line.left(eq), nullptr))
            missing << line.left(eq);
    }
    return missing;
}

void LoadTextTable()
{
    GlobalTableLoaded() = true;
    // Each call rereads both files. For "ru" the fallback is emptied, so a lookup in it always
    // fails.
    LoadTable(GlobalTable(), Language());
    if (Language() != QLatin1String("ru"))
        LoadTable(FallbackTable(), QStringLiteral("ru"));
    else
        FallbackTable().Clear();
}

void UnloadTextTable()
{
    GlobalTable().Clear();
    FallbackTable().Clear();
    GlobalTableLoaded() = false;
}

QString TextByKey(const QString &key, const QString &defaultText)
{
    if (!GlobalTableLoaded())
        LoadTextTable();
    QString text;
    // Find writes text only on success. A key found in neither table, such as "ovOK" with no
    // default, comes back as "ovOK".
    if (GlobalTable().Find(key, &text) || FallbackTable().Find(key, &text))
        return text;
    return defaultText.isEmpty() ? key : defaultText;
}

namespace
{
// The toolkit's texts its installed translation lacks (the file type names of the file dialogs).
class TToolkitSupplement : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        const QString key =
            QStringLiteral("qt:") + QLatin1String(context) + u':' + QString::fromUtf8(sourceText);
        const QString text = TextByKey(key);
        // TextByKey returns the key itself for a missing entry. The empty string tells the toolkit
        // this translator has no answer.
        return text == key ? QString() : text;
    }
};
} // namespace

// The first of LC_ALL, LC_TIME and LANG that is set decides. If its value starts with "ru",
// nothing changes; otherwise LC_ALL is overwritten when it was the one set, and LC_TIME is set in
// every other case. With only LANG=en_US.UTF-8, LC_TIME becomes ru_RU.UTF-8 and LANG is kept.
void UseRussianTimeLocale()
{
    const char *names[] = {"LC_ALL", "LC_TIME", "LANG"};
    for (const char *name : names) {
        const QByteArray value = qgetenv(name);
        if (value.isEmpty())
            continue;
        if (!value.startsWith("ru"))
            qputenv(qstrcmp(name, "LC_ALL") == 0 ? "LC_ALL" : "LC_TIME", "ru_RU.UTF-8");
        return;
    }
    qputenv("LC_TIME", "ru_RU.UTF-8");
}

QLocale TextLocale()
{
    return TextLanguage() == QLatin1String("en") ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                                 : QLocale(QLocale::Russian, QLocale::Russia);
}

bool InstallToolkitTranslation()
{
    // These survive across calls, so switching between languages reuses the same two translators,
    // which are owned by the application object.
    static QTranslator *russianToolkit = nullptr;
    static QTranslator *supplement = nullptr;
    static bool installed = false;
    const bool english = Language() == QLatin1String("en");
    // Editors, calendars and number boxes follow the default locale: Russian dates read "dd.MM.yyyy".
    const QLocale locale = TextLocale();
    QLocale::setDefault(locale);
    if (english) { // the toolkit speaks English by itself
        if (installed) {
            QCoreApplication::removeTranslator(russianToolkit);
            QCoreApplication::removeTranslator(supplement);
            installed = false;
        }
        return true;
    }
    if (installed)
        return true;
    // The data folder's Text/ is searched for a qtbase_ file for the locale before the toolkit's
    // own translations. When neither has one, nothing is kept and the next call tries again.
    if (!russianToolkit) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        const bool found = translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                            DataFilePath(QStringLiteral("Text"))) ||
                           translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                            QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (!found) {
            delete translator;
            return false;
        }
        russianToolkit = translator;
        supplement = new TToolkitSupplement(QCoreApplication::instance());
    }
    // Installed last, asked first: the supplement answers only for what the table holds.
    installed = QCoreApplication::installTranslator(russianToolkit) &&
                QCoreApplication::installTranslator(supplement);
    return installed;
}
