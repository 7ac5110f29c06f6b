/*
 * Prepares one SQL text on an FbConnection and moves values in both directions. bind() converts
 * wire parameters into the engine's input descriptors, execute() runs the statement in the
 * connection's current transaction, and fetch() with writeValue() or value() turns each output row
 * into CBOR or a QVariant. The constructor prepares the text, describes output and input, reads
 * the statement type and refuses disallowed types on client-only connections. The XSQLVAR data and
 * indicator pointers aim into buffers held in the SqlDa objects. m_cursorOpen and m_singletonDone
 * tell whether rows come from a cursor or from the single row of a procedure call or RETURNING.
 */
#include "FbStatement.h"

#include "FbConnection.h"
#include "FbError.h"

#include <cmath>
#include <cstring>
#include <QDateTime>

using ovnet::FieldType;
using ovnet::OvDecimal;
using ovnet::WireColumn;
using ovnet::WireParam;

namespace
{
// QDate(1858, 11, 17).toJulianDay() is 2400001, so that day becomes ISC_DATE 0 and the next day
// becomes 1.
constexpr int kJulianOfMjdZero = 2400001; // ISC_DATE counts days from 17.11.1858
// For text columns, the low byte of sqlsubtype holds the character set, which is why the code
// masks it with 0xFF before comparing.
constexpr int kCharsetOctets = 1;
constexpr int kCharsetUtf8 = 4;

// Clears the lowest bit of sqltype, which only marks a nullable column; e.g. SQL_LONG|1 gives
// SQL_LONG.
int baseType(const XSQLVAR &v)
{
    return v.sqltype & ~1;
}

// Names a parameter's target type in error messages. The precision shown is the largest the
// storage type holds, and the scale is the negated sqlscale; e.g. SQL_LONG with scale -2 reads
// NUMERIC(9,2).
QString describeTarget(const XSQLVAR &v)
{
    switch (baseType(v)) {
    case SQL_SHORT:
        return v.sqlscale ? QStringLiteral("NUMERIC(4,%1)").arg(-v.sqlscale) : QStringLiteral("SMALLINT");
    case SQL_LONG:
        return v.sqlscale ? QStringLiteral("NUMERIC(9,%1)").arg(-v.sqlscale) : QStringLiteral("INTEGER");
    case SQL_INT64:
        return v.sqlscale ? QStringLiteral("NUMERIC(18,%1)").arg(-v.sqlscale) : QStringLiteral("BIGINT");
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QStringLiteral("DOUBLE PRECISION");
    case SQL_TYPE_DATE:
        return QStringLiteral("DATE");
    case SQL_TYPE_TIME:
        return QStringLiteral("TIME");
    case SQL_TIMESTAMP:
        return QStringLiteral("TIMESTAMP");
    case SQL_BOOLEAN:
        return QStringLiteral("BOOLEAN");
    case SQL_BLOB:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("type %1").arg(baseType(v));
    }
}

QByteArray textOf(const WireParam &p);

// Always throws. Binary values are shown by size only and text is cut to 60 characters to keep the
// message short.
[[noreturn]] void misfit(const WireParam &p, const XSQLVAR &v)
{
    const bool binary = p.type == FieldType::Bytes || p.type == FieldType::Blob;
    const QString shown =
        binary ? QStringLiteral("%1 bytes").arg(p.value.toByteArray().size()) : QString::fromUtf8(textOf(p));
    throw FbError(QStringLiteral("Parameter :%1: value \"%2\" does not fit %3")
                      .arg(p.name, shown.left(60), describeTarget(v)));
}

// Unsupported wire types and unparsable text give nullopt, which bindOne turns into a misfit
// error. Booleans count as 0 or 1.
std::optional<OvDecimal> toDecimal(const WireParam &p, int scale)
{
    switch (p.type) {
    case FieldType::Integer:
        return OvDecimal{p.value.toLongLong(), 0}.rescaled(scale);
    case FieldType::Decimal:
        return p.value.value<OvDecimal>().rescaled(scale);
    case FieldType::Double:
        return OvDecimal::fromDouble(p.value.toDouble(), scale);
    case FieldType::Boolean:
        return OvDecimal{p.value.toBool() ? 1 : 0, 0}.rescaled(scale);
    case FieldType::Text:
    case FieldType::Memo: {
        const auto d = OvDecimal::fromString(p.value.toString());
        return d ? d->rescaled(scale) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Text is trimmed first and must parse completely: " 1.5 " gives 1.5, while "1.5x" gives nullopt.
std::optional<double> toDouble(const WireParam &p)
{
    switch (p.type) {
    case FieldType::Integer:
    case FieldType::Double:
        return p.value.toDouble();
    case FieldType::Decimal:
        return p.value.value<OvDecimal>().toDouble();
    case FieldType::Text:
    case FieldType::Memo: {
        bool ok = false;
        const double d = p.value.toString().trimmed().toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Produces the text sent to text and blob targets. Doubles use 17 significant digits so the value
// reads back exactly, and times carry milliseconds; e.g. 9:05 becomes 09:05:00.000.
QByteArray textOf(const WireParam &p)
{
    switch (p.type) {
    case FieldType::Bytes:
    case FieldType::Blob:
        return p.value.toByteArray();
    case FieldType::Double:
        return QByteArray::number(p.value.toDouble(), 'g', 17);
    case FieldType::Decimal:
        return p.value.value<OvDecimal>().toString().toLatin1();
    case FieldType::Date:
        return p.value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    case FieldType::Time:
        return p.value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
    case FieldType::Timestamp:
        return p.value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    case FieldType::Boolean:
        return p.value.toBool() ? "TRUE" : "FALSE";
    default:
        return p.value.toString().toUtf8();
    }
}

// Splits the date-time into days from the engine's epoch and the time of day as converted by
// WireValue::timeToUnits.
ISC_TIMESTAMP toIscTimestamp(const QDateTime &dt)
{
    ISC_TIMESTAMP ts;
    ts.timestamp_date = ISC_DATE(dt.date().toJulianDay() - kJulianOfMjdZero);
    ts.timestamp_time = ISC_TIME(ovnet::WireValue::timeToUnits(dt.time()));
    return ts;
}

bool isTextual(FieldType t)
{
    return t == FieldType::Text || t == FieldType::Memo;
}
} // namespace

FbStatement::FbStatement(FbConnection &conn, const QString &sql) : m_conn(conn)
{
    ISC_STATUS_ARRAY st;
    if (isc_dsql_allocate_statement(st, conn.db(), &m_stmt))
        throw FbError::fromEngine(st);
    // The output descriptor starts with 20 slots; prepare fills in up to that many, and
    // describeOutput() enlarges it when the statement has more.
    m_out = allocate(20);
    const QByteArray text = sql.toUtf8();
    if (isc_dsql_prepare(st, conn.tr(), &m_stmt, 0, text.constData(), SQL_DIALECT_V6, m_out->da))
        throw FbError::fromEngine(st);
    describeOutput();
    describeInput();
    // The info reply is a tag, a 2-byte little-endian length, then the value. If the call fails or
    // the tag differs, m_type is left unchanged.
    static const char item[] = {isc_info_sql_stmt_type};
    char buf[16];
    if (isc_dsql_sql_info(st, &m_stmt, sizeof item, item, sizeof buf, buf) == 0 &&
        buf[0] == isc_info_sql_stmt_type) {
        const short len = short(isc_vax_integer(buf + 1, 2));
        m_type = int(isc_vax_integer(buf + 3, len));
    }
    // The handle is freed before throwing because a destructor does not run when the constructor
    // throws.
    if (conn.clientOnly()) {
        const QString refusal = clientRefusal(m_type, sql, conn.textFilter());
        if (!refusal.isEmpty()) {
            isc_dsql_free_statement(st, &m_stmt, DSQL_drop);
            throw FbError(refusal);
        }
    }
}

// The reply is a tag, a 2-byte length and the plan text. A plan longer than the 16 KiB buffer is
// cut at its end, and an error or a different tag gives an empty string.
QString FbStatement::plan()
{
    static const char item[] = {isc_info_sql_get_plan};
    QByteArray buf(16384, '\0');
    ISC_STATUS_ARRAY st;
    if (isc_dsql_sql_info(st, &m_stmt, sizeof item, item, short(buf.size()), buf.data()) != 0 ||
        buf[0] != isc_info_sql_get_plan)
        return QString();
    const int len = int(isc_vax_integer(buf.constData() + 1, 2));
    return QString::fromUtf8(buf.constData() + 3, qMin(len, int(buf.size()) - 3));
}

// Clients query, change rows and call procedures. The structure of the database, its files and
// the transactions are the server's business. EXECUTE BLOCK is refused as well, a first filter
// only: an attachment a block opens through EXECUTE STATEMENT is refused by the engine's own
// attachment gate whatever spelling got the block past this one.
QString FbStatement::clientRefusal(int type, const QString &sql, bool textFilter)
{
    // An empty result means allowed. Queries, data changes and procedure calls go on to the text
    // check; transaction control gets its own message, and every other type, an unread one
    // included, gets the generic one.
    switch (type) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete:
    case isc_info_sql_stmt_exec_procedure:
        break;
    case isc_info_sql_stmt_start_trans:
    case isc_info_sql_stmt_commit:
    case isc_info_sql_stmt_rollback:
    case isc_info_sql_stmt_savepoint:
        return QStringLiteral("Statement not allowed: every request runs in a transaction of its own");
    default:
        return QStringLiteral(
            "Statement not allowed: the structure of the database is the server's business");
    }
    // With the text filter off, the statement type alone decides.
    if (!textFilter)
        return QString();
    const QStringList words = leadingWords(sql, 2);
    if (words.size() == 2 && words[0] == QLatin1String("EXECUTE") && words[1] == QLatin1String("BLOCK"))
        return QStringLiteral("Statement not allowed: EXECUTE BLOCK");
    return QString();
}

QStringList FbStatement::leadingWords(const QString &sql, int count)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n && out.size() < count) {
        if (sql[i].isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            // The engine ends such a comment at a carriage return as well as at a line feed.
            while (i < n && sql[i] != QLatin1Char('\n') && sql[i] != QLatin1Char('\r'))
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            const qsizetype start = i;
            while (i < n &&
                   (sql[i].isLetterOrNumber() || sql[i] == QLatin1Char('_') || sql[i] == QLatin1Char('$')))
                ++i;
            // For example, "(select" gives no words at all, so fewer than count words may come
            // back.
            if (i == start)
                break; // not a word: nothing more to read here
            out << sql.mid(start, i - start).toUpper();
        }
    }
    return out;
}

// DSQL_drop releases the handle on the engine side, which needs the attachment still open; this is
// why FbConnection clears its statements before detaching.
FbStatement::~FbStatement()
{
    ISC_STATUS_ARRAY st;
    if (m_stmt)
        isc_dsql_free_statement(st, &m_stmt, DSQL_drop);
}

std::unique_ptr<FbStatement::SqlDa> FbStatement::allocate(int count)
{
    auto d = std::make_unique<SqlDa>();
    // calloc zeroes the descriptor, so sqld starts at 0 and every pointer starts null. At least
    // one slot is allocated even for a count of 0.
    d->da = static_cast<XSQLDA *>(calloc(1, XSQLDA_LENGTH(qMax(count, 1))));
    d->da->version = SQLDA_VERSION1;
    d->da->sqln = short(qMax(count, 1));
    return d;
}

void FbStatement::describeOutput()
{
    ISC_STATUS_ARRAY st;
    // Prepare describes at most sqln columns; e.g. 25 columns with the first 20 slots make sqld
    // 25, which calls for a bigger descriptor and a second describe.
    if (m_out->da->sqld > m_out->da->sqln) {
        m_out = allocate(m_out->da->sqld);
        if (isc_dsql_describe(st, &m_stmt, SQL_DIALECT_V6, m_out->da))
            throw FbError::fromEngine(st);
    }
    prepareOutputBuffers();
}

void FbStatement::prepareOutputBuffers()
{
    const int n = m_out->da->sqld;
    m_out->buffers.resize(size_t(n));
    m_out->nulls.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        XSQLVAR &v = m_out->da->sqlvar[i];
        // A VARYING column gets 2 extra bytes for its length prefix, and every buffer is at least
        // one byte long.
        const int len = baseType(v) == SQL_VARYING ? v.sqllen + 2 : qMax<int>(v.sqllen, 1);
        m_out->buffers[size_t(i)] = QByteArray(len, Qt::Uninitialized);
        v.sqldata = m_out->buffers[size_t(i)].data();
        v.sqlind = &m_out->nulls[size_t(i)];
    }
}

void FbStatement::describeInput()
{
    ISC_STATUS_ARRAY st;
    // Uses the same two-step describe as the output, starting at 10 slots.
    m_in = allocate(10);
    if (isc_dsql_describe_bind(st, &m_stmt, SQL_DIALECT_V6, m_in->da))
        throw FbError::fromEngine(st);
    if (m_in->da->sqld > m_in->da->sqln) {
        m_in = allocate(m_in->da->sqld);
        if (isc_dsql_describe_bind(st, &m_stmt, SQL_DIALECT_V6, m_in->da))
            throw FbError::fromEngine(st);
    }
    m_in->buffers.resize(size_t(m_in->da->sqld));
    m_in->nulls.assign(size_t(m_in->da->sqld), 0);
    // Binding rewrites the descriptors; keep the described ones so the statement can be run again.
    m_described.assign(m_in->da->sqlvar, m_in->da->sqlvar + m_in->da->sqld);
}

void FbStatement::bind(const QList<WireParam> &params)
{
    const int n = m_in->da->sqld;
    // The number of values must equal the number of placeholders exactly.
    if (params.size() != n)
        throw FbError(
            QStringLiteral("The statement has %1 parameters, %2 values given").arg(n).arg(params.size()));
    for (int i = 0; i < n; ++i) {
        // Resetting each slot to its described form keeps a type chosen by the previous bind, such
        // as a text override, from carrying over.
        m_in->da->sqlvar[i] = m_described[size_t(i)];
        bindOne(m_in->da->sqlvar[i], i, params[i]);
    }
}

// Sends the value as a nullable VARCHAR whatever the described type, leaving the conversion to the
// engine. The buffer is a native-order 2-byte length followed by the bytes; on a little-endian
// host, "abc" becomes 03 00 then a, b and c.
void FbStatement::bindText(XSQLVAR &var, int index, const QByteArray &bytes)
{
    if (bytes.size() > 32765)
        throw FbError(QStringLiteral("Text parameter longer than 32765 bytes"));
    QByteArray &buf = m_in->buffers[size_t(index)];
    buf.resize(bytes.size() + 2);
    const short len = short(bytes.size());
    std::memcpy(buf.data(), &len, 2);
    std::memcpy(buf.data() + 2, bytes.constData(), size_t(bytes.size()));
    var.sqltype = SQL_VARYING | 1;
    var.sqllen = len;
    var.sqlscale = 0;
    var.sqldata = buf.data();
}

// Writes the bytes into a new blob in the current transaction and binds its id. Segments are 32000
// bytes because a segment length is an unsigned short, so 70000 bytes go as 32000, 32000 and 6000;
// an empty value makes an empty blob.
void FbStatement::bindBlob(XSQLVAR &var, int index, const QByteArray &bytes)
{
    ISC_STATUS_ARRAY st;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    if (isc_create_blob2(st, m_conn.db(), m_conn.tr(), &blob, &id, 0, nullptr))
        throw FbError::fromEngine(st);
    for (qsizetype off = 0; off < bytes.size(); off += 32000) {
        const auto chunk = static_cast<unsigned short>(qMin<qsizetype>(32000, bytes.size() - off));
        if (isc_put_segment(st, &blob, chunk, bytes.constData() + off)) {
            ISC_STATUS_ARRAY st2;
            // The cancel uses its own status array, so the first error stays in st for the thrown
            // message.
            isc_cancel_blob(st2, &blob);
            throw FbError::fromEngine(st);
        }
    }
    if (isc_close_blob(st, &blob))
        throw FbError::fromEngine(st);
    QByteArray &buf = m_in->buffers[size_t(index)];
    buf = QByteArray(reinterpret_cast<const char *>(&id), sizeof id);
    var.sqltype = SQL_BLOB | 1;
    var.sqllen = sizeof id;
    var.sqldata = buf.data();
}

// Picks the target from the described type, or from the value's own type for an untyped
// placeholder, and rewrites the slot to match. A value that cannot be converted throws through
// misfit().
void FbStatement::bindOne(XSQLVAR &var, int index, const WireParam &p)
{
    QByteArray &buf = m_in->buffers[size_t(index)];
    short &ind = m_in->nulls[size_t(index)];
    var.sqlind = &ind;
    ind = 0;
    // A null, an invalid value or an Unknown type is bound as a zeroed buffer of at least 8 bytes,
    // with the nullable bit set and indicator -1.
    if (!p.value.isValid() || p.value.isNull() || p.type == FieldType::Unknown) {
        buf = QByteArray(qMax<int>(var.sqllen + 2, 8), '\0');
        var.sqldata = buf.data();
        var.sqltype |= 1;
        ind = -1;
        return;
    }
    // Copies the value into the slot's own buffer and marks the slot nullable, since sqlind now
    // points at its indicator.
    auto put = [&](const void *data, int len, int type, int scale = 0) {
        buf = QByteArray(static_cast<const char *>(data), len);
        var.sqldata = buf.data();
        var.sqltype = short(type | 1);
        var.sqllen = short(len);
        var.sqlscale = short(scale);
    };
    int target = baseType(var);
    if (target == SQL_NULL) {
        // Untyped placeholder (e.g. ":P IS NULL"): the value's own type decides.
        switch (p.type) {
        case FieldType::Integer:
            target = SQL_INT64;
            break;
        case FieldType::Decimal:
            target = SQL_INT64;
            // The decimal's own scale becomes the slot's scale, so a value with two places is
            // bound as INT64 at scale -2.
            var.sqlscale = short(-p.value.value<OvDecimal>().scale);
            break;
        case FieldType::Double:
            target = SQL_DOUBLE;
            break;
        case FieldType::Date:
            target = SQL_TYPE_DATE;
            break;
        case FieldType::Time:
            target = SQL_TYPE_TIME;
            break;
        case FieldType::Timestamp:
            target = SQL_TIMESTAMP;
            break;
        case FieldType::Boolean:
            target = SQL_BOOLEAN;
            break;
        default:
            target = SQL_VARYING;
            break;
        }
    }
    switch (target) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        // -sqlscale is the number of decimal places; NUMERIC(9,2) has sqlscale -2, so the value is
        // rescaled to 2 places.
        const auto d = toDecimal(p, -var.sqlscale);
        if (!d)
            misfit(p, var);
        // SMALLINT and INTEGER storage are checked against their signed limits, so 40000 into
        // SMALLINT is a misfit. INT64 gets limit 0 and no check here.
        const qint64 limit = target == SQL_SHORT ? 32767 : target == SQL_LONG ? 2147483647LL : 0;
        if (limit && (d->units > limit || d->units < -limit - 1))
            misfit(p, var);
        if (target == SQL_SHORT) {
            const qint16 v = qint16(d->units);
            put(&v, 2, SQL_SHORT, var.sqlscale);
        } else if (target == SQL_LONG) {
            const qint32 v = qint32(d->units);
            put(&v, 4, SQL_LONG, var.sqlscale);
        } else {
            put(&d->units, 8, SQL_INT64, var.sqlscale);
        }
        return;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        const auto d = toDouble(p);
        // NaN and infinities are refused. FLOAT and D_FLOAT targets still receive an 8-byte
        // DOUBLE, and the engine converts it.
        if (!d || !std::isfinite(*d))
            misfit(p, var);
        put(&*d, 8, SQL_DOUBLE);
        return;
    }
    // Text targets take any value in its text form, and blobs take its bytes or text.
    case SQL_TEXT:
    case SQL_VARYING:
        bindText(var, index, textOf(p));
        return;
    case SQL_BLOB:
        bindBlob(var, index, textOf(p));
        return;
    default:
        break;
    }
    if (isTextual(p.type)) { // the engine parses dates, times and booleans from text strictly
        bindText(var, index, textOf(p));
        return;
    }
    switch (target) {
    case SQL_TYPE_DATE: {
        // A Timestamp is accepted for a DATE only at exactly midnight; one with any other time is
        // a misfit.
        QDate d;
        if (p.type == FieldType::Date)
            d = p.value.toDate();
        else if (p.type == FieldType::Timestamp && p.value.toDateTime().time() == QTime(0, 0))
            d = p.value.toDateTime().date();
        else
            misfit(p, var);
        const ISC_DATE v = ISC_DATE(d.toJulianDay() - kJulianOfMjdZero);
        put(&v, sizeof v, SQL_TYPE_DATE);
        return;
    }
    case SQL_TYPE_TIME: {
        // Only a Time value is accepted for a TIME target.
        if (p.type != FieldType::Time)
            misfit(p, var);
        const ISC_TIME v = ISC_TIME(ovnet::WireValue::timeToUnits(p.value.toTime()));
        put(&v, sizeof v, SQL_TYPE_TIME);
        return;
    }
    case SQL_TIMESTAMP: {
        // A Date widens to a timestamp at midnight.
        QDateTime dt;
        if (p.type == FieldType::Timestamp)
            dt = p.value.toDateTime();
        else if (p.type == FieldType::Date)
            dt = QDateTime(p.value.toDate(), QTime(0, 0));
        else
            misfit(p, var);
        const ISC_TIMESTAMP v = toIscTimestamp(dt);
        put(&v, sizeof v, SQL_TIMESTAMP);
        return;
    }
    case SQL_BOOLEAN: {
        // Integers 0 and 1 are accepted as false and true, while 2 is a misfit.
        FB_BOOLEAN v = 0;
        if (p.type == FieldType::Boolean)
            v = p.value.toBool() ? FB_TRUE : FB_FALSE;
        else if (p.type == FieldType::Integer && (p.value.toLongLong() == 0 || p.value.toLongLong() == 1))
            v = p.value.toLongLong() ? FB_TRUE : FB_FALSE;
        else
            misfit(p, var);
        put(&v, sizeof v, SQL_BOOLEAN);
        return;
    }
    default:
        // Target types with no conversion here, such as arrays, are refused.
        misfit(p, var);
    }
}

