/*
 * Runs a data-driven Qt Test suite over the ovutil string helpers and pins each helper's result
 * for ordinary, boundary and non-Latin input. Each *_data slot fills a table of named rows, and
 * its paired slot fetches one row at a time and compares the helper's output with the expected
 * column. Helpers that share a signature are reached through four name-to-function maps in the
 * anonymous namespace, so a row's fn column picks which helper runs and one slot covers a whole
 * family. Some slots check two helpers against the same expectation, so one row pins both.
 */
#include "dataaccess/ovStrUtils.h"
#include "net/OvError.h"

#include <functional>
#include <limits>
#include <QTest>
#include <stdexcept>

using namespace ovutil;

namespace
{

using TextFn = std::function<QString(const QString &)>;
using SizedFn = std::function<QString(const QString &, qsizetype)>;
using PadFn = std::function<QString(const QString &, qsizetype, const QString &)>;
using ReplaceFn = std::function<QString(const QString &source, const QString &s, const QString &dest)>;

// Builds the map once, on first call, as a function-local static. QMap::value returns an empty
// std::function for an unknown name, and calling that throws std::bad_function_call, so every fn
// string in textToText_data must match a key here exactly.
const QMap<QString, TextFn> &textFunctions()
{
    static const QMap<QString, TextFn> map = {
        {"Trim", Trim},
        {"Upper", Upper},
        {"Lower", Lower},
        {"Pretty", Pretty},
        {"PrettyEveryWord", PrettyEveryWord},
        {"StrPhone", StrPhone},
        {"StrPhoneCode", StrPhoneCode},
        {"StrPhoneNumber", StrPhoneNumber},
        {"UpperKey", UpperKey},
    };
    return map;
}

// Same lookup scheme as textFunctions, for helpers taking a text and a count; sized_data rows must
// use these three keys.
const QMap<QString, SizedFn> &sizedFunctions()
{
    static const QMap<QString, SizedFn> map = {
        {"StrLeft", StrLeft},
        {"StrRight", StrRight},
        {"StrShorten", StrShorten},
    };
    return map;
}

const QMap<QString, PadFn> &padFunctions()
{
    // Same lookup scheme, for helpers taking a text, a width and a filler string; pad_data rows
    // must use these three keys.
    static const QMap<QString, PadFn> map = {{"PadL", PadL}, {"PadR", PadR}, {"PadC", PadC}};
    return map;
}

const QMap<QString, ReplaceFn> &replaceFunctions()
{
    // StrReplace takes the text first, while StrTran and the StrTranWord helpers take the
    // searched-for string first. The lambda reorders the arguments so every replace_data row can
    // list source, text and dest in one column order.
    static const QMap<QString, ReplaceFn> map = {
        {"StrReplace", [](const QString &source, const QString &s,
                          const QString &dest) { return StrReplace(s, source, dest); }},
        {"StrTran", StrTran},
        {"StrTranWord", StrTranWord},
        {"StrTranWordNoUpper", StrTranWordNoUpper},
    };
    return map;
}

} // namespace

// Private slots are run by Qt Test in declaration order. A slot named X_data supplies the rows for
// slot X, which is then run once per row.
class TestOvStrUtils : public QObject
{
    Q_OBJECT

private slots:
    void textToText_data();
    void textToText();
    void subStr_data();
    void subStr();
    void sized_data();
    void sized();
    void pad_data();
    void pad();
    void replicate_data();
    void replicate();
    // Takes no data slot because it checks a single call that must throw rather than return.
    void replicateTooLongThrows();
    void replace_data();
    void replace();
    void empty_data();
    void empty();
    void isDigit_data();
    void isDigit();
    void occurs_data();
    void occurs();
    void posAt_data();
    void posAt();
    void words_data();
    void words();
    void wordAt_data();
    void wordAt();
    void strOrCondition_data();
    void strOrCondition();
    void strToList_data();
    void strToList();
    // Checks the overload that writes into a caller-supplied list instead of returning one.
    void strToListClearsTheList();
    void strToIntSafe_data();
    void strToIntSafe();
    void strDeleteAll_data();
    void strDeleteAll();
    void isSearchChar_data();
    void isSearchChar();
};

