#pragma once

// Splits a filter text into tokens: names, [field names], numbers, 'strings', operators.

#include <QString>

namespace ovfilter
{

struct Token {
    enum Kind { End, Ident, Field, Number, String, Op, LParen, RParen, Comma, Minus };
    Kind kind = End;
    qsizetype pos = 0;
    QString text; // identifier / field name / string contents / operator / number text
};

class TovFilterLexer
{
public:
    explicit TovFilterLexer(const QString &text) : m_text(text) {}
    // The next token; End at the end of the text. Throws TovFilterError on a bad character.
    Token next();
    // The next character that is not a blank, without consuming it.
    QChar peekChar() const;

private:
    const QString &m_text;
    qsizetype m_pos = 0;
};

} // namespace ovfilter
