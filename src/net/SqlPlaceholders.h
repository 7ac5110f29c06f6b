#pragma once

#include <QString>
#include <QStringList>

// Turns ":Name" placeholders into "?" and lists the names in order of appearance.
// String literals, quoted identifiers and comments are left alone.
struct SqlPlaceholders {
    QString sql;       // the statement with "?" in place of each placeholder
    QStringList names; // one entry per "?", in order (a name used twice appears twice)

    static SqlPlaceholders parse(const QString &text);
    // Index just past the string literal, quoted identifier or comment that starts at i; i when none does.
    static qsizetype skipInert(const QString &text, qsizetype i);
};