// Also marks the singleton row as used, so fetch() returns false until the next execute().
void FbStatement::closeCursor()
{
    ISC_STATUS_ARRAY st;
    if (m_cursorOpen)
        isc_dsql_free_statement(st, &m_stmt, DSQL_close);
    m_cursorOpen = false;
    m_singletonDone = true;
}

void FbStatement::execute()
{
    // Closing first lets the same prepared statement run again while an earlier cursor is still
    // open.
    closeCursor();
    ISC_STATUS_ARRAY st;
    // No input descriptor is passed when the statement has no placeholders.
    XSQLDA *in = m_in->da->sqld > 0 ? m_in->da : nullptr;
    const bool cursor = m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd;
    // SELECTs open a cursor, and statements without output simply run. Anything else that returns
    // rows receives its one row straight into m_out through execute2.
    if (cursor || !returnsRows()) {
        if (isc_dsql_execute(st, m_conn.tr(), &m_stmt, SQL_DIALECT_V6, in))
            throw FbError::fromEngine(st);
        m_cursorOpen = cursor;
    } else {
        // Procedures and RETURNING give one row straight away.
        if (isc_dsql_execute2(st, m_conn.tr(), &m_stmt, SQL_DIALECT_V6, in, m_out->da))
            throw FbError::fromEngine(st);
        // fetch() then reports that row exactly once.
        m_singletonDone = false;
    }
}

