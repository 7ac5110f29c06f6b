/*
 * Provides script-style text helpers: 1-based search and copy, padding, whole-word replacement,
 * Latin and Cyrillic case mapping, phone and number checks, and small SQL condition builders. Most
 * positional helpers go through Pos and Copy. Upper maps each code unit to exactly one code unit,
 * which is what lets tranWord keep an upper-cased search copy aligned with the result. WordCount,
 * WordPosition and ExtractWord share one word walk in nthWord. Replicate enforces the length cap
 * by throwing an error, while StrReplicate stops early and returns what it has built.
 */
#include "ovStrUtils.h"

#include "net/OvError.h"

#include <limits>
#include <stdexcept>

namespace ovutil
{

namespace
{

// Longest text we build on purpose; a script asking for more gets an error, not a dead client.
constexpr qsizetype kMaxTextLength = std::numeric_limits<int>::max();

char16_t upperChar(char16_t u)
{
    // Cyrillic а-я lies 32 code points above А-Я, as Latin a-z does above A-Z, so one subtraction
    // covers both. ё lies outside that range and is mapped on its own.
    if ((u >= u'a' && u <= u'z') || (u >= u'а' && u <= u'я'))
        return char16_t(u - 32);
    if (u == u'ё')
        return u'Ё';
    return u;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isWordChar(QChar c, bool dotIsWord)
{
    // The character is upper-cased first, so testing the upper-case ranges covers both cases.
    const char16_t u = upperChar(c.unicode());
    return (u >= u'A' && u <= u'Z') || (u >= u'А' && u <= u'Я') || u == u'Ё' || (u >= u'0' && u <= u'9') ||
           u == u'_' || (dotIsWord && u == u'.');
}

// ignoreCase is StrTranWord, which also treats "." as part of a word (qualified names stay whole).
QString tranWord(const QString &source, const QString &s, const QString &dest, bool ignoreCase)
{
    // An empty source would match at every position, so the text is returned unchanged.
    if (source.isEmpty())
        return s;
    QString result = s;
    // The searched copy is kept in step with the result so positions stay shared.
    QString hay = ignoreCase ? Upper(s) : s;
    const QString key = ignoreCase ? Upper(source) : source;
    const QString destKey = ignoreCase ? Upper(dest) : dest;

    qsizetype d = hay.indexOf(key);
    while (d >= 0) {
        const qsizetype end = d + source.size();
        // Word boundaries are tested on the result, whose characters sit at the same positions as
        // in hay. Example: StrTranWord("ID", "T.ID = ID", "X") skips the ID after the dot, because
        // the dot counts as a word character there, and gives "T.ID = X".
        const bool startsWord = d == 0 || !isWordChar(result.at(d - 1), ignoreCase);
        const bool endsWord = end >= result.size() || !isWordChar(result.at(end), ignoreCase);
        // A match inside a longer word is passed over by moving one position at a time.
        qsizetype next = d + 1;
        if (startsWord && endsWord) {
            result.replace(d, source.size(), dest);
            hay.replace(d, source.size(), destKey);
            // Never search inside the inserted text: a Dest holding Source would grow forever.
            next = d + qMax<qsizetype>(1, dest.size());
        }
        d = hay.indexOf(key, next);
    }
    return result;
}

struct Word {
    qsizetype start = 0; // 0-based
    qsizetype length = 0;
};

// The n-th (1-based) word, or a zero-length word when there is none.
Word nthWord(qsizetype n, const QString &s, const QString &delim, qsizetype *count = nullptr)
{
    // Without a delimiter character the whole text is one word.
    const bool hasDelim = !delim.isEmpty();
    const QChar sep = hasDelim ? delim.at(0) : QChar();
    qsizetype found = 0;
    Word wanted;
    qsizetype i = 0;
    const qsizetype len = s.size();
    // Runs of delimiters are skipped, so empty pieces never count. For example, in "a,,b,c" with
    // ",", word 2 is "b" at 0-based start 3.
    while (i < len) {
        while (hasDelim && i < len && s.at(i) == sep)
            ++i;
        if (i >= len)
            break;
        const qsizetype start = i;
        while (i < len && !(hasDelim && s.at(i) == sep))
            ++i;
        ++found;
        // When a count is wanted, the walk goes on to the end to count every word. n = 0 never
        // matches, so it is used just to count.
        if (found == n) {
            wanted = {start, i - start};
            if (!count)
                return wanted;
        }
    }
    if (count)
        *count = found;
    return wanted;
}

} // namespace

QString Trim(const QString &s)
{
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && s.at(first).unicode() <= 32)
        ++first;
    while (last > first && s.at(last - 1).unicode() <= 32)
        --last;
    return s.mid(first, last - first);
}

QString Copy(const QString &s, qsizetype from, qsizetype count)
{
    if (count < 0)
        return {};
    if (from < 1)
        from = 1;
    if (from > s.size())
        return {};
    // Example: Copy("abcdef", 5, 10) gives "ef"; a from past the end gives "".
    return s.mid(from - 1, qMin(count, s.size() - from + 1));
}

qsizetype Pos(const QString &sub, const QString &s, qsizetype from)
{
    if (sub.isEmpty())
        return 0;
    if (from < 1)
        from = 1;
    // indexOf's -1 for no match becomes 0, and a found 0-based index becomes 1-based.
    return s.indexOf(sub, from - 1) + 1;
}

QString SubStr(const QString &s, qsizetype n1, qsizetype n2)
{
    return Copy(s, n1, n2);
}

QString Replicate(const QString &s, qsizetype n)
{
    if (n <= 0 || s.isEmpty())
        return {};
    // Dividing the cap instead of multiplying n by the size keeps the check itself from
    // overflowing.
    if (n > kMaxTextLength / s.size())
        throw ovnet::OvError(QStringLiteral("Replicate: the result would be too long"));
    return s.repeated(n);
}

QString StrReplicate(const QString &s, qsizetype n)
{
    QString result;
    if (n <= 0 || s.isEmpty())
        return result;
    try {
        for (qsizetype i = 0; i < n; ++i) {
            // Stops before passing the length cap instead of throwing.
            if (result.size() > kMaxTextLength - s.size())
                break;
            result += s;
        }
    } catch (const std::exception &) {
        // Out of memory: keep what was built.
    }
    return result;
}

bool Empty(const QString &s)
{
    return Trim(s).isEmpty();
}

QString PadL(const QString &s, qsizetype n, const QString &c)
{
    // A text already n long or longer is cut to its rightmost n characters, e.g. PadL("12345", 3,
    // "0") gives "345".
    if (s.size() >= n)
        return StrRight(s, n);
    return Replicate(c, n - s.size()) + s;
}

QString PadR(const QString &s, qsizetype n, const QString &c)
{
    // A text already n long or longer keeps its leftmost n characters.
    if (s.size() >= n)
        return StrLeft(s, n);
    return s + Replicate(c, n - s.size());
}

QString PadC(const QString &s, qsizetype n, const QString &c)
{
    // Example: PadC("ab", 7, "*") builds "**ab**", and PadR adds the odd character on the right,
    // giving "**ab***".
    const qsizetype k = qMax<qsizetype>(0, (n - s.size()) / 2);
    const QString side = Replicate(c, k);
    return PadR(side + s + side, n, c);
}

QString StrReplace(const QString &s, const QString &source, const QString &dest)
{
    // Replacement is case-sensitive; an empty source returns s as it is.
    if (source.isEmpty())
        return s;
    QString result = s;
    return result.replace(source, dest, Qt::CaseSensitive);
}

QString StrTran(const QString &source, const QString &s, const QString &dest)
{
    // The argument order differs from StrReplace: the source comes first.
    return StrReplace(s, source, dest);
}

QString StrTranWord(const QString &source, const QString &s, const QString &dest)
{
    return tranWord(source, s, dest, true);
}

QString StrTranWordNoUpper(const QString &source, const QString &s, const QString &dest)
{
    return tranWord(source, s, dest, false);
}

QString StrLeft(const QString &s, qsizetype n)
{
    if (n <= 0)
        return {};
    return s.left(n);
}

QString StrRight(const QString &s, qsizetype n)
{
    if (n <= 0)
        return {};
    return s.right(n);
}

QString Upper(const QString &s)
{
    QString result = s;
    for (QChar &c : result)
        c = QChar(upperChar(c.unicode()));
    return result;
}

QString Lower(const QString &s)
{
    // Simple one-to-one mapping, so the length and every position stay as they were.
    QString result = s;
    const qsizetype len = result.size();
    for (qsizetype i = 0; i < len; ++i) {
        const QChar c = result.at(i);
        if (c.isHighSurrogate() && i + 1 < len && result.at(i + 1).isLowSurrogate()) {
            const char32_t lower = QChar::toLower(QChar::surrogateToUcs4(c, result.at(i + 1)));
            // A pair whose lower case fits in one code unit is left as it was, so the length never
            // changes.
            if (QChar::requiresSurrogates(lower)) {
                result[i] = QChar(QChar::highSurrogate(lower));
                result[i + 1] = QChar(QChar::lowSurrogate(lower));
            }
            ++i;
        } else {
            result[i] = c.toLower();
        }
    }
    return result;
}

namespace
{
// Upper-cases the character at i of the result; a surrogate pair is one character and `Upper`
// leaves it as it was in the source.
void upperAt(QString &result, const QString &s, qsizetype i)
{
    if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
        result[i] = s.at(i);
        result[i + 1] = s.at(i + 1);
        return;
    }
    result[i] = QChar(upperChar(s.at(i).unicode()));
}
} // namespace