// clang-format off
void TestOvStrUtils::textToText_data()
{
    // Column order must match the order of the << values in every newRow below, or QFETCH reads
    // the wrong field.
    QTest::addColumn<QString>("fn");
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("expected");

    // Trim drops blanks and control characters such as \x01 from both ends. It does not treat the
    // no-break space U+00A0 as blank, so that character survives at the start of the next row.
    QTest::newRow("Trim controls and blanks") << "Trim" << " \t\r\n a b \x01" << "a b";
    QTest::newRow("Trim keeps no-break space") << "Trim" << "\u00A0x " << "\u00A0x";
    QTest::newRow("Trim all blank") << "Trim" << " \t " << "";

    QTest::newRow("Upper latin") << "Upper" << "abc" << "ABC";
    // Upper raises Latin and Cyrillic letters, ё included. The next row shows that é, ç and
    // Ukrainian і pass through unchanged, while Lower lowers all of them.
    QTest::newRow("Upper cyrillic and yo") << "Upper" << "ёлка, Ель!" << "ЁЛКА, ЕЛЬ!";
    QTest::newRow("Upper leaves other letters") << "Upper" << "éçі" << "éçі";
    QTest::newRow("Lower every letter") << "Lower" << "ABC ЁЛКА ÉÇІ" << "abc ёлка éçі";
    // The input starts with a character outside the basic plane, stored as a surrogate pair, and
    // Lower must lower it as one character.
    QTest::newRow("Lower outside the basic plane") << "Lower" << "𐐀B" << "𐐨b";

    QTest::newRow("Pretty empty") << "Pretty" << "" << "";
    // Pretty raises only the first character and lowers the rest, so the second word comes out as
    // иванов, not Иванов.
    QTest::newRow("Pretty cyrillic") << "Pretty" << "иВАН иВАНОВ" << "Иван иванов";
    // The first letter goes through the same limited upper-casing as Upper, so é stays small while
    // the rest is lowered.
    QTest::newRow("Pretty first letter outside Upper") << "Pretty" << "éCOLE" << "école";
    QTest::newRow("PrettyEveryWord") << "PrettyEveryWord" << "иван иВАНОВИЧ  пЕТР" << "Иван Иванович  Петр";
    // Only blanks start a new word; after '-' and '.' the letters are lowered like any inner
    // letter.
    QTest::newRow("PrettyEveryWord only blanks split") << "PrettyEveryWord" << "a-B c.D" << "A-b C.d";
    // A surrogate pair at the start of a word is kept whole and unchanged, while a pair inside the
    // word is lowered, as the next row shows.
    QTest::newRow("Pretty pair at the start kept whole") << "Pretty" << "𐐀BC" << "𐐀bc";
    QTest::newRow("Pretty pair inside lowered") << "Pretty" << "A𐐀" << "A𐐨";
    QTest::newRow("PrettyEveryWord pairs at word starts") << "PrettyEveryWord" << "ab 𐐀BC 𐐀" << "Ab 𐐀bc 𐐀";

    // Digits are grouped from the right: two pairs first, then groups of three. For example,
    // 12345678 yields 78, then 56, then 234, leaving 1 in front as 1-234-56-78. Two digits or
    // fewer come back untouched.
    QTest::newRow("StrPhone 7 digits") << "StrPhone" << "1234567" << "123-45-67";
    QTest::newRow("StrPhone 10 digits") << "StrPhone" << "4951234567" << "495-123-45-67";
    QTest::newRow("StrPhone 8 digits") << "StrPhone" << "12345678" << "1-234-56-78";
    QTest::newRow("StrPhone 5 digits") << "StrPhone" << "12345" << "1-23-45";
    QTest::newRow("StrPhone 3 digits") << "StrPhone" << "123" << "1-23";
    QTest::newRow("StrPhone 2 digits untouched") << "StrPhone" << "12" << "12";

    // The result is the text between the first '(' and the following ')', with inner blanks
    // trimmed. There is an empty result when no '(' exists or when the ')' comes before it.
    QTest::newRow("StrPhoneCode") << "StrPhoneCode" << "(495) 123-45-67" << "495";
    QTest::newRow("StrPhoneCode inner blanks") << "StrPhoneCode" << "( 812 ) 1" << "812";
    QTest::newRow("StrPhoneCode bracket not first") << "StrPhoneCode" << "8 (495) 123-45-67" << "495";
    QTest::newRow("StrPhoneCode no opening bracket") << "StrPhoneCode" << "495) 1" << "";
    QTest::newRow("StrPhoneCode brackets reversed") << "StrPhoneCode" << ")495(" << "";

    // Only the text after the closing bracket is used. There, blanks, letters, dots and commas are
    // dropped, while digits, '-' and '+' stay.
    QTest::newRow("StrPhoneNumber keeps lone signs") << "StrPhoneNumber" << "(495) 123-45-67" << "123-45-67";
    QTest::newRow("StrPhoneNumber without code") << "StrPhoneNumber" << "123 45 67" << "1234567";
    QTest::newRow("StrPhoneNumber drops separators") << "StrPhoneNumber" << "+7 (495) тел. 12,3+4" << "123+4";

    // The first half of the text, rounded up, is raised. For example, fEntityListForm has 15
    // characters, so the first 8 change, and the eighth, L, is already upper case. Likewise abc,
    // with 3 characters, gets 2 raised.
    QTest::newRow("UpperKey first half only") << "UpperKey" << "fEntityListForm" << "FENTITYListForm";
    QTest::newRow("UpperKey even length") << "UpperKey" << "grid" << "GRid";
    QTest::newRow("UpperKey odd length") << "UpperKey" << "abc" << "ABc";
    QTest::newRow("UpperKey one letter") << "UpperKey" << "q" << "Q";
    QTest::newRow("UpperKey empty") << "UpperKey" << "" << "";
    // The first five Cyrillic letters fall inside the raised half, yet they are expected to stay
    // as they are.
    QTest::newRow("UpperKey cyrillic unchanged") << "UpperKey" << "формаgrid" << "формаgrid";
    // Bytes 224-255 lose 32 and 184 becomes 168, whichever character they belong to.
    QTest::newRow("UpperKey latin-1 bytes") << "UpperKey" << "ÿ¸àxx" << "ß¨Àxx";
    // The text has 3 characters, so only the first two are changed and the final z stays lower
    // case.
    QTest::newRow("UpperKey high byte") << "UpperKey" << "愀zz" << "䄀Zz";
}
// clang-format on

