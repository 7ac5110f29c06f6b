#pragma once

// Statements a test runs on a session's connection to prepare or check the database.

#include "dataaccess/ovQuery.h"
#include "dataaccess/TovSession.h"

#include <memory>

inline void ExecSql(const TovSession &session, const QString &sql)
{
    std::unique_ptr<TovQuery> q(CreateQuery(session, nullptr));
    q->SetSQLText(sql);
    q->ExecSQL();
}

// The first column of the first row, trimmed; "<null>" for a null.
inline QString FirstText(const TovSession &session, const QString &sql)
{
    std::unique_ptr<TovQuery> q(CreateQuery(session, nullptr));
    q->SetSQLText(sql);
    q->Open();
    return q->Fields(0)->IsNull() ? QStringLiteral("<null>") : q->Fields(0)->AsString().trimmed();
}
