#pragma once

// Statements a test runs on the program's connection to prepare or check the database.

#include "ovQuery.h"

#include <memory>

inline void ExecSql(const QString &sql)
{
    std::unique_ptr<TovQuery> q(CreateQuery(nullptr));
    q->SetSQLText(sql);
    q->ExecSQL();
}

// The first column of the first row, trimmed; "<null>" for a null.
inline QString FirstText(const QString &sql)
{
    std::unique_ptr<TovQuery> q(CreateQuery(nullptr));
    q->SetSQLText(sql);
    q->Open();
    return q->Fields(0)->IsNull() ? QStringLiteral("<null>") : q->Fields(0)->AsString().trimmed();
}