void TestOvStrUtils::textToText()
{
    QFETCH(QString, fn);
    QFETCH(QString, s);
    QFETCH(QString, expected);
    // The fn column selects the helper from the map, and the call's result is compared with
    // expected.
    QCOMPARE(textFunctions().value(fn)(s), expected);
}

// clang-format off
void TestOvStrUtils::subStr_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<qsizetype>("n1");
    QTest::addColumn<qsizetype>("n2");
    QTest::addColumn<QString>("expected");

    // Positions are 1-based, and a start of zero or below counts as 1. A start past the last
    // character gives an empty string. A count running past the end is cut, so abc from 2 with
    // count 10 gives bc, and a negative count gives empty.
    QTest::newRow("from 0 counts as 1") << "abcdef" << qsizetype(0) << qsizetype(2) << "ab";
    QTest::newRow("negative from") << "abcdef" << qsizetype(-5) << qsizetype(3) << "abc";
    QTest::newRow("past the end") << "abc" << qsizetype(5) << qsizetype(1) << "";
    QTest::newRow("just past the end") << "abc" << qsizetype(4) << qsizetype(1) << "";
    QTest::newRow("count cut at end") << "abc" << qsizetype(2) << qsizetype(10) << "bc";
    QTest::newRow("negative count") << "abc" << qsizetype(2) << qsizetype(-1) << "";
    QTest::newRow("last char") << "abc" << qsizetype(3) << qsizetype(1) << "c";
}
// clang-format on

void TestOvStrUtils::subStr()
{
    QFETCH(QString, s);
    QFETCH(qsizetype, n1);
    QFETCH(qsizetype, n2);
    QFETCH(QString, expected);
    QCOMPARE(SubStr(s, n1, n2), expected);
}

// clang-format off
void TestOvStrUtils::sized_data()
{
    QTest::addColumn<QString>("fn");
    QTest::addColumn<QString>("s");
    QTest::addColumn<qsizetype>("n");
    QTest::addColumn<QString>("expected");

    // StrLeft and StrRight clamp the count to 0..length, so negative counts give an empty string
    // and oversized counts give the whole text.
    QTest::newRow("StrLeft") << "StrLeft" << "abc" << qsizetype(2) << "ab";
    QTest::newRow("StrLeft zero") << "StrLeft" << "abc" << qsizetype(0) << "";
    QTest::newRow("StrLeft negative") << "StrLeft" << "abc" << qsizetype(-2) << "";
    QTest::newRow("StrLeft too long") << "StrLeft" << "abc" << qsizetype(5) << "abc";
    QTest::newRow("StrRight") << "StrRight" << "abc" << qsizetype(2) << "bc";
    QTest::newRow("StrRight negative") << "StrRight" << "abc" << qsizetype(-1) << "";
    QTest::newRow("StrRight too long") << "StrRight" << "abc" << qsizetype(9) << "abc";
    // StrShorten keeps the first n characters and appends "..." only when the text is longer than
    // n. Here the 16-character title is cut to its first 10 characters. With n = 0, only the dots
    // remain.
    QTest::newRow("StrShorten cut") << "StrShorten" << "Справочник услуг" << qsizetype(10) << "Справочник...";
    QTest::newRow("StrShorten exact length") << "StrShorten" << "abc" << qsizetype(3) << "abc";
    QTest::newRow("StrShorten shorter") << "StrShorten" << "abc" << qsizetype(25) << "abc";
    QTest::newRow("StrShorten zero") << "StrShorten" << "abc" << qsizetype(0) << "...";
}
// clang-format on

