/*
 * Keeps the process-wide screen resolution used to scale pixel sizes. It also formats the
 * program's file version and gives SQL-style names for wire column types. The resolution lives in
 * a function-local static that starts at 96, the scale's reference value, so ScaleByDpi returns
 * sizes unchanged until setScreenPixelsPerInch sets another value.
 */
#include "ovSysUtils.h"

#include <QStringList>

namespace ovutil
{

namespace
{

int &pixelsPerInchRef()
{
    static int pixelsPerInch = 96;
    return pixelsPerInch;
}

} // namespace

void setScreenPixelsPerInch(int pixelsPerInch)
{
    // Zero or negative values are ignored, so the previous value stays.
    if (pixelsPerInch > 0)
        pixelsPerInchRef() = pixelsPerInch;
}

int screenPixelsPerInch()
{
    return pixelsPerInchRef();
}

int ScaleByDpi(int a)
{
    // The 64-bit product cannot overflow. The division truncates, e.g. 100 at 144 ppi gives 150
    // and 5 at 120 ppi gives 6.
    return int(qint64(a) * screenPixelsPerInch() / 96);
}

// The version comes from a build-time macro; without it, FormatFileVersion returns its fallback.
QString GetFileVersionStr()
{
#ifdef ORVANTA_VERSION
    return FormatFileVersion(QStringLiteral(ORVANTA_VERSION));
#else
    return FormatFileVersion(QString());
#endif
}

QString FormatFileVersion(const QString &version)
{
    const QString fallback = QStringLiteral("v1.4");
    const QStringList parts = version.split(u'.');
    // A version resource holds exactly four 16-bit numbers.
    if (version.isEmpty() || parts.size() > 4)
        return fallback;
    QStringList numbers;
    for (const QString &part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 10);
        if (!ok || value > 0xFFFF || part.startsWith(u'+'))
            return fallback;
        numbers << QString::number(value);
    }
    while (numbers.size() < 4)
        numbers << QStringLiteral("0");
    return numbers.join(u'.');
}

QString FieldTypeName(const ovnet::WireColumn &field)
{
    using ovnet::FieldType;
    switch (field.type) {
    case FieldType::Integer:
        // A 2-byte integer gives Smallint, an 8-byte one Numeric, and any other size Integer.
        if (field.size == 2)
            return QStringLiteral("Smallint");
        // 64-bit integers are not integer fields but numeric ones.
        return field.size == 8 ? QStringLiteral("Numeric") : QStringLiteral("Integer");
    case FieldType::Double:
        return QStringLiteral("Real");
    case FieldType::Decimal:
        return QStringLiteral("Numeric");
    case FieldType::Text:
        // The size is in characters: the data size less its terminating zero.
        return QStringLiteral("Char(") + QString::number(field.size) + u')';
    case FieldType::Date:
        return QStringLiteral("Date");
    case FieldType::Timestamp:
        return QStringLiteral("DateTime");
    case FieldType::Memo:
    case FieldType::Blob:
        return QStringLiteral("Blob");
    case FieldType::Unknown:
    case FieldType::Bytes:
    case FieldType::Time:
    // These types have no name here and fall through to "Unknown".
    case FieldType::Boolean:
        break;
    }
    return QStringLiteral("Unknown");
}

} // namespace ovutil
