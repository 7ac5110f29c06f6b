/*
 * Produces filter tokens one at a time from a position in the text, skipping blanks first; the
 * first character of each token chooses its kind. Errors throw through failAt with the position
 * where the token starts. The parser advances with next() and looks one character ahead with
 * peekChar(), which consumes nothing.
 */
#include "TovFilterLexer.h"

#include "TovFilterNodes.h"

namespace ovfilter
{

Token TovFilterLexer::next()
{
    const qsizetype n = m_text.size();
    while (m_pos < n && m_text[m_pos].isSpace())
        ++m_pos;
    Token tok;
    tok.pos = m_pos;
    // At the end, tok keeps kind End, with pos at the length of the text.
    if (m_pos >= n)
        return tok;
    const QChar c = m_text[m_pos];
    // Names begin with a letter or underscore and may continue with letters, digits, underscores
    // or $, so Sum_2$ is one Ident.
    if (c.isLetter() || c == u'_') {
        const qsizetype start = m_pos;
        while (m_pos < n &&
               (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_' || m_text[m_pos] == u'$'))
            ++m_pos;
        tok.kind = Token::Ident;
        tok.text = m_text.mid(start, m_pos - start);
        return tok;
    }
    // A number begins with a digit, or with a dot followed by a digit, so .5 is a number while a
    // lone dot reaches the error below.
    if (c.isDigit() || (c == u'.' && m_pos + 1 < n && m_text[m_pos + 1].isDigit())) {
        const qsizetype start = m_pos;
        // Digits and dots are taken in any order, so 1.2.3 becomes one Number token, and the
        // parser's OvNumber::parse decides whether it is valid.
        while (m_pos < n && (m_text[m_pos].isDigit() || m_text[m_pos] == u'.'))
            ++m_pos;
        if (m_pos < n && (m_text[m_pos] == u'e' || m_text[m_pos] == u'E')) {
            qsizetype e = m_pos + 1;
            if (e < n && (m_text[e] == u'+' || m_text[e] == u'-'))
                ++e;
            // The exponent is consumed only when a digit follows the e or its sign: in 2e+ the
            // token stops at 2, and e starts an Ident.
            if (e < n && m_text[e].isDigit()) {
                m_pos = e;
                while (m_pos < n && m_text[m_pos].isDigit())
                    ++m_pos;
            }
        }
        tok.kind = Token::Number;
        tok.text = m_text.mid(start, m_pos - start);
        return tok;
    }
    if (c == u'\'') {
        QString s;
        qsizetype i = m_pos + 1;
        for (;;) {
            if (i >= n)
                failAt(m_text, m_pos, QStringLiteral("unterminated string"));
            if (m_text[i] == u'\'') {
                // Two quotes inside a string make one quote, so 'it''s' yields it's.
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
        tok.kind = Token::String;
        tok.text = s;
        return tok;
    }
    if (c == u'[') {
        const qsizetype close = m_text.indexOf(u']', m_pos + 1);
        if (close < 0)
            failAt(m_text, m_pos, QStringLiteral("unterminated field name"));
        tok.kind = Token::Field;
        // The name runs up to the first ] and is trimmed, so [ Total ] gives Total and a name
        // cannot contain ].
        tok.text = m_text.mid(m_pos + 1, close - m_pos - 1).trimmed();
        if (tok.text.isEmpty())
            failAt(m_text, m_pos, QStringLiteral("empty field name"));
        m_pos = close + 1;
        return tok;
    }
    const QChar c2 = m_pos + 1 < n ? m_text[m_pos + 1] : QChar();
    auto op = [&](Token::Kind kind, int len) {
        tok.kind = kind;
        tok.text = m_text.mid(m_pos, len);
        m_pos += len;
        return tok;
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
        // <> and <= are read as two characters, so <>1 gives the Op <> and then a Number.
        return op(Token::Op, (c2 == u'>' || c2 == u'=') ? 2 : 1);
    case u'>':
        return op(Token::Op, c2 == u'=' ? 2 : 1);
    // ! is accepted only as the start of !=.
    case u'!':
        if (c2 == u'=')
            return op(Token::Op, 2);
        break;
    default:
        break;
    }
    // Reached by a lone ! and by any character not handled above; failAt never returns.
    failAt(m_text, m_pos, QStringLiteral("unexpected character '%1'").arg(c));
}

QChar TovFilterLexer::peekChar() const
{
    qsizetype i = m_pos;
    while (i < m_text.size() && m_text[i].isSpace())
        ++i;
    return i < m_text.size() ? m_text[i] : QChar();
}

} // namespace ovfilter