void TestOvStrUtils::sized()
{
    QFETCH(QString, fn);
    QFETCH(QString, s);
    QFETCH(qsizetype, n);
    QFETCH(QString, expected);
    QCOMPARE(sizedFunctions().value(fn)(s, n), expected);
}

// clang-format off
void TestOvStrUtils::pad_data()
{
    QTest::addColumn<QString>("fn");
    QTest::addColumn<QString>("s");
    QTest::addColumn<qsizetype>("n");
    QTest::addColumn<QString>("c");
    QTest::addColumn<QString>("expected");

    // When the text is longer than the width, PadL keeps the rightmost characters and PadR keeps
    // the leftmost. A zero or negative width gives an empty string.
    QTest::newRow("PadL cuts from the left") << "PadL" << "12345" << qsizetype(3) << "0" << "345";
    QTest::newRow("PadR cuts from the right") << "PadR" << "12345" << qsizetype(3) << "0" << "123";
    QTest::newRow("PadL fills") << "PadL" << "7" << qsizetype(3) << "0" << "007";
    QTest::newRow("PadR fills") << "PadR" << "7" << qsizetype(3) << "0" << "700";
    QTest::newRow("PadL zero width") << "PadL" << "7" << qsizetype(0) << "0" << "";
    QTest::newRow("PadR negative width") << "PadR" << "7" << qsizetype(-3) << "0" << "";
    // An empty filler adds nothing, so the result may stay shorter than the width.
    QTest::newRow("PadL empty filler") << "PadL" << "7" << qsizetype(3) << "" << "7";
    // The filler is repeated whole, once per missing character. Here "a" is short by 2 at width 3,
    // so "xy" is added twice and the result exceeds the width.
    QTest::newRow("PadR long filler") << "PadR" << "a" << qsizetype(3) << "xy" << "axyxy";
    // PadC splits the surplus with the odd character on the right. For example, "ab" at width 7 is
    // short by 5, which gives 2 stars on the left and 3 on the right.
    QTest::newRow("PadC odd surplus right") << "PadC" << "ab" << qsizetype(7) << "*" << "**ab***";
    QTest::newRow("PadC even surplus") << "PadC" << "abc" << qsizetype(7) << "*" << "**abc**";
    QTest::newRow("PadC one short") << "PadC" << "abc" << qsizetype(4) << "*" << "abc*";
    QTest::newRow("PadC too long") << "PadC" << "abcdef" << qsizetype(3) << "*" << "abc";
    // With a two-character filler at width 6, the expected result has four filler characters on
    // the left and none on the right.
    QTest::newRow("PadC long filler") << "PadC" << "ab" << qsizetype(6) << "--" << "----ab";
}
// clang-format on

void TestOvStrUtils::pad()
{
    QFETCH(QString, fn);
    QFETCH(QString, s);
    QFETCH(qsizetype, n);
    QFETCH(QString, c);
    QFETCH(QString, expected);
    QCOMPARE(padFunctions().value(fn)(s, n, c), expected);
}

// clang-format off
void TestOvStrUtils::replicate_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<qsizetype>("n");
    QTest::addColumn<QString>("expected");

    // Replicate and StrReplicate are both checked against each row. Zero or negative counts give
    // an empty string.
    QTest::newRow("three times") << "ab" << qsizetype(3) << "ababab";
    QTest::newRow("once") << "ab" << qsizetype(1) << "ab";
    QTest::newRow("zero") << "ab" << qsizetype(0) << "";
    QTest::newRow("negative") << "ab" << qsizetype(-1) << "";
    QTest::newRow("empty text") << "" << qsizetype(5) << "";
    // An empty text with the largest count must return an empty string without throwing, unlike
    // the non-empty case in replicateTooLongThrows.
    QTest::newRow("empty text huge count") << "" << std::numeric_limits<qsizetype>::max() << "";
}
// clang-format on