QString Pretty(const QString &s)
{
    if (s.isEmpty())
        return s;
    // Everything is lower-cased, then only the first character is upper-cased, e.g. "иВАНОВ" gives
    // "Иванов".
    QString result = Lower(s);
    upperAt(result, s, 0);
    return result;
}

QString PrettyEveryWord(const QString &s)
{
    QString result = Lower(s);
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A character starts a word when it comes first or follows a space. Other separators do
        // not count, so "анна-мария" gives "Анна-мария".
        if (i == 0 || s.at(i - 1) == u' ')
            upperAt(result, s, i);
    }
    return result;
}

QString StrPhone(const QString &s)
{
    // Dashes are inserted from the right end. Each insert lands to the left of the previous one,
    // so the original positions stay valid. Examples: "1234567" gives "123-45-67" and "12345678"
    // gives "1-234-56-78".
    const qsizetype a = s.size();
    QString result = s;
    if (a > 2)
        result.insert(a - 2, u'-');
    if (a > 4)
        result.insert(a - 4, u'-');
    if (a > 7)
        result.insert(a - 7, u'-');
    return result;
}

QString StrPhoneCode(const QString &s)
{
    // Uses the first "(" and the first ")". When ")" comes first the count is negative and Copy
    // returns "". Example: "(495) 123-45-67" gives "495".
    const qsizetype p = Pos(QStringLiteral("("), s);
    const qsizetype q = Pos(QStringLiteral(")"), s);
    if (p == 0 || q == 0)
        return {};
    // Text between the brackets wherever they stand, not only when "(" opens the text.
    return Trim(Copy(s, p + 1, q - p - 1));
}

