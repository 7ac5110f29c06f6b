/*
 * TovParam stores a value with a type tag and turns itself into a wire parameter. TovParams owns
 * the parameters, finds them by name without regard to case, and rebuilds the list from statement
 * text.
 */
#include "ovParams.h"

#include "ovDataError.h"

#include "net/SqlPlaceholders.h"
#include "ovValue.h"

#include <cmath>
#include <stdexcept>

bool TovParam::IsNull() const
{
    return ovvalue::isNull(m_value);
}

void TovParam::SetAsCurrency(double v)
{
    // Rounds to four decimals before building a scale-4 decimal, so 12.34567 becomes 12.3457. If
    // no decimal results, the raw double is sent instead.
    const auto d = ovnet::OvDecimal::fromDouble(std::round(v * 10000.0) / 10000.0, 4);
    if (d)
        set(QVariant::fromValue(*d), ovnet::FieldType::Decimal);
    else
        set(QVariant(v), ovnet::FieldType::Double);
}

QString TovParam::AsString() const
{
    return ovvalue::toString(m_value);
}

qint64 TovParam::AsInteger() const
{
    return ovvalue::toInteger(m_value);
}

ovnet::WireParam TovParam::toWire() const
{
    ovnet::WireParam p;
    p.name = m_name;
    // A null value travels as Unknown whatever type was set, and a decimal also carries its scale.
    p.type = IsNull() ? ovnet::FieldType::Unknown : m_type;
    p.value = m_value;
    if (m_value.metaType() == QMetaType::fromType<ovnet::OvDecimal>())
        p.scale = m_value.value<ovnet::OvDecimal>().scale;
    return p;
}

TovParam *TovParams::FindParam(const QString &name) const
{
    for (const auto &p : m_items)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TovParam &TovParams::ParamByName(const QString &name) const
{
    TovParam *p = FindParam(name);
    if (!p)
        throw TovDataError(QStringLiteral("Parameter '%1' not found").arg(name));
    return *p;
}

void TovParams::ParseSQL(const QString &sql)
{
    std::vector<std::unique_ptr<TovParam>> next;
    for (const QString &name : SqlPlaceholders::parse(sql).names) {
        const bool seen = std::any_of(next.cbegin(), next.cend(), [&](const auto &p) {
            return p->Name().compare(name, Qt::CaseInsensitive) == 0;
        });
        if (seen)
            continue;
        auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto &p) {
            return p && p->Name().compare(name, Qt::CaseInsensitive) == 0;
        });
        // Existing parameters are moved over with their values, and repeated names are skipped.
        // Names absent from the new text are dropped when the list is replaced. The null check
        // skips entries already moved out.
        next.push_back(it != m_items.end() ? std::move(*it) : std::make_unique<TovParam>(name));
    }
    m_items = std::move(next);
}

QList<ovnet::WireParam> TovParams::toWire() const
{
    QList<ovnet::WireParam> out;
    for (const auto &p : m_items)
        out << p->toWire();
    return out;
}