void TestOvStrUtils::replicate()
{
    QFETCH(QString, s);
    QFETCH(qsizetype, n);
    QFETCH(QString, expected);
    QCOMPARE(Replicate(s, n), expected);
    QCOMPARE(StrReplicate(s, n), expected);
}

void TestOvStrUtils::replicateTooLongThrows()
{
    // "ab" repeated max/2 times would need about as many characters as qsizetype can count, more
    // than a QString can hold. The helper is expected to report this as ovnet::OvError.
    QVERIFY_THROWS_EXCEPTION(ovnet::OvError, Replicate("ab", std::numeric_limits<qsizetype>::max() / 2));
}

// clang-format off
void TestOvStrUtils::replace_data()
{
    QTest::addColumn<QString>("fn");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QString>("expected");

    // Matches are replaced left to right without overlap, so in "aaa" only the first "aa" becomes
    // "b". Matching is case-sensitive.
    QTest::newRow("StrReplace left to right") << "StrReplace" << "aa" << "aaa" << "b" << "ba";
    QTest::newRow("StrReplace case-sensitive") << "StrReplace" << "a" << "aAa" << "b" << "bAb";
    // The inserted text is not searched again, so a replacement containing the searched string
    // does not loop. An empty search string leaves the text as it is.
    QTest::newRow("StrReplace not rescanned") << "StrReplace" << "a" << "ab" << "aa" << "aab";
    QTest::newRow("StrReplace empty source") << "StrReplace" << "" << "abc" << "x" << "abc";
    QTest::newRow("StrTran same replacement") << "StrTran" << "ид" << "ид=ид" << "N" << "N=N";

    // StrTranWord replaces whole words only and ignores case, so ID and id change while idx does
    // not. StrTranWordNoUpper needs the exact case.
    QTest::newRow("StrTranWord ignores case") << "StrTranWord" << "id" << "ID=idx; id" << "N" << "N=idx; N";
    QTest::newRow("NoUpper exact case") << "StrTranWordNoUpper" << "id" << "ID=idx; id" << "N" << "ID=idx; N";
    // For StrTranWord, '.' counts as part of a word, so a.id is not matched. For the NoUpper
    // variant, '.' separates words, so a.ID becomes a.x.
    QTest::newRow("dot is a word char") << "StrTranWord" << "ID" << "a.id, id" << "T.ID" << "a.id, T.ID";
    QTest::newRow("NoUpper dot separates") << "StrTranWordNoUpper" << "ID" << "a.ID" << "x" << "a.x";
    QTest::newRow("NoUpper no loop") << "StrTranWordNoUpper" << "ID" << "ID,ID" << "T.ID" << "T.ID,T.ID";
    QTest::newRow("StrTranWord dest holds source") << "StrTranWord" << "a" << "a a" << "-a" << "-a -a";
    // Case folding also covers Cyrillic, so КОД is replaced, while Кодекс is a longer word and '_'
    // glues код_1 into one word.
    QTest::newRow("cyrillic") << "StrTranWord" << "код" << "Кодекс КОД код_1" << "X" << "Кодекс X код_1";
    // ё counts as a letter next to x for the NoUpper variant, so ёx is not a separate x. In the
    // next row, digits likewise count as word characters.
    QTest::newRow("NoUpper small yo neighbour") << "StrTranWordNoUpper" << "x" << "ёx x" << "y" << "ёx y";
    QTest::newRow("StrTranWord digits neighbours") << "StrTranWord" << "a" << "a1 2a a" << "b" << "a1 2a b";
    // "aa" inside "aaa" is not a whole word, so only the standalone "aa" changes.
    QTest::newRow("overlapping candidates") << "StrTranWord" << "aa" << "aaa aa" << "b" << "aaa b";
    // An empty dest removes each word and leaves its separating blanks. An empty source or a
    // missing word leaves the text unchanged.
    QTest::newRow("StrTranWord empty dest") << "StrTranWord" << "a" << "a a a" << "" << "  ";
    QTest::newRow("StrTranWord empty source") << "StrTranWord" << "" << "a b" << "x" << "a b";
    QTest::newRow("StrTranWord not found") << "StrTranWord" << "zz" << "a b" << "x" << "a b";
}
// clang-format on

void TestOvStrUtils::replace()
{
    QFETCH(QString, fn);
    QFETCH(QString, source);
    QFETCH(QString, s);
    QFETCH(QString, dest);
    QFETCH(QString, expected);
    QCOMPARE(replaceFunctions().value(fn)(source, s, dest), expected);
}