bool FbStatement::fetch()
{
    if (!returnsRows())
        return false;
    if (!m_cursorOpen) {
        if (m_singletonDone)
            return false;
        m_singletonDone = true;
        return true;
    }
    ISC_STATUS_ARRAY st;
    const ISC_STATUS rc = isc_dsql_fetch(st, &m_stmt, SQL_DIALECT_V6, m_out->da);
    // Status 100 means no more rows. The cursor is closed at once, so closeCursor() later has
    // nothing left to close.
    if (rc == 100) {
        m_cursorOpen = false;
        isc_dsql_free_statement(st, &m_stmt, DSQL_close);
        return false;
    }
    if (rc)
        throw FbError::fromEngine(st);
    return true;
}

// Sums the insert, update and delete counts from the records info; selected rows are not counted,
// and an info error gives 0.
qint64 FbStatement::rowsAffected()
{
    static const char item[] = {isc_info_sql_records};
    char buf[64];
    ISC_STATUS_ARRAY st;
    if (isc_dsql_sql_info(st, &m_stmt, sizeof item, item, sizeof buf, buf) || buf[0] != isc_info_sql_records)
        return 0;
    qint64 total = 0;
    // Skips the outer tag and its 2-byte length; each entry then holds a kind byte, a 2-byte
    // length and the count.
    const char *p = buf + 3;
    while (*p != isc_info_end && p < buf + sizeof buf - 7) {
        const char kind = *p++;
        const short len = short(isc_vax_integer(p, 2));
        p += 2;
        const qint64 count = isc_vax_integer(p, len);
        p += len;
        if (kind == isc_info_req_insert_count || kind == isc_info_req_update_count ||
            kind == isc_info_req_delete_count)
            total += count;
    }
    return total;
}