QString StrPhoneNumber(const QString &s)
{
    // With no ")", q is 0 and the whole text is scanned. Each character is tested on its own, so a
    // lone ',' or '.' fails, as do letters and spaces.
    const qsizetype q = Pos(QStringLiteral(")"), s);
    const QString t = Trim(Copy(s, q + 1, s.size()));
    QString result;
    for (QChar c : t) {
        if (IsDigit(QString(c)))
            result += c;
    }
    return result;
}

bool IsDigit(const QVariant &v)
{
    // Examples: "-1,5" and "+7" pass; ".5", "5.", "1.2.3" and "1e3" fail.
    const QString t = Trim(v.toString());
    if (t.isEmpty())
        return false;
    const auto isSeparator = [](QChar c) { return c == u',' || c == u'.'; };
    if (isSeparator(t.front()) || isSeparator(t.back()))
        return false;
    qsizetype i = (t.front() == u'-' || t.front() == u'+') ? 1 : 0;
    bool separatorSeen = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (isSeparator(c)) {
            if (separatorSeen)
                return false;
            separatorSeen = true;
        } else if (!isAsciiDigit(c)) {
            return false;
        }
    }
    return true;
}

bool IsAlpha(const QString &s)
{
    // Any text that is not a number counts, including an empty one.
    return !IsDigit(s);
}

qsizetype PosAt(const QString &substr, const QString &s, qsizetype n)
{
    // Example: PosAt("aa", "aaaa", 2) gives 2. Occurs counts 2, and the walk resumes one past the
    // previous start, so it finds the overlapping match at position 2.
    if (n < 1 || Occurs(substr, s) < n)
        return 0;
    // This walk may overlap occurrences, unlike Occurs; report scripts rely on both.
    qsizetype r = Pos(substr, s);
    for (qsizetype i = 1; i < n; ++i)
        r = s.indexOf(substr, r) + 1;
    return r;
}

qsizetype At(const QString &substr, const QString &s)
{
    return Occurs(substr, s);
}

qsizetype Occurs(const QString &substr, const QString &s)
{
    if (substr.isEmpty() || s.isEmpty())
        return 0;
    qsizetype count = 0;
    // The search resumes after the whole match, so occurrences do not overlap: "aa" occurs twice
    // in "aaaaa".
    for (qsizetype i = s.indexOf(substr); i >= 0; i = s.indexOf(substr, i + substr.size()))
        ++count;
    return count;
}

qsizetype WordCount(const QString &s, const QString &delim)
{
    qsizetype count = 0;
    // n = 0 is never a word number, so nthWord walks the whole text and only counts.
    nthWord(0, s, delim, &count);
    return count;
}

qsizetype WordPosition(qsizetype n, const QString &s, const QString &delim)
{
    if (n < 1)
        return 0;
    const Word w = nthWord(n, s, delim);
    // A zero-length word means there is no such word; found positions are returned 1-based.
    return w.length > 0 ? w.start + 1 : 0;
}