// clang-format off
void TestOvStrUtils::empty_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<bool>("expected");

    // Empty is true for text made only of blanks and control characters. As with Trim, a no-break
    // space counts as content.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("controls and blanks") << " \t\r\n\x01" << true;
    QTest::newRow("no-break space") << "\u00A0" << false;
    QTest::newRow("text") << " x " << false;
}
// clang-format on

void TestOvStrUtils::empty()
{
    QFETCH(QString, s);
    QFETCH(bool, expected);
    QCOMPARE(Empty(s), expected);
}

// clang-format off
void TestOvStrUtils::isDigit_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("expected");

    // Either ',' or '.' may separate the fraction, but only once. Blanks are allowed only around
    // the number.
    QTest::newRow("decimal comma") << QVariant("12,5") << true;
    QTest::newRow("negative") << QVariant("-3") << true;
    // A lone sign is accepted, and a separator right after a sign is accepted, as in -.5. A
    // separator at the very start or end of the digits is rejected.
    QTest::newRow("lone plus") << QVariant("+") << true;
    QTest::newRow("lone minus") << QVariant("-") << true;
    QTest::newRow("padded") << QVariant("  7 ") << true;
    QTest::newRow("sign then separator") << QVariant("-.5") << true;
    QTest::newRow("two separators") << QVariant("1.2.3") << false;
    QTest::newRow("comma and dot") << QVariant("1,2.3") << false;
    QTest::newRow("leading dot") << QVariant(".5") << false;
    QTest::newRow("trailing dot") << QVariant("5.") << false;
    QTest::newRow("trailing comma") << QVariant("5,") << false;
    QTest::newRow("letter") << QVariant("1a") << false;
    QTest::newRow("inner blank") << QVariant("1 2") << false;
    QTest::newRow("two signs") << QVariant("+-1") << false;
    QTest::newRow("sign at end") << QVariant("1-") << false;
    // Only ASCII digits count, so Arabic-Indic digits are rejected.
    QTest::newRow("non-ASCII digits") << QVariant("١٢") << false;
    QTest::newRow("empty") << QVariant("") << false;
    // A null QVariant is rejected, while numeric variants are accepted through their text form.
    QTest::newRow("null value") << QVariant() << false;
    QTest::newRow("integer value") << QVariant(42) << true;
    QTest::newRow("double value") << QVariant(-12.5) << true;
}
// clang-format on

void TestOvStrUtils::isDigit()
{
    QFETCH(QVariant, value);
    QFETCH(bool, expected);
    QCOMPARE(IsDigit(value), expected);
    // IsAlpha is checked as the exact negation of IsDigit on the string form of the value. Every
    // row therefore pins IsAlpha too, so IsAlpha is expected to be true for an empty string and
    // for a null variant's empty text.
    QCOMPARE(IsAlpha(value.toString()), !expected);
}

// clang-format off
void TestOvStrUtils::occurs_data()
{
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("s");
    QTest::addColumn<qsizetype>("expected");

    // Occurrences are counted without overlap and case-sensitively, so "aa" appears once in "aaa"
    // and twice in "aaaa". An empty sub counts as 0. At must give the same count as Occurs.
    QTest::newRow("non-overlapping") << "aa" << "aaa" << qsizetype(1);
    QTest::newRow("two of four") << "aa" << "aaaa" << qsizetype(2);
    QTest::newRow("empty sub") << "" << "abc" << qsizetype(0);
    QTest::newRow("empty text") << "a" << "" << qsizetype(0);
    QTest::newRow("spread") << "ab" << "abcabxab" << qsizetype(3);
    QTest::newRow("case-sensitive") << "A" << "aAa" << qsizetype(1);
    QTest::newRow("sub longer") << "abcd" << "abc" << qsizetype(0);
}
// clang-format on

void TestOvStrUtils::occurs()
{
    QFETCH(QString, sub);
    QFETCH(QString, s);
    QFETCH(qsizetype, expected);
    QCOMPARE(Occurs(sub, s), expected);
    QCOMPARE(At(sub, s), expected);
}

