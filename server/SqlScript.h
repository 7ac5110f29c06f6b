#pragma once

#include <QStringList>

// Splits a DDL/DML script into statements: ";" ends a statement outside quotes and comments,
// "SET TERM x ;" changes the terminator, and COMMIT statements are dropped (each statement commits).
class SqlScript
{
public:
    static QStringList split(const QString &script);
};
