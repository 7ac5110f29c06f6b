// Amounts and whole numbers in Russian words.
#include "TFunctions.h"

#include "dataaccess/ovStrUtils.h"
#include "net/OvError.h"
#include "text/TextLoading.h"

#include <cmath>

using namespace ovutil;

namespace
{
// Each table is indexed by the digit minus one; a zero digit never reaches them.
const char *const kHundreds[] = {"сто",      "двести",  "триста",    "четыреста", "пятьсот",
                                 "шестьсот", "семьсот", "восемьсот", "девятьсот"};
const char *const kTens[] = {"десять",     "двадцать",  "тридцать",    "сорок",    "пятьдесят",
                             "шестьдесят", "семьдесят", "восемьдесят", "девяносто"};
const char *const kTeens[] = {"одиннадцать", "двенадцать", "тринадцать",   "четырнадцать", "пятнадцать",
                              "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"};
const char *const kUnitsMasculine[] = {"один",  "два",  "три",    "четыре", "пять",
                                       "шесть", "семь", "восемь", "девять"};
const char *const kUnitsFeminine[] = {"одна",  "две",  "три",    "четыре", "пять",
                                      "шесть", "семь", "восемь", "девять"};
// Plural, form for 1, form for 2 to 4; the units group has none.
const char *const kGroups[][3] = {{"", "", ""},
                                  {"тысяч", "тысяча", "тысячи"},
                                  {"миллионов", "миллион", "миллиона"},
                                  {"миллиардов", "миллиард", "миллиарда"}};
enum { kUnits = 0, kThousands = 1, kMillions = 2, kBillions = 3 };

QString word(const char *w)
{
    return QString::fromUtf8(w);
}

// Empty words are skipped, so an empty group form or an empty triad adds no stray space to the
// joined text.
void add(QStringList &words, const QString &w)
{
    if (!w.isEmpty())
        words << w;
}

// 0 = form for 1, 1 = form for 2 to 4, 2 = plural, by the last two digits.
int formOf(qint64 n)
{
    // Only the last two digits count: 21 gives 0, 23 gives 1, 112 gives 2 (t is 12), 25 gives 2.
    const qint64 t = n % 100;
    if (t % 10 == 1 && t != 11)
        return 0;
    if (t % 10 >= 2 && t % 10 <= 4 && (t < 12 || t > 14))
        return 1;
    return 2;
}

[[noreturn]] void outOfRange(double amount)
{
    // The message carries the rejected amount with four decimals.
    throw ovnet::OvError(TextByKey(QStringLiteral("repsumrange")) + u' ' + QString::number(amount, 'f', 4));
}
} // namespace

// Takes t from 0 to 999. For example, 512 gives "пятьсот двенадцать", and because d is 1 the group
// takes its plural form. A zero in the units group gives an empty string.
QString TFunctions::TriadToWords(int t, bool masculine, int group)
{
    const int h = t / 100, d = (t % 100) / 10, u = t % 10;
    QStringList words;
    if (h > 0)
        words << word(kHundreds[h - 1]);
    // A tens digit of 1 with units 1 to 9 is a teen word. Ten itself (d 1, u 0) falls to kTens[0].
    if (d == 1 && u > 0)
        words << word(kTeens[u - 1]);
    else if (d > 0)
        words << word(kTens[d - 1]);
    if (u > 0 && d != 1)
        words << word(masculine ? kUnitsMasculine[u - 1] : kUnitsFeminine[u - 1]);
    const char *const *forms = kGroups[group];
    // The group form follows the same rule as formOf, but it reads only the triad's own last two
    // digits.
    if (u == 1 && d != 1)
        add(words, word(forms[1]));
    else if (u >= 2 && u <= 4 && d != 1)
        add(words, word(forms[2]));
    else
        add(words, word(forms[0]));
    return words.join(u' ');
}

QString TFunctions::NumberToWords(qint64 n, bool masculine)
{
    // Callers keep n at or below 2147483647, so b is at most 2.
    const qint64 b = n / 1000000000, m = (n % 1000000000) / 1000000, th = (n % 1000000) / 1000, un = n % 1000;
    QStringList words;
    if (b > 0)
        add(words, TriadToWords(int(b), true, kBillions));
    if (m > 0)
        add(words, TriadToWords(int(m), true, kMillions));
    // Thousands are feminine ("одна тысяча", "две тысячи"), whatever the caller asks for the
    // units.
    if (th > 0)
        add(words, TriadToWords(int(th), false, kThousands));
    // The units triad is always added, but for 0 it is empty. For example, 2001 gives "две тысячи
    // один", and n = 0 gives an empty string.
    add(words, TriadToWords(int(un), masculine, kUnits));
    return words.join(u' ');
}

QString TFunctions::IntegerWord(qint64 i)
{
    if (i < 0 || i > 2147483647)
        outOfRange(double(i));
    // Zero needs its own word because NumberToWords returns nothing for it.
    return i == 0 ? QStringLiteral("Ноль") : NumberToWords(i, true).toLower();
}

QString TFunctions::SumWord(double amount)
{
    if (!std::isfinite(amount) || amount < 0 || amount >= 2147483648.0)
        outOfRange(amount);
    // The amount as currency (four decimals), then rounded to whole kopecks, a half to the even one.
    const qint64 currency = std::llround(amount * 10000);
    qint64 kopecks = currency / 100;
    const qint64 rest = currency % 100;
    if (rest > 50 || (rest == 50 && kopecks % 2 != 0))
        ++kopecks;
    const qint64 r = kopecks / 100, k = kopecks % 100;
    // Rounding can pass the limit: 2147483647.999 rounds to 2147483648 roubles.
    if (r > 2147483647)
        outOfRange(amount);
    static const char *const roubles[] = {"рубль", "рубля", "рублей"};
    static const char *const kopeckWords[] = {"копейка", "копейки", "копеек"};
    const QString words = r == 0 ? QStringLiteral("Ноль") : NumberToWords(r, true);
    // Kopecks are always two digits. For example, 21.05 gives "Двадцать один рубль 05 копеек",
    // since formOf(21) is 0 and formOf(5) is 2.
    const QString text = words + u' ' + word(roubles[formOf(r)]) + u' ' +
                         QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')) + u' ' +
                         word(kopeckWords[formOf(k)]);
    // Only the first character goes through Upper; the rest keep the case NumberToWords gave them.
    return Upper(text.left(1)) + text.mid(1);
}
