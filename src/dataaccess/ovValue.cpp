#include "ovValue.h"

#include "ovDateUtils.h"

#include <cmath>
#include <stdexcept>

using ovnet::FieldType;
using ovnet::OvDecimal;

namespace ovvalue
{

namespace
{
bool isDecimal(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<OvDecimal>();
}

[[noreturn]] void notANumber(const QVariant &v)
{
    throw std::runtime_error(QStringLiteral("'%1' is not a valid number").arg(v.toString()).toStdString());
}
} // namespace

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

qint64 toInteger(const QVariant &v)
{
    if (isNull(v))
        return 0;
    if (isDecimal(v)) {
        const OvDecimal d = v.value<OvDecimal>();
        return qint64(d.toDouble() >= 0 ? d.toDouble() + 0.5 : d.toDouble() - 0.5);
    }
    switch (v.typeId()) {
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            notANumber(v);
        return n;
    }
    case QMetaType::Double:
        return qRound64(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v.toLongLong();
    }
}

double toFloat(const QVariant &v)
{
    if (isNull(v))
        return 0;
    if (isDecimal(v))
        return v.value<OvDecimal>().toDouble();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            notANumber(v);
        return d;
    }
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return ovutil::DateTimeToDayNumber(toDateTime(v));
    return v.toDouble();
}

QString toString(const QVariant &v)
{
    if (isNull(v))
        return QString();
    if (isDecimal(v))
        return v.value<OvDecimal>().toString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(ovutil::formatSettings().shortDateFormat);
    case QMetaType::QTime:
        return v.toTime().toString(ovutil::formatSettings().longTimeFormat);
    case QMetaType::QDateTime:
        return ovutil::DateTimeToStr(v.toDateTime());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

QDateTime toDateTime(const QVariant &v)
{
    if (isNull(v))
        return QDateTime();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QTime:
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    case QMetaType::Double:
        return ovutil::DayNumberToDateTime(v.toDouble());
    case QMetaType::QString: {
        ovutil::TDateTime day = 0;
        if (ovutil::TryStrToDate(v.toString(), day))
            return ovutil::DayNumberToDateTime(day);
        const QDateTime iso = QDateTime::fromString(v.toString(), Qt::ISODate);
        if (iso.isValid())
            return iso;
        throw std::runtime_error(QStringLiteral("'%1' is not a valid date").arg(v.toString()).toStdString());
    }
    default:
        return v.toDateTime();
    }
}

bool toBool(const QVariant &v)
{
    if (isNull(v))
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
    }
    if (isDecimal(v))
        return v.value<OvDecimal>().units != 0;
    return v.toBool();
}

QString displayText(const QVariant &v, FieldType type)
{
    if (isNull(v))
        return QString();
    switch (type) {
    case FieldType::Blob:
    case FieldType::Bytes:
        return QStringLiteral("(BLOB)");
    case FieldType::Memo:
        return QStringLiteral("(MEMO)");
    default:
        return toString(v);
    }
}

int compare(const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    const bool na = isNull(a), nb = isNull(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    const auto numeric = [](const QVariant &v) {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return true;
        default:
            return v.metaType() == QMetaType::fromType<OvDecimal>();
        }
    };
    const bool numA = numeric(a), numB = numeric(b);
    if (numA && numB) {
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
            return sign(a.toLongLong(), b.toLongLong());
        return sign(toFloat(a), toFloat(b));
    }
    const auto temporal = [](const QVariant &v) {
        return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime ||
               v.typeId() == QMetaType::QTime;
    };
    if (temporal(a) && temporal(b)) {
        if (a.typeId() == QMetaType::QTime && b.typeId() == QMetaType::QTime)
            return sign(a.toTime(), b.toTime());
        return sign(toDateTime(a), toDateTime(b));
    }
    try {
        if (numA != numB) // a number against a text: compare as numbers when the text is one
            return sign(toFloat(a), toFloat(b));
        if (temporal(a) != temporal(b))
            return sign(toDateTime(a), toDateTime(b));
    } catch (const std::runtime_error &) {
    }
    const int c =
        QString::compare(toString(a), toString(b), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QVariant coerce(const QVariant &v, FieldType type, int scale)
{
    if (isNull(v))
        return QVariant();
    switch (type) {
    case FieldType::Integer:
        return QVariant(qlonglong(toInteger(v)));
    case FieldType::Double:
        return QVariant(toFloat(v));
    case FieldType::Decimal: {
        std::optional<OvDecimal> d;
        if (isDecimal(v)) {
            d = v.value<OvDecimal>().rescaled(scale);
        } else if (v.typeId() == QMetaType::QString) {
            const auto parsed = OvDecimal::fromString(v.toString());
            if (!parsed)
                notANumber(v);
            d = parsed->rescaled(scale);
        }
        if (!d) // money and quantities from arithmetic: round to the column's scale
            d = OvDecimal::fromDouble(qRound64(toFloat(v) * std::pow(10.0, scale)) / std::pow(10.0, scale),
                                      scale);
        if (!d)
            throw std::runtime_error(
                QStringLiteral("'%1' does not fit the field").arg(v.toString()).toStdString());
        return QVariant::fromValue(*d);
    }
    case FieldType::Text:
    case FieldType::Memo:
        return QVariant(toString(v));
    case FieldType::Date:
        return QVariant(toDateTime(v).date());
    case FieldType::Time:
        return QVariant(toDateTime(v).time());
    case FieldType::Timestamp:
        return QVariant(toDateTime(v));
    case FieldType::Boolean:
        return QVariant(toBool(v));
    case FieldType::Bytes:
    case FieldType::Blob:
        return v.typeId() == QMetaType::QString ? QVariant(v.toString().toUtf8()) : QVariant(v.toByteArray());
    case FieldType::Unknown:
        break;
    }
    return v;
}

} // namespace ovvalue
