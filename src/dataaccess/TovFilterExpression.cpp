#include "TovFilterExpression.h"

#include "OvNumber.h"
#include "ovValue.h"

#include <cmath>
#include <limits>
#include <optional>
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <vector>

using ovnet::OvDecimal;
using ovnet::OvNumber;

TovFilterError::TovFilterError(const QString &message) : std::runtime_error(message.toUtf8().toStdString()) {}

namespace
{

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

int compareStrings(QStringView a, CaseMap ca, QStringView b, CaseMap cb, bool ci)
{
    if (ca == CaseMap::None && cb == CaseMap::None) {
        const int r = a.compare(b, ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = keyChar(a[i].unicode(), ca, ci);
        const char16_t y = keyChar(b[i].unicode(), cb, ci);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// % is any run, _ is one character; the pattern is already case-mapped (and folded when ci).
bool likeMatch(QStringView s, CaseMap cm, bool ci, QStringView p)
{
    qsizetype si = 0;
    qsizetype pi = 0;
    qsizetype starP = -1;
    qsizetype starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == u'%') {
            starP = ++pi;
            starS = si;
            continue;
        }
        if (pi < p.size() && (p[pi] == u'_' || keyChar(s[si].unicode(), cm, ci) == p[pi].unicode())) {
            ++si;
            ++pi;
            continue;
        }
        if (starP < 0)
            return false;
        pi = starP;
        si = ++starS;
    }
    while (pi < p.size() && p[pi] == u'%')
        ++pi;
    return pi == p.size();
}

// ---- values -------------------------------------------------------------------------------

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

const int kDecimalTypeId = qMetaTypeId<OvDecimal>();

Val cellValue(const QVariant &cell, CaseMap cm)
{
    Val v;
    v.cell = &cell;
    v.cmap = cm;
    const void *p = cell.constData();
    switch (cell.typeId()) {
    case QMetaType::UnknownType:
        v.kind = Val::Null;
        break;
    case QMetaType::LongLong:
        v.kind = Val::Number;
        v.num = Num::ofInt(*static_cast<const qlonglong *>(p));
        break;
    case QMetaType::Int:
        v.kind = Val::Number;
        v.num = Num::ofInt(*static_cast<const int *>(p));
        break;
    case QMetaType::UInt:
        v.kind = Val::Number;
        v.num = Num::ofInt(*static_cast<const uint *>(p));
        break;
    case QMetaType::Short:
        v.kind = Val::Number;
        v.num = Num::ofInt(*static_cast<const short *>(p));
        break;
    case QMetaType::ULongLong: {
        const qulonglong u = *static_cast<const qulonglong *>(p);
        v.kind = Val::Number;
        v.num = u > qulonglong(std::numeric_limits<qint64>::max()) ? Num::ofDouble(double(u))
                                                                   : Num::ofInt(qint64(u));
        break;
    }
    case QMetaType::Double:
        v.kind = Val::Number;
        v.num = Num::ofDouble(*static_cast<const double *>(p));
        break;
    case QMetaType::Float:
        v.kind = Val::Number;
        v.num = Num::ofDouble(*static_cast<const float *>(p));
        break;
    case QMetaType::Bool:
        v.kind = Val::Bool;
        v.num = Num::ofInt(*static_cast<const bool *>(p) ? 1 : 0);
        break;
    case QMetaType::QString:
        v.kind = Val::String;
        v.str = *static_cast<const QString *>(p);
        break;
    case QMetaType::QDate:
        v.kind = Val::Date;
        v.date = *static_cast<const QDate *>(p);
        v.time = QTime(0, 0);
        break;
    case QMetaType::QTime:
        v.kind = Val::Time;
        v.time = *static_cast<const QTime *>(p);
        break;
    case QMetaType::QDateTime: {
        const QDateTime &dt = *static_cast<const QDateTime *>(p);
        v.kind = Val::DateTime;
        v.date = dt.date();
        v.time = dt.time();
        break;
    }
    case QMetaType::QByteArray:
        v.kind = Val::Bytes;
        v.bytes = static_cast<const QByteArray *>(p);
        break;
    default:
        if (cell.typeId() == kDecimalTypeId) {
            v.kind = Val::Number;
            v.num = Num::ofDecimal(*static_cast<const OvDecimal *>(p));
        } else {
            v.kind = Val::Other;
        }
        break;
    }
    return v;
}

std::optional<Num> toNum(const Val &v)
{
    if (v.kind == Val::Number || v.kind == Val::Bool)
        return v.num;
    if (v.kind == Val::String)
        return v.lit ? v.lit->asNum : OvNumber::parse(v.str);
    return std::nullopt;
}

std::optional<Num> toBoolNum(const Val &v)
{
    if (v.kind == Val::String) {
        const auto b = v.lit ? v.lit->asBool : ovvalue::parseBool(v.str);
        if (b)
            return Num::ofInt(*b);
        return std::nullopt;
    }
    return toNum(v);
}

std::optional<DateTimeText> toDateTime(const Val &v)
{
    if (v.kind == Val::Date || v.kind == Val::DateTime)
        return DateTimeText{v.date, v.time};
    if (v.kind == Val::String)
        return v.lit ? v.lit->asDateTime : ovvalue::parseDateTime(v.str);
    return std::nullopt;
}

std::optional<QTime> toTime(const Val &v)
{
    if (v.kind == Val::Time)
        return v.time;
    if (v.kind == Val::String)
        return v.lit ? v.lit->asTime : ovvalue::parseTime(v.str);
    return std::nullopt;
}

template <typename T> int order(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareValues(const Val &a, const Val &b, bool ci)
{
    if (a.kind == Val::Null || b.kind == Val::Null)
        return kNoOrder;
    if (a.kind == Val::String && b.kind == Val::String)
        return compareStrings(a.str, a.cmap, b.str, b.cmap, ci);

    auto either = [&](Val::Kind k) { return a.kind == k || b.kind == k; };
    if (either(Val::Date) || either(Val::DateTime)) {
        const auto x = toDateTime(a);
        const auto y = toDateTime(b);
        if (!x || !y)
            return kNoOrder;
        const int r = order(x->date, y->date);
        return r != 0 ? r : order(x->time, y->time);
    }
    if (either(Val::Time)) {
        const auto x = toTime(a);
        const auto y = toTime(b);
        return x && y ? order(*x, *y) : kNoOrder;
    }
    if (either(Val::Bool)) {
        const auto x = toBoolNum(a);
        const auto y = toBoolNum(b);
        return x && y ? Num::compare(*x, *y) : kNoOrder;
    }
    if (either(Val::Number)) {
        const auto x = toNum(a);
        const auto y = toNum(b);
        return x && y ? Num::compare(*x, *y) : kNoOrder;
    }
    if (either(Val::Bytes)) {
        auto bytesOf = [](const Val &v) -> std::optional<QByteArray> {
            if (v.kind == Val::Bytes)
                return *v.bytes;
            if (v.kind == Val::String)
                return v.lit ? v.lit->asBytes : v.str.toUtf8();
            return std::nullopt;
        };
        const auto x = bytesOf(a);
        const auto y = bytesOf(b);
        if (!x || !y)
            return kNoOrder;
        const int r = x->compare(*y);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    return kNoOrder;
}

bool truthOf(const Val &v)
{
    const auto n = toBoolNum(v);
    return n && Num::compare(*n, Num::ofInt(0)) != 0;
}

// ---- tree ---------------------------------------------------------------------------------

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

// ---- parser -------------------------------------------------------------------------------

struct Token {
    enum Kind { End, Ident, Field, Number, String, Op, LParen, RParen, Comma, Minus };
    Kind kind = End;
    qsizetype pos = 0;
    QString text; // identifier / field name / string contents / operator / number text
};

class Parser
{
public:
    Parser(const QString &text, bool ci) : m_text(text), m_ci(ci) { next(); }

    std::unique_ptr<Node> parseAll()
    {
        auto node = parseOr();
        if (m_tok.kind != Token::End)
            fail(m_tok.pos, QStringLiteral("unexpected \"%1\"").arg(tokenText()));
        return node;
    }

    [[noreturn]] void fail(qsizetype pos, const QString &what) const
    {
        throw TovFilterError(
            QStringLiteral("Bad filter expression \"%1\" at position %2: %3").arg(m_text).arg(pos).arg(what));
    }

private:
    QString tokenText() const
    {
        switch (m_tok.kind) {
        case Token::End:
            return QStringLiteral("end of expression");
        case Token::String:
            return QLatin1Char('\'') + m_tok.text + QLatin1Char('\'');
        case Token::Field:
            return QLatin1Char('[') + m_tok.text + QLatin1Char(']');
        default:
            return m_tok.text;
        }
    }

    bool isKeyword(const char16_t *word) const
    {
        return m_tok.kind == Token::Ident && m_tok.text.compare(QStringView(word), Qt::CaseInsensitive) == 0;
    }

    void next()
    {
        const qsizetype n = m_text.size();
        while (m_pos < n && m_text[m_pos].isSpace())
            ++m_pos;
        m_tok = Token{};
        m_tok.pos = m_pos;
        if (m_pos >= n)
            return;
        const QChar c = m_text[m_pos];
        if (c.isLetter() || c == u'_') {
            const qsizetype start = m_pos;
            while (m_pos < n &&
                   (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_' || m_text[m_pos] == u'$'))
                ++m_pos;
            m_tok.kind = Token::Ident;
            m_tok.text = m_text.mid(start, m_pos - start);
            return;
        }
        if (c.isDigit() || (c == u'.' && m_pos + 1 < n && m_text[m_pos + 1].isDigit())) {
            const qsizetype start = m_pos;
            while (m_pos < n && (m_text[m_pos].isDigit() || m_text[m_pos] == u'.'))
                ++m_pos;
            if (m_pos < n && (m_text[m_pos] == u'e' || m_text[m_pos] == u'E')) {
                qsizetype e = m_pos + 1;
                if (e < n && (m_text[e] == u'+' || m_text[e] == u'-'))
                    ++e;
                if (e < n && m_text[e].isDigit()) {
                    m_pos = e;
                    while (m_pos < n && m_text[m_pos].isDigit())
                        ++m_pos;
                }
            }
            m_tok.kind = Token::Number;
            m_tok.text = m_text.mid(start, m_pos - start);
            return;
        }
        if (c == u'\'') {
            QString s;
            qsizetype i = m_pos + 1;
            for (;;) {
                if (i >= n)
                    fail(m_pos, QStringLiteral("unterminated string"));
                if (m_text[i] == u'\'') {
                    if (i + 1 < n && m_text[i + 1] == u'\'') {
                        s += u'\'';
                        i += 2;
                        continue;
                    }
                    break;
                }
                s += m_text[i++];
            }
            m_pos = i + 1;
            m_tok.kind = Token::String;
            m_tok.text = s;
            return;
        }
        if (c == u'[') {
            const qsizetype close = m_text.indexOf(u']', m_pos + 1);
            if (close < 0)
                fail(m_pos, QStringLiteral("unterminated field name"));
            m_tok.kind = Token::Field;
            m_tok.text = m_text.mid(m_pos + 1, close - m_pos - 1).trimmed();
            if (m_tok.text.isEmpty())
                fail(m_pos, QStringLiteral("empty field name"));
            m_pos = close + 1;
            return;
        }
        const QChar c2 = m_pos + 1 < n ? m_text[m_pos + 1] : QChar();
        auto op = [&](Token::Kind kind, int len) {
            m_tok.kind = kind;
            m_tok.text = m_text.mid(m_pos, len);
            m_pos += len;
        };
        switch (c.unicode()) {
        case u'(':
            return op(Token::LParen, 1);
        case u')':
            return op(Token::RParen, 1);
        case u',':
            return op(Token::Comma, 1);
        case u'-':
            return op(Token::Minus, 1);
        case u'=':
            return op(Token::Op, 1);
        case u'<':
            return op(Token::Op, (c2 == u'>' || c2 == u'=') ? 2 : 1);
        case u'>':
            return op(Token::Op, c2 == u'=' ? 2 : 1);
        case u'!':
            if (c2 == u'=')
                return op(Token::Op, 2);
            break;
        default:
            break;
        }
        fail(m_pos, QStringLiteral("unexpected character '%1'").arg(c));
    }

    std::unique_ptr<Node> parseOr()
    {
        auto left = parseAnd();
        if (!isKeyword(u"or"))
            return left;
        auto node = std::make_unique<Node>();
        node->kind = Node::Or;
        node->children.push_back(std::move(left));
        while (isKeyword(u"or")) {
            next();
            node->children.push_back(parseAnd());
        }
        return node;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto left = parseNot();
        if (!isKeyword(u"and"))
            return left;
        auto node = std::make_unique<Node>();
        node->kind = Node::And;
        node->children.push_back(std::move(left));
        while (isKeyword(u"and")) {
            next();
            node->children.push_back(parseNot());
        }
        return node;
    }

    std::unique_ptr<Node> parseNot()
    {
        if (isKeyword(u"not")) {
            next();
            auto node = std::make_unique<Node>();
            node->kind = Node::Not;
            node->children.push_back(parseNot());
            return node;
        }
        return parsePredicate();
    }

    std::unique_ptr<Node> parsePredicate()
    {
        if (m_tok.kind == Token::LParen) {
            next();
            auto inner = parseOr();
            expect(Token::RParen, QStringLiteral("\")\" expected"));
            return inner;
        }
        auto node = std::make_unique<Node>();
        node->a = parseOperand();
        if (m_tok.kind == Token::Op) {
            node->kind = Node::Compare;
            const QString &t = m_tok.text;
            node->op = t == u"="                    ? CmpOp::Eq
                       : (t == u"<>" || t == u"!=") ? CmpOp::Ne
                       : t == u"<"                  ? CmpOp::Lt
                       : t == u">"                  ? CmpOp::Gt
                       : t == u"<="                 ? CmpOp::Le
                                                    : CmpOp::Ge;
            next();
            node->b = parseOperand();
            return node;
        }
        if (isKeyword(u"is")) {
            next();
            node->kind = Node::IsNull;
            if (isKeyword(u"not")) {
                node->negate = true;
                next();
            }
            if (!isKeyword(u"null"))
                fail(m_tok.pos, QStringLiteral("NULL expected after IS"));
            next();
            return node;
        }
        if (isKeyword(u"not") || isKeyword(u"like")) {
            if (isKeyword(u"not")) {
                node->negate = true;
                next();
                if (!isKeyword(u"like"))
                    fail(m_tok.pos, QStringLiteral("LIKE expected after NOT"));
            }
            next();
            node->kind = Node::Like;
            const qsizetype patternPos = m_tok.pos;
            const Operand pat = parseOperand();
            if (pat.isField || pat.lit.kind != Val::String)
                fail(patternPos, QStringLiteral("LIKE needs a quoted pattern"));
            QString p = pat.lit.text;
            if (m_ci)
                for (QChar &ch : p)
                    ch = QChar(foldChar(ch.unicode()));
            node->pattern = p;
            return node;
        }
        // A bare operand is a condition of its own: a boolean field, TRUE, 1.
        node->kind = Node::Truth;
        return node;
    }

    Operand parseOperand()
    {
        Operand o;
        if (m_tok.kind == Token::Minus) {
            const qsizetype minusPos = m_tok.pos;
            next();
            if (m_tok.kind != Token::Number)
                fail(minusPos, QStringLiteral("number expected after \"-\""));
            o.lit = numberLiteral(QLatin1Char('-') + m_tok.text);
            next();
            return o;
        }
        switch (m_tok.kind) {
        case Token::Number:
            o.lit = numberLiteral(m_tok.text);
            next();
            return o;
        case Token::String:
            o.lit.setText(m_tok.text);
            next();
            return o;
        case Token::Field:
            o.isField = true;
            o.fieldName = m_tok.text;
            next();
            return o;
        case Token::Ident:
            break;
        default:
            fail(m_tok.pos, QStringLiteral("value expected"));
        }
        if (isKeyword(u"null")) {
            next();
            return o;
        }
        if (isKeyword(u"true") || isKeyword(u"false")) {
            o.lit.kind = Val::Bool;
            o.lit.num = Num::ofInt(isKeyword(u"true") ? 1 : 0);
            next();
            return o;
        }
        if (isKeyword(u"and") || isKeyword(u"or") || isKeyword(u"not") || isKeyword(u"like") ||
            isKeyword(u"is"))
            fail(m_tok.pos, QStringLiteral("value expected"));
        const bool upper = isKeyword(u"upper");
        if ((upper || isKeyword(u"lower")) && peekChar() == u'(') {
            next();
            next(); // "("
            o = parseOperand();
            expect(Token::RParen, QStringLiteral("\")\" expected"));
            const CaseMap cm = upper ? CaseMap::Upper : CaseMap::Lower;
            if (o.isField) {
                o.cmap = cm;
            } else if (o.lit.kind == Val::String) {
                o.lit.setText(upper ? o.lit.text.toUpper() : o.lit.text.toLower());
            }
            return o;
        }
        o.isField = true;
        o.fieldName = m_tok.text;
        next();
        return o;
    }

    Literal numberLiteral(const QString &text) const
    {
        Literal lit;
        lit.kind = Val::Number;
        const auto n = OvNumber::parse(text);
        if (!n)
            fail(m_tok.pos, QStringLiteral("bad number \"%1\"").arg(text));
        lit.num = *n;
        return lit;
    }

    QChar peekChar() const
    {
        qsizetype i = m_pos;
        while (i < m_text.size() && m_text[i].isSpace())
            ++i;
        return i < m_text.size() ? m_text[i] : QChar();
    }

    void expect(Token::Kind kind, const QString &what)
    {
        if (m_tok.kind != kind)
            fail(m_tok.pos, what);
        next();
    }

    const QString &m_text;
    bool m_ci;
    qsizetype m_pos = 0;
    Token m_tok;
};

} // namespace

// ---- evaluation ---------------------------------------------------------------------------

struct TovFilterExpression::Impl {
    QString text;
    bool ci = false;
    bool bound = false;
    std::unique_ptr<Node> root; // null: matches everything

    Val valueOf(const Operand &o, const QVariantList &row) const
    {
        if (!o.isField)
            return o.lit.value();
        if (o.column >= row.size())
            return Val{};
        return cellValue(row.at(o.column), o.cmap);
    }

    bool likeOf(const Node &n, const QVariantList &row) const
    {
        const Val v = valueOf(n.a, row);
        switch (v.kind) {
        case Val::Null:
            return false;
        case Val::String:
            return likeMatch(v.str, v.cmap, ci, n.pattern) != n.negate;
        case Val::Bytes:
        case Val::Other:
            return false;
        default:
            break;
        }
        // Numbers and dates: matched against their text, which costs an allocation but is rare.
        QString text;
        if (v.lit)
            text = v.lit->num.exact ? OvDecimal{v.lit->num.units, v.lit->num.scale}.toString()
                                    : QString::number(v.lit->num.d);
        else if (v.cell->typeId() == kDecimalTypeId)
            text = static_cast<const OvDecimal *>(v.cell->constData())->toString();
        else
            text = v.cell->toString();
        return likeMatch(text, v.cmap, ci, n.pattern) != n.negate;
    }

    bool eval(const Node &n, const QVariantList &row) const
    {
        switch (n.kind) {
        case Node::And:
            for (const auto &c : n.children)
                if (!eval(*c, row))
                    return false;
            return true;
        case Node::Or:
            for (const auto &c : n.children)
                if (eval(*c, row))
                    return true;
            return false;
        case Node::Not:
            return !eval(*n.children.front(), row);
        case Node::Compare: {
            const int r = compareValues(valueOf(n.a, row), valueOf(n.b, row), ci);
            if (r == kNoOrder)
                return false;
            switch (n.op) {
            case CmpOp::Eq:
                return r == 0;
            case CmpOp::Ne:
                return r != 0;
            case CmpOp::Lt:
                return r < 0;
            case CmpOp::Gt:
                return r > 0;
            case CmpOp::Le:
                return r <= 0;
            case CmpOp::Ge:
                return r >= 0;
            }
            return false;
        }
        case Node::Like:
            return likeOf(n, row);
        case Node::IsNull:
            return (valueOf(n.a, row).kind == Val::Null) != n.negate;
        case Node::Truth:
            return truthOf(valueOf(n.a, row));
        }
        return false;
    }

    template <typename F> static void forEachOperand(Node &n, F &&f)
    {
        f(n.a);
        f(n.b);
        for (auto &c : n.children)
            forEachOperand(*c, f);
    }
};

TovFilterExpression::TovFilterExpression(const QString &text, bool caseInsensitive)
    : d(std::make_unique<Impl>())
{
    d->text = text;
    d->ci = caseInsensitive;
    if (!text.trimmed().isEmpty())
        d->root = Parser(text, caseInsensitive).parseAll();
    bool anyField = false;
    if (d->root)
        Impl::forEachOperand(*d->root, [&](Operand &o) { anyField = anyField || o.isField; });
    d->bound = !anyField;
}

TovFilterExpression::~TovFilterExpression() = default;
TovFilterExpression::TovFilterExpression(TovFilterExpression &&) noexcept = default;
TovFilterExpression &TovFilterExpression::operator=(TovFilterExpression &&) noexcept = default;

void TovFilterExpression::bind(const std::function<int(const QString &fieldName)> &columnIndex)
{
    if (!d->root)
        return;
    // Resolve into a copy of the indexes first so a failed bind leaves the old binding intact.
    std::vector<Operand *> fields;
    Impl::forEachOperand(*d->root, [&](Operand &o) {
        if (o.isField)
            fields.push_back(&o);
    });
    std::vector<int> columns;
    columns.reserve(fields.size());
    for (const Operand *o : fields) {
        const int column = columnIndex(o->fieldName);
        if (column < 0)
            throw TovFilterError(QStringLiteral("Unknown field \"%1\" in filter expression \"%2\"")
                                     .arg(o->fieldName, d->text));
        columns.push_back(column);
    }
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i]->column = columns[i];
    d->bound = true;
}

bool TovFilterExpression::isBound() const
{
    return d->bound;
}

bool TovFilterExpression::matches(const QVariantList &row) const
{
    if (!d->root)
        return true;
    if (!d->bound)
        throw TovFilterError(
            QStringLiteral("Filter expression \"%1\" is used before its fields are bound").arg(d->text));
    return d->eval(*d->root, row);
}

QString TovFilterExpression::text() const
{
    return d->text;
}

bool TovFilterExpression::caseInsensitive() const
{
    return d->ci;
}
