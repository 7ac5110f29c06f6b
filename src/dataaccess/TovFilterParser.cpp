/*
 * A recursive-descent parser turns the filter text into a Node tree with one method per precedence
 * level: parseOr calls parseAnd, which calls parseNot, then parsePredicate, then parseOperand. It
 * keeps one token of lookahead in m_tok, and each step consumes the tokens it recognises through
 * next(). Keywords are Ident tokens compared case-insensitively, so a word is treated as a keyword
 * only where the parser asks for one. Every error throws through failAt with the position of the
 * offending token, and parseAll requires that the whole text is used.
 */
#include "TovFilterParser.h"

#include "TovFilterLexer.h"

namespace ovfilter
{

namespace
{

class TovFilterParser
{
public:
    // The first token is loaded here so that every parse method can inspect m_tok before it
    // consumes anything.
    TovFilterParser(const QString &text, bool ci) : m_text(text), m_lexer(text), m_ci(ci) { next(); }

    std::unique_ptr<Node> parseAll()
    {
        auto node = parseOr();
        // Trailing tokens, such as the ) in a = 1), are rejected here rather than ignored.
        if (m_tok.kind != Token::End)
            fail(m_tok.pos, QStringLiteral("unexpected \"%1\"").arg(tokenText()));
        return node;
    }

    [[noreturn]] void fail(qsizetype pos, const QString &what) const { failAt(m_text, pos, what); }

private:
    QString tokenText() const
    {
        switch (m_tok.kind) {
        case Token::End:
            return QStringLiteral("end of expression");
        case Token::String:
            // Strings and field names get their quotes or brackets back, so the message shows what
            // was typed.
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
    void next() { m_tok = m_lexer.next(); }

    // Parentheses and NOTs nest by recursion here and in everything that walks the tree: a bound
    // keeps a filter of a few thousand "(" from overflowing the stack.
    static constexpr int kMaxDepth = 100;
    struct Deeper {
        TovFilterParser &p;
        // Construction counts one more level and fails past kMaxDepth; the destructor gives the
        // level back, also when a throw unwinds.
        explicit Deeper(TovFilterParser &parser) : p(parser)
        {
            if (++p.m_depth > kMaxDepth)
                p.fail(p.m_tok.pos, QStringLiteral("nested more than %1 levels deep").arg(kMaxDepth));
        }
        ~Deeper() { --p.m_depth; }
    };

    std::unique_ptr<Node> parseOr()
    {
        auto left = parseAnd();
        // A lone operand of OR stays unwrapped, so a = 1 gives a Compare node and not an Or with
        // one child.
        if (!isKeyword(u"or"))
            return left;
        auto node = std::make_unique<Node>();
        node->kind = Node::Or;
        node->children.push_back(std::move(left));
        // Chains flatten into one node, so a OR b OR c is one Or with three children.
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
        // NOT NOT x recurses and nests two Not nodes, each counting one level toward kMaxDepth.
        if (isKeyword(u"not")) {
            const Deeper deeper(*this);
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
        // A parenthesised expression returns its inner node directly, without a node of its own.
        if (m_tok.kind == Token::LParen) {
            const Deeper deeper(*this);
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
            // The lexer makes Op tokens only from = <> != < > <= >=, so whatever is left is >=.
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
        // A NOT after an operand can only begin NOT LIKE, since a NOT before the operand was
        // already taken by parseNot.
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
            // The pattern must come out as a string literal: a LIKE 5 fails, while Upper('ab%')
            // passes because it yields a string.
            if (pat.isField || pat.lit.kind != Val::String)
                fail(patternPos, QStringLiteral("LIKE needs a quoted pattern"));
            QString p = pat.lit.text;
            // When ci is set, the pattern is folded once here, so each row does not fold it again.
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
        // A minus only negates a number that follows it: -5 becomes the literal -5, while -[x] is
        // an error.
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
        // NULL leaves the default Literal, whose kind is Null.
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
        // These keywords cannot stand as bare field names, but in brackets [and] is still a field.
        if (isKeyword(u"and") || isKeyword(u"or") || isKeyword(u"not") || isKeyword(u"like") ||
            isKeyword(u"is"))
            fail(m_tok.pos, QStringLiteral("value expected"));
        const bool upper = isKeyword(u"upper");
        // Upper and Lower act as functions only when ( follows them; otherwise the word is read as
        // a field name.
        if ((upper || isKeyword(u"lower")) && peekChar() == u'(') {
            next();
            next(); // "("
            o = parseOperand();
            expect(Token::RParen, QStringLiteral("\")\" expected"));
            const CaseMap cm = upper ? CaseMap::Upper : CaseMap::Lower;
            // Around a field the mapping is applied per row. Around a string literal it is applied
            // once here, and the conversions are recomputed. Around a number or NULL it has no
            // effect.
            if (o.isField) {
                o.cmap = cm;
            } else if (o.lit.kind == Val::String) {
                o.lit.setText(upper ? o.lit.text.toUpper() : o.lit.text.toLower());
            }
            return o;
        }
        // Any other name is a bare field name.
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
        // Text the lexer took as a number but OvNumber::parse rejects fails here, at the position
        // of the number token.
        if (!n)
            fail(m_tok.pos, QStringLiteral("bad number \"%1\"").arg(text));
        lit.num = *n;
        return lit;
    }

    QChar peekChar() const { return m_lexer.peekChar(); }

    void expect(Token::Kind kind, const QString &what)
    {
        if (m_tok.kind != kind)
            fail(m_tok.pos, what);
        next();
    }

    const QString &m_text;
    TovFilterLexer m_lexer;
    bool m_ci;
    Token m_tok;
    int m_depth = 0;
};

} // namespace

std::unique_ptr<Node> ParseFilter(const QString &text, bool caseInsensitive)
{
    // A parser lives for a single call, and only the tree it returns is kept.
    return TovFilterParser(text, caseInsensitive).parseAll();
}

} // namespace ovfilter
