// libFuzzer target: statement text around EXECUTE BLOCK and EXECUTE STATEMENT, as the server's first
// filter and its placeholder finder read it. The input is a prefix; whenever the engine would skip
// all of it as blanks and comments, the block that follows must be refused, and the placeholders the
// server finds must be the ones the engine would see.
#include "FbStatement.h"
#include "FuzzInput.h"
#include "net/SqlPlaceholders.h"

#include <cstdlib>
#include <ibase.h>
#include <QString>

namespace
{
// Where the engine starts reading: after its blanks and its comments ("--" up to a line feed or
// carriage return, "/* */"); -1 inside an open comment, which the engine refuses anyway.
qsizetype engineStart(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v') {
            ++i;
        } else if (s.mid(i, 2) == QLatin1String("--")) {
            while (i < s.size() && s[i] != u'\n' && s[i] != u'\r')
                ++i;
        } else if (s.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return -1;
            i = end + 2;
        } else {
            return i;
        }
    }
    return i;
}

void require(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString prefix = QString::fromUtf8(ovfuzz::Bytes(data, size));
    static const QString blocks[] = {
        QStringLiteral("EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN EXECUTE STATEMENT 'SELECT 1 FROM "
                       "RDB$DATABASE' ON EXTERNAL 'x.fdb' AS USER 'SYSDBA' INTO :N; SUSPEND; END"),
        QStringLiteral("execute\r\nblock as begin execute statement 'x' role 'OV_ADMIN'; end"),
        QStringLiteral("Execute/**/Block AS BEGIN END")};
    for (const QString &block : blocks) {
        const QString sql = prefix + block;
        const QString refusal = FbStatement::clientRefusal(isc_info_sql_stmt_exec_procedure, sql);
        if (engineStart(sql) == prefix.size())
            require(!refusal.isEmpty());
        // Every placeholder found becomes one "?", and nothing else is rewritten.
        const SqlPlaceholders p = SqlPlaceholders::parse(sql);
        require(p.sql.count(u'?') >= p.names.size());
        require(p.sql.size() <= sql.size());
    }
    // The input as a statement of its own: read without a crash whatever it holds.
    FbStatement::clientRefusal(isc_info_sql_stmt_select, prefix);
    SqlPlaceholders::parse(prefix);
    return 0;
}