// clang-format off
void TestOvStrUtils::posAt_data()
{
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("s");
    QTest::addColumn<qsizetype>("n");
    QTest::addColumn<qsizetype>("expected");

    // PosAt returns the 1-based start of the n-th match, or 0 when there is none. For "aa" in
    // "aaaa", the second match is expected at 2, overlapping the first.
    QTest::newRow("first") << "aa" << "aaaa" << qsizetype(1) << qsizetype(1);
    QTest::newRow("overlapping walk") << "aa" << "aaaa" << qsizetype(2) << qsizetype(2);
    // With n = 3 the result is 0 even though "aa" also starts at position 3. Occurs gives 2 for
    // this pair.
    QTest::newRow("more than Occurs") << "aa" << "aaaa" << qsizetype(3) << qsizetype(0);
    QTest::newRow("second apart") << "b" << "abcb" << qsizetype(2) << qsizetype(4);
    // An n of zero or below, an absent sub and an empty sub all give 0.
    QTest::newRow("zero N") << "b" << "abcb" << qsizetype(0) << qsizetype(0);
    QTest::newRow("negative N") << "b" << "abcb" << qsizetype(-1) << qsizetype(0);
    QTest::newRow("absent") << "x" << "abc" << qsizetype(1) << qsizetype(0);
    QTest::newRow("empty sub") << "" << "abc" << qsizetype(1) << qsizetype(0);
}
// clang-format on

void TestOvStrUtils::posAt()
{
    QFETCH(QString, sub);
    QFETCH(QString, s);
    QFETCH(qsizetype, n);
    QFETCH(qsizetype, expected);
    QCOMPARE(PosAt(sub, s, n), expected);
}

// clang-format off
void TestOvStrUtils::words_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("delim");
    QTest::addColumn<qsizetype>("expected");

    // Runs of delimiters count as one break, and leading or trailing delimiters add no word. So "
    // a  bb c " has 3 words.
    QTest::newRow("runs of blanks") << "  a  bb c " << " " << qsizetype(3);
    QTest::newRow("empty") << "" << " " << qsizetype(0);
    QTest::newRow("only delimiters") << "   " << " " << qsizetype(0);
    // Only the first character of delim is used, so ";x" splits on ';' alone. An empty delim
    // leaves the whole text as one word.
    QTest::newRow("first delimiter char only") << "a;b;;c" << ";x" << qsizetype(3);
    QTest::newRow("no delimiter: one word") << "a b" << "" << qsizetype(1);
}
// clang-format on

void TestOvStrUtils::words()
{
    QFETCH(QString, s);
    QFETCH(QString, delim);
    QFETCH(qsizetype, expected);
    QCOMPARE(WordCount(s, delim), expected);
}

// clang-format off
void TestOvStrUtils::wordAt_data()
{
    QTest::addColumn<qsizetype>("n");
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("delim");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<QString>("word");

    // Positions are 1-based. In "  a  bb c ", a sits at 3, blanks follow at 4 and 5, so bb starts
    // at 6 and c at 9. A word number that is zero or beyond the count gives position 0 and an
    // empty word.
    QTest::newRow("second word") << qsizetype(2) << "  a  bb c " << " " << qsizetype(6) << "bb";
    QTest::newRow("last word") << qsizetype(3) << "  a  bb c " << " " << qsizetype(9) << "c";
    QTest::newRow("first word") << qsizetype(1) << "a b" << " " << qsizetype(1) << "a";
    QTest::newRow("beyond") << qsizetype(4) << "a b" << " " << qsizetype(0) << "";
    QTest::newRow("zero") << qsizetype(0) << "a b" << " " << qsizetype(0) << "";
    QTest::newRow("other delimiter") << qsizetype(2) << "12;;34;5" << ";" << qsizetype(5) << "34";
}
// clang-format on

void TestOvStrUtils::wordAt()
{
    QFETCH(qsizetype, n);
    QFETCH(QString, s);
    QFETCH(QString, delim);
    QFETCH(qsizetype, position);
    QFETCH(QString, word);
    QCOMPARE(WordPosition(n, s, delim), position);
    QCOMPARE(ExtractWord(n, s, delim), word);
}

// clang-format off
void TestOvStrUtils::strOrCondition_data()
{
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // Values are split on ';' and ',' and joined as "field = value" terms with OR inside one pair
    // of brackets. Input with no values gives an empty string rather than "()".
    QTest::newRow("mixed separators") << "5; 7,9" << "ID" << "(ID = 5 OR ID = 7 OR ID = 9)";
    QTest::newRow("single") << "12" << "t.Id" << "(t.Id = 12)";
    QTest::newRow("only separators") << " ; , " << "ID" << "";
    QTest::newRow("empty") << "" << "ID" << "";
    QTest::newRow("runs of separators") << ",,,5,,;;6," << "ID" << "(ID = 5 OR ID = 6)";
    // Blanks are removed rather than treated as separators, so "1 2" becomes the single value 12.
    QTest::newRow("inner blanks removed") << "1 2, 3" << "ID" << "(ID = 12 OR ID = 3)";
}
// clang-format on

void TestOvStrUtils::strOrCondition()
{
    QFETCH(QString, values);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QCOMPARE(StrOrCondition(values, field), expected);
}

