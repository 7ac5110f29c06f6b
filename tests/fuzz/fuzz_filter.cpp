// libFuzzer target: any text as a dataset's filter; a bad one is refused with TovFilterError, a good
// one binds to a few columns and is evaluated over rows of every cell kind.
#include "dataaccess/TovFilterExpression.h"
#include "FuzzInput.h"
#include "net/OvDecimal.h"

#include <QDateTime>

namespace
{
const QStringList kColumns{"ID", "NAME", "PRICE", "BORN", "AT", "FLAG", "RATE"};

QList<QVariantList> sampleRows()
{
    return {
        {qlonglong(1), QStringLiteral("Иванов"),
         QVariant::fromValue(*ovnet::OvDecimal::fromString(QStringLiteral("12.50"))), QDate(1990, 2, 3),
         QDateTime(QDate(2024, 1, 1), QTime(10, 0)), true, 0.5},
        {QVariant(), QString(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {qlonglong(-7), QStringLiteral("o'Neil %_"), QStringLiteral("3,5"), QStringLiteral("01.02.2003"),
         QTime(23, 59), false, 1e300},
    };
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QList<QVariantList> rows = sampleRows();
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(ovfuzz::Bytes(data + 1, size - 1));
    try {
        TovFilterExpression filter(text, data[0] & 1);
        filter.bind([](const QString &name) { return int(kColumns.indexOf(name.toUpper())); });
        for (const QVariantList &row : rows)
            filter.matches(row);
    } catch (const TovFilterError &) {
    }
    return 0;
}