QString FbStatement::columnName(const XSQLVAR &var) const
{
    // Uses the alias, which differs from the field name when the query renames a column.
    return QString::fromUtf8(var.aliasname, var.aliasname_length);
}

QList<WireColumn> FbStatement::columns() const
{
    QList<WireColumn> out;
    for (int i = 0; i < m_out->da->sqld; ++i) {
        const XSQLVAR &v = m_out->da->sqlvar[i];
        WireColumn c;
        c.name = columnName(v);
        c.relation = QString::fromUtf8(v.relname, v.relname_length);
        c.field = QString::fromUtf8(v.sqlname, v.sqlname_length);
        c.size = v.sqllen;
        switch (baseType(v)) {
        case SQL_TEXT:
        case SQL_VARYING:
            // CHARACTER SET OCTETS text becomes Bytes, integers with a negative scale become
            // Decimal, and blob subtype 1 becomes Memo.
            c.type = (v.sqlsubtype & 0xFF) == kCharsetOctets ? FieldType::Bytes : FieldType::Text;
            // sqllen counts bytes, at up to 4 per UTF8 character, so the size is turned into
            // characters: VARCHAR(10) has sqllen 40 and size 10.
            if ((v.sqlsubtype & 0xFF) == kCharsetUtf8)
                c.size = v.sqllen / 4;
            break;
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            c.type = v.sqlscale < 0 ? FieldType::Decimal : FieldType::Integer;
            c.scale = -v.sqlscale;
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            c.type = FieldType::Double;
            break;
        case SQL_TYPE_DATE:
            c.type = FieldType::Date;
            break;
        case SQL_TYPE_TIME:
            c.type = FieldType::Time;
            break;
        case SQL_TIMESTAMP:
            c.type = FieldType::Timestamp;
            break;
        case SQL_BOOLEAN:
            c.type = FieldType::Boolean;
            break;
        case SQL_BLOB:
            c.type = v.sqlsubtype == 1 ? FieldType::Memo : FieldType::Blob;
            break;
        default:
            c.type = FieldType::Unknown;
            break;
        }
        out.append(c);
    }
    return out;
}