// clang-format off
void TestOvStrUtils::strToList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<QStringList>("expected");

    // Empty pieces between adjacent separators are kept. Empty text gives an empty list, not a
    // list holding one empty string.
    QTest::newRow("three pieces") << "a;b;c" << QChar(';') << QStringList{"a", "b", "c"};
    QTest::newRow("empty piece kept") << "a;;b" << QChar(';') << QStringList{"a", "", "b"};
    QTest::newRow("no separator") << "abc" << QChar(';') << QStringList{"abc"};
    QTest::newRow("empty text") << "" << QChar(';') << QStringList{};
    // The separator is matched ignoring case, so 'x' also splits at 'X'.
    QTest::newRow("separator ignoring case") << "aXbxc" << QChar('x') << QStringList{"a", "b", "c"};
}
// clang-format on

void TestOvStrUtils::strToList()
{
    QFETCH(QString, text);
    QFETCH(QChar, sep);
    QFETCH(QStringList, expected);
    QCOMPARE(StrToList(text, sep), expected);
}

void TestOvStrUtils::strToListClearsTheList()
{
    // The list starts with a stale entry, and after the call it must hold only the new pieces, so
    // this overload replaces the content instead of appending.
    QStringList list{"old"};
    StrToList("x,y", QChar(','), list);
    QCOMPARE(list, (QStringList{"x", "y"}));
}

// clang-format off
void TestOvStrUtils::strToIntSafe_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<int>("expected");

    // Surrounding blanks are trimmed and a leading '+' or '-' is accepted. Any other character, a
    // fraction, or a value outside the int range yields 0.
    QTest::newRow("padded") << " 42 " << 42;
    QTest::newRow("negative") << "-7" << -7;
    QTest::newRow("plus") << "+7" << 7;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("blank") << " \t" << 0;
    QTest::newRow("trailing letter") << "12a" << 0;
    QTest::newRow("fraction") << "1.5" << 0;
    // Both int limits are accepted exactly, and one past the maximum already gives 0.
    QTest::newRow("max") << "2147483647" << std::numeric_limits<int>::max();
    QTest::newRow("min") << "-2147483648" << std::numeric_limits<int>::min();
    QTest::newRow("overflow") << "2147483648" << 0;
}
// clang-format on

void TestOvStrUtils::strToIntSafe()
{
    QFETCH(QString, s);
    QFETCH(int, expected);
    QCOMPARE(StrToIntSafe(s), expected);
}

// clang-format off
void TestOvStrUtils::strDeleteAll_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("expected");

    // Every occurrence of sub is removed, including repeated ones. An absent or empty sub leaves
    // the text unchanged.
    QTest::newRow("menu accelerator") << "&Файл" << "&" << "Файл";
    QTest::newRow("every occurrence") << "a&&b&" << "&" << "ab";
    QTest::newRow("longer sub repeated") << "aabb" << "ab" << "bb";
    QTest::newRow("absent") << "abc" << "x" << "abc";
    QTest::newRow("empty sub") << "abc" << "" << "abc";
}
// clang-format on

void TestOvStrUtils::strDeleteAll()
{
    QFETCH(QString, s);
    QFETCH(QString, sub);
    QFETCH(QString, expected);
    QCOMPARE(StrDeleteAll(s, sub), expected);
}

// clang-format off
void TestOvStrUtils::isSearchChar_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<bool>("expected");

    // Each entry becomes its own row named after its input, so a failure report shows which string
    // was misjudged. Both lists include two-character inputs, which can land on either side.
    const char *yes[] = {"a", "z", "A", "Z", "ж", "я", "А", "Я", "0", "9",  "ё", "Ё", "-", "_",
                         ".", ",", " ", "+", "=", "*", "%", "'", "/", "\\", "(", ")", "ab"};
    for (const char *s : yes)
        QTest::addRow("yes %s", s) << QString::fromUtf8(s) << true;
    const char *no[] = {"", "!", "#", "[", "{", "zz", "é", "\"", "—", "?", "яя"};
    for (const char *s : no)
        QTest::addRow("no %s", s) << QString::fromUtf8(s) << false;
}
// clang-format on

void TestOvStrUtils::isSearchChar()
{
    QFETCH(QString, s);
    QFETCH(bool, expected);
    QCOMPARE(IsSearchChar(s), expected);
}

// Generates main without creating a QApplication, which suits a suite that uses no GUI or event
// loop.
QTEST_APPLESS_MAIN(TestOvStrUtils)
#include "tst_ovstrutils.moc"
