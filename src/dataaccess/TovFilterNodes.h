#pragma once

// The filter evaluator's inner vocabulary, shared by its lexer, parser and evaluator: values of
// one row, literals with their conversions, and the expression tree.

#include "net/OvNumber.h"
#include "ovValue.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace ovfilter
{

using ovnet::OvDecimal;
using ovnet::OvNumber;

// compare*() result when the two values have no order (NULL, unconvertible text, NaN).
constexpr int kNoOrder = OvNumber::kNoOrder;

enum class CaseMap : quint8 { None, Upper, Lower };
enum class CmpOp : quint8 { Eq, Ne, Lt, Gt, Le, Ge };

using Num = OvNumber;
using ovvalue::DateTimeText;

inline char16_t mapChar(char16_t c, CaseMap cm)
{
    if (cm == CaseMap::None)
        return c;
    if (c < 128) {
        if (cm == CaseMap::Upper)
            return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    }
    // Per code unit on purpose: the mapped text keeps its length, so nothing is allocated.
    return cm == CaseMap::Upper ? QChar::toUpper(c) : QChar::toLower(c);
}

inline char16_t foldChar(char16_t c)
{
    if (c < 128)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return QChar::toCaseFolded(c);
}

inline char16_t keyChar(char16_t c, CaseMap cm, bool ci)
{
    const char16_t m = mapChar(c, cm);
    return ci ? foldChar(m) : m;
}

int compareStrings(QStringView a, CaseMap ca, QStringView b, CaseMap cb, bool ci);
// % is any run, _ is one character; the pattern is already case-mapped (and folded when ci).
bool likeMatch(QStringView s, CaseMap cm, bool ci, QStringView p);

struct Literal;

// One operand's value for one row; points into the row or the literal, owns nothing.
struct Val {
    enum Kind : quint8 { Null, Bool, Number, String, Date, Time, DateTime, Bytes, Other };
    Kind kind = Null;
    CaseMap cmap = CaseMap::None;
    Num num; // Bool (0 / 1) and Number
    QStringView str;
    QDate date;
    QTime time;
    const QByteArray *bytes = nullptr;
    const QVariant *cell = nullptr; // the row cell, for text conversion in LIKE
    const Literal *lit = nullptr;   // a literal's conversions are computed once at parse time
};

struct Literal {
    Val::Kind kind = Val::Null; // Null, Bool, Number or String
    QString text;
    Num num;
    // Conversions of a string literal, tried when it meets a cell of another type.
    std::optional<Num> asNum;
    std::optional<bool> asBool;
    std::optional<DateTimeText> asDateTime;
    std::optional<QTime> asTime;
    QByteArray asBytes;

    void setText(const QString &t)
    {
        kind = Val::String;
        text = t;
        asNum = OvNumber::parse(t);
        asBool = ovvalue::parseBool(t);
        asDateTime = ovvalue::parseDateTime(t);
        asTime = ovvalue::parseTime(t);
        asBytes = t.toUtf8();
    }

    Val value() const
    {
        Val v;
        v.kind = kind;
        v.lit = this;
        if (kind == Val::String)
            v.str = text;
        else
            v.num = num;
        return v;
    }
};

inline const int kDecimalTypeId = qMetaTypeId<OvDecimal>();

Val cellValue(const QVariant &cell, CaseMap cm);
std::optional<Num> toNum(const Val &v);
std::optional<Num> toBoolNum(const Val &v);
std::optional<DateTimeText> toDateTime(const Val &v);
std::optional<QTime> toTime(const Val &v);
int compareValues(const Val &a, const Val &b, bool ci);
bool truthOf(const Val &v);

struct Operand {
    bool isField = false;
    CaseMap cmap = CaseMap::None; // Upper()/Lower() around a field; the outermost one wins
    int column = -1;
    QString fieldName;
    Literal lit;
};

struct Node {
    enum Kind : quint8 { And, Or, Not, Compare, Like, IsNull, Truth };
    Kind kind = Truth;
    CmpOp op = CmpOp::Eq;
    bool negate = false; // NOT LIKE, IS NOT NULL
    std::vector<std::unique_ptr<Node>> children;
    Operand a;
    Operand b;
    QString pattern; // LIKE, case-mapped at parse time
};

// Throws TovFilterError naming the expression, the position and what went wrong.
[[noreturn]] void failAt(const QString &text, qsizetype pos, const QString &what);

} // namespace ovfilter