// Reads the whole blob in the connection's current transaction. isc_segment means only part of a
// segment fit and the rest follows, so it counts as data; end of blob stops the loop, and any
// other error closes the blob and throws.
QByteArray FbStatement::readBlob(ISC_QUAD *id)
{
    ISC_STATUS_ARRAY st;
    isc_blob_handle blob = 0;
    if (isc_open_blob2(st, m_conn.db(), m_conn.tr(), &blob, id, 0, nullptr))
        throw FbError::fromEngine(st);
    QByteArray out;
    char seg[32768];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(st, &blob, &got, sizeof seg, seg);
        if (rc && rc != isc_segment) {
            if (rc == isc_segstr_eof)
                break;
            ISC_STATUS_ARRAY st2;
            isc_close_blob(st2, &blob);
            throw FbError::fromEngine(st);
        }
        out.append(seg, got);
    }
    isc_close_blob(st, &blob);
    return out;
}

void FbStatement::writeValue(int column, QCborStreamWriter &out)
{
    XSQLVAR &v = m_out->da->sqlvar[column];
    // Only nullable columns carry an indicator, so a NOT NULL column never reads sqlind.
    if ((v.sqltype & 1) && *v.sqlind < 0) {
        out.append(nullptr);
        return;
    }
    const char *d = v.sqldata;
    switch (baseType(v)) {
    case SQL_VARYING: {
        short len;
        // The length prefix is a native-order 2-byte count, and only that many bytes are sent.
        std::memcpy(&len, d, 2);
        if ((v.sqlsubtype & 0xFF) == kCharsetOctets)
            out.appendByteString(d + 2, len);
        else
            out.appendTextString(d + 2, len);
        return;
    }
    case SQL_TEXT: {
        if ((v.sqlsubtype & 0xFF) == kCharsetOctets) {
            out.appendByteString(d, v.sqllen);
            return;
        }
        qsizetype len = v.sqllen;
        while (len > 0 && d[len - 1] == ' ') // CHAR comes padded; the padding is not data
            --len;
        out.appendTextString(d, len);
        return;
    }
    case SQL_SHORT: {
        qint16 x;
        std::memcpy(&x, d, 2);
        out.append(qint64(x));
        return;
    }
    case SQL_LONG: {
        qint32 x;
        std::memcpy(&x, d, 4);
        out.append(qint64(x));
        return;
    }
    case SQL_INT64: {
        qint64 x;
        std::memcpy(&x, d, 8);
        out.append(x);
        return;
    }
    case SQL_FLOAT: {
        float x;
        std::memcpy(&x, d, 4);
        out.append(double(x));
        return;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double x;
        std::memcpy(&x, d, 8);
        out.append(x);
        return;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE x;
        std::memcpy(&x, d, sizeof x);
        // Dates go out as Julian day numbers, so ISC_DATE 0 becomes 2400001.
        out.append(qint64(x) + kJulianOfMjdZero);
        return;
    }
    case SQL_TYPE_TIME: {
        ISC_TIME x;
        std::memcpy(&x, d, sizeof x);
        out.append(qint64(x));
        return;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP x;
        std::memcpy(&x, d, sizeof x);
        // A timestamp becomes one integer: the Julian day times the units per day, plus the time
        // units.
        out.append((qint64(x.timestamp_date) + kJulianOfMjdZero) * ovnet::WireValue::kTimeUnitsPerDay +
                   qint64(x.timestamp_time));
        return;
    }
    case SQL_BOOLEAN:
        out.append(*reinterpret_cast<const FB_BOOLEAN *>(d) != 0);
        return;
    // The blob is read in full while the row is encoded, so a large blob adds all its bytes to the
    // row.
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, d, sizeof id);
        const QByteArray bytes = readBlob(&id);
        if (v.sqlsubtype == 1)
            out.appendTextString(bytes.constData(), bytes.size());
        else
            out.appendByteString(bytes.constData(), bytes.size());
        return;
    }
    default:
        out.append(nullptr);
        return;
    }
}

// Reuses writeValue() and decodes the CBOR with the column's type and scale, so both paths convert
// values the same way. columns() is rebuilt on each call.
QVariant FbStatement::value(int column)
{
    QByteArray cbor;
    {
        QCborStreamWriter w(&cbor);
        writeValue(column, w);
    }
    const WireColumn c = columns().at(column);
    return ovnet::WireValue::decode(QCborValue::fromCbor(cbor), c.type, c.scale);
}
