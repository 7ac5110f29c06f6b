#pragma once

#include <QString>
#include <QStringList>

// Turns ":Name" placeholders into "?" and lists the names in order of appearance.
// String literals, quoted identifiers and comments are left alone.
struct SqlPlaceholders {
    QString sql;       // the statement with "?" in place of each placeholder
    QStringList names; // one entry per "?", in order (a name used twice appears twice)

    static SqlPlaceholders parse(const QString &text);
};