QString ExtractWord(qsizetype n, const QString &s, const QString &delim)
{
    if (n < 1)
        return {};
    const Word w = nthWord(n, s, delim);
    return s.mid(w.start, w.length);
}

QString StrOrCondition(const QString &values, const QString &fieldName)
{
    QString list = values;
    // Example: "1; 2,,3" for field F gives "(F = 1 OR F = 2 OR F = 3)". Values are inserted as
    // written, without quotes.
    list.replace(u';', u',');
    list = Trim(list);
    list.remove(u' ');
    const QStringList pieces = list.split(u',', Qt::SkipEmptyParts);
    if (Trim(pieces.join(u',')).isEmpty())
        return {};
    const QString item = fieldName + QStringLiteral(" = ");
    return u'(' + item + pieces.join(QStringLiteral(" OR ") + item) + u')';
}

void StrToList(const QString &text, QChar sep, QStringList &list)
{
    list.clear();
    if (text.isEmpty())
        return;
    // Empty pieces are kept, so "a,,b" gives three pieces. Ignoring case matters only when the
    // separator is a letter.
    list = text.split(sep, Qt::KeepEmptyParts, Qt::CaseInsensitive);
}

QStringList StrToList(const QString &text, QChar sep)
{
    QStringList list;
    StrToList(text, sep, list);
    return list;
}

QString StrShorten(const QString &s, qsizetype n)
{
    // Example: StrShorten("abcdef", 3) gives "abc..."; a text of n characters or fewer is returned
    // whole.
    if (n < s.size())
        return Copy(s, 1, n) + QStringLiteral("...");
    return s;
}

int StrToIntSafe(const QString &s)
{
    const QString t = Trim(s);
    bool ok = false;
    const int value = t.toInt(&ok, 10);
    // Text that is not a base-10 int, including numbers out of int range, gives 0, the same result
    // as "0".
    return ok ? value : 0;
}

QString StrDeleteAll(const QString &s, const QString &sub)
{
    QString result = s;
    if (sub.isEmpty())
        return result;
    qsizetype from = 0;
    for (qsizetype p = result.indexOf(sub); p >= 0; p = result.indexOf(sub, from)) {
        // Only the first character of a match is removed, and the search repeats until no match
        // remains. Deleting can create new matches, so "aaab" with "ab" shrinks to "b".
        result.remove(p, 1);
        // Only occurrences overlapping the deleted place can be new.
        from = qMax<qsizetype>(0, p - sub.size() + 1);
    }
    return result;
}

bool IsSearchChar(const QString &s)
{
    // The bounds are string comparisons, so a one-character s is inside when its code lies between
    // the codes of the bounds.
    const auto between = [&s](QStringView low, QStringView high) {
        return QStringView(s).compare(low) >= 0 && QStringView(s).compare(high) <= 0;
    };
    if (between(u"a", u"z") || between(u"A", u"Z") || between(u"а", u"я") || between(u"А", u"Я") ||
        between(u"0", u"9"))
        return true;
    // ё and Ё are listed here because their codes lie outside the а-я and А-Я ranges.
    static const QStringList extra = {
        QStringLiteral("-"), QStringLiteral("_"),  QStringLiteral("."), QStringLiteral(","),
        QStringLiteral(" "), QStringLiteral("+"),  QStringLiteral("="), QStringLiteral("*"),
        QStringLiteral("%"), QStringLiteral("ё"),  QStringLiteral("Ё"), QStringLiteral("'"),
        QStringLiteral("/"), QStringLiteral("\\"), QStringLiteral("("), QStringLiteral(")")};
    return extra.contains(s);
}

QString UpperKey(const QString &s)
{
    // Works on the little-endian byte image of the text and looks only at its first
    // Length(s) bytes; each such byte is upper-cased as a Windows-1251 character.
    QString result = s;
    // Example: "ab" has two code units, so byteCount is 2. Only the two bytes of 'a' are visited,
    // and the result is "Ab".
    const qsizetype byteCount = s.size();
    for (qsizetype b = 0; b < byteCount; ++b) {
        const qsizetype i = b / 2;
        const int shift = (b % 2) * 8;
        char16_t unit = result.at(i).unicode();
        const int byte = (unit >> shift) & 0xFF;
        int changed = byte;
        if ((byte >= 97 && byte <= 122) || byte >= 224)
            changed = byte - 32;
        else if (byte == 184)
            changed = 168;
        if (changed != byte) {
            // Only the visited byte is replaced; the other byte of the code unit is kept.
            unit = char16_t((unit & ~(0xFF << shift)) | (changed << shift));
            result[i] = QChar(unit);
        }
    }
    return result;
}

} // namespace ovutil
