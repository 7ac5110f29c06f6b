/*
 * Holds dataset cells column by column, so a large result costs little more than its raw values.
 * reset picks each column's storage from its wire type, append grows every column by one slot and
 * stores each value, and set overwrites a slot. Each store sets the null bit, tries the column's
 * typed form and otherwise keeps the value unchanged in the column's misfits map; load reads back
 * in that order: null, misfit, typed. Texts share one arena reached through a packed word, and
 * texts replaced by set are counted so the arena can be rebuilt once they fill most of it.
 */
#include "TovRowStore.h"

#include <bit>
#include <cstring>

using ovnet::FieldType;
using ovnet::OvDecimal;

namespace
{
// A text's place in the arena: UTF-16 flag, offset, length in characters.
constexpr int kLengthBits = 24;
// Bits 0 to 23 hold the length, the next 38 the byte offset and bit 63 the UTF-16 flag: a Latin-1
// text of 5 characters at offset 100 is (100 << 24) | 5 = 1677721605.
constexpr qint64 kMaxLength = (qint64(1) << kLengthBits) - 1;
constexpr qint64 kMaxOffset = (qint64(1) << 38) - 1;
constexpr quint64 kUtf16Flag = quint64(1) << 63;
// Overwritten texts are dropped once they fill half the arena and at least this much.
constexpr qint64 kCompactAfter = 1 << 20;

// Bit slot & 63 of word slot >> 6: slot 70 is bit 6 of word 1.
bool isNullBit(const std::vector<quint64> &bits, int slot)
{
    return bits[size_t(slot) >> 6] & (quint64(1) << (slot & 63));
}

void setNullBit(std::vector<quint64> &bits, int slot, bool on)
{
    const quint64 mask = quint64(1) << (slot & 63);
    if (on)
        bits[size_t(slot) >> 6] |= mask;
    else
        bits[size_t(slot) >> 6] &= ~mask;
}
} // namespace

// Rebuilds the columns without rows; each wire type maps to one storage kind, and only that kind's
// vector of a column is grown later.
void TovRowStore::reset(const QList<ovnet::WireColumn> &columns)
{
    m_columns.clear();
    m_columns.reserve(size_t(columns.size()));
    for (const ovnet::WireColumn &wc : columns) {
        Column c;
        c.type = wc.type;
        c.scale = wc.scale;
        switch (wc.type) {
        case FieldType::Integer:
        case FieldType::Double:
        case FieldType::Decimal:
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::Boolean:
            c.storage = Storage::Word;
            break;
        case FieldType::Text:
        case FieldType::Memo:
            c.storage = Storage::Text;
            break;
        case FieldType::Timestamp:
            c.storage = Storage::Stamp;
            break;
        case FieldType::Bytes:
        case FieldType::Blob:
            c.storage = Storage::Bytes;
            break;
        case FieldType::Unknown:
            c.storage = Storage::Variant;
            break;
        }
        m_columns.push_back(std::move(c));
    }
    m_size = 0;
    m_arena.clear();
    m_arenaGarbage = 0;
}

void TovRowStore::clear()
{
    for (Column &c : m_columns) {
        c.nulls.clear();
        c.words.clear();
        c.stamps.clear();
        c.bytes.clear();
        c.variants.clear();
        c.misfits.clear();
    }
    m_size = 0;
    m_arena.clear();
    m_arenaGarbage = 0;
}

void TovRowStore::reserve(int rows)
{
    const size_t n = size_t(rows);
    for (Column &c : m_columns) {
        c.nulls.reserve((n + 63) / 64);
        switch (c.storage) {
        case Storage::Word:
        case Storage::Text:
            c.words.reserve(n);
            break;
        case Storage::Stamp:
            c.stamps.reserve(n);
            break;
        case Storage::Bytes:
            c.bytes.reserve(n);
            break;
        case Storage::Variant:
            c.variants.reserve(n);
            break;
        }
    }
}

void TovRowStore::squeeze()
{
    for (Column &c : m_columns) {
        c.nulls.shrink_to_fit();
        c.words.shrink_to_fit();
        c.stamps.shrink_to_fit();
        c.bytes.shrink_to_fit();
        c.variants.shrink_to_fit();
    }
    m_arena.shrink_to_fit();
}

// Called before m_size goes up, so the new slot is m_size; a bitmap word is added whenever that
// slot opens a group of 64, e.g. slot 64. New entries are zero, so the slot reads as non-null
// until store sets its bit.
void TovRowStore::growColumn(Column &c)
{
    if ((m_size & 63) == 0)
        c.nulls.push_back(0);
    switch (c.storage) {
    case Storage::Word:
    case Storage::Text:
        c.words.push_back(0);
        break;
    case Storage::Stamp:
        c.stamps.emplace_back();
        break;
    case Storage::Bytes:
        c.bytes.emplace_back();
        break;
    case Storage::Variant:
        c.variants.emplace_back();
        break;
    }
}

int TovRowStore::append(const QVariantList &values)
{
    for (Column &c : m_columns)
        growColumn(c);
    const int slot = m_size++;
    // values.value gives an invalid QVariant past the list's end, so a short list fills the
    // remaining columns with nulls.
    for (size_t i = 0; i < m_columns.size(); ++i)
        store(m_columns[i], slot, values.value(qsizetype(i)));
    return slot;
}

void TovRowStore::set(int slot, const QVariantList &values)
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        store(m_columns[i], slot, values.value(qsizetype(i)));
    // Only overwriting makes garbage, so compaction is checked here and not in append: with 3 MiB
    // of arena, 1.6 MiB of garbage triggers it and 0.9 MiB does not.
    if (m_arenaGarbage > kCompactAfter && m_arenaGarbage * 2 > qint64(m_arena.size()))
        compactTexts();
}

void TovRowStore::store(Column &c, int slot, const QVariant &v)
{
    // The old misfit is erased first so it cannot shadow a typed value stored now.
    const bool wasMisfit = !c.misfits.empty() && c.misfits.erase(slot) > 0;
    // An old text held in the arena becomes garbage: its length, doubled for UTF-16. A fresh
    // slot's word is zero, so appending counts nothing; the UTF-16 padding byte is not counted.
    if (c.storage == Storage::Text && !wasMisfit && !isNullBit(c.nulls, slot)) {
        const quint64 ref = quint64(c.words[size_t(slot)]);
        m_arenaGarbage += qint64(ref & quint64(kMaxLength)) * ((ref & kUtf16Flag) ? 2 : 1);
    }
    const bool isNull = !v.isValid();
    setNullBit(c.nulls, slot, isNull);
    if (isNull || storeTyped(c, slot, v))
        return;
    c.misfits.emplace(slot, v);
}

// False when the value is not of the column's own type and has to be kept as it is.
bool TovRowStore::storeTyped(Column &c, int slot, const QVariant &v)
{
    // Stamp, Bytes and Variant columns have no words, so the reference binds to a local instead.
    qint64 unused = 0;
    qint64 &word = c.words.empty() ? unused : c.words[size_t(slot)];
    const int id = v.typeId();
    switch (c.type) {
    case FieldType::Integer:
        // The type must match exactly: an int QVariant is kept as a misfit and reads back as int,
        // not qlonglong.
        if (id != QMetaType::LongLong)
            return false;
        word = v.toLongLong();
        return true;
    case FieldType::Double:
        if (id != QMetaType::Double)
            return false;
        word = std::bit_cast<qint64>(v.toDouble());
        return true;
    case FieldType::Decimal: {
        if (v.metaType() != QMetaType::fromType<OvDecimal>())
            return false;
        const OvDecimal d = v.value<OvDecimal>();
        // A decimal whose scale differs from the column's would read back with the wrong scale, so
        // it is kept aside.
        if (d.scale != c.scale)
            return false;
        word = d.units;
        return true;
    }
    case FieldType::Date:
        if (id != QMetaType::QDate || !v.toDate().isValid())
            return false;
        word = v.toDate().toJulianDay();
        return true;
    case FieldType::Time:
        if (id != QMetaType::QTime || !v.toTime().isValid())
            return false;
        word = v.toTime().msecsSinceStartOfDay();
        return true;
    case FieldType::Boolean:
        if (id != QMetaType::Bool)
            return false;
        word = v.toBool() ? 1 : 0;
        return true;
    case FieldType::Text:
    case FieldType::Memo: {
        if (id != QMetaType::QString)
            return false;
        const QString s = v.toString();
        // A null QString is kept aside, since a zero-length ref reads back as an empty, non-null
        // text. The offset check reserves the worst case: two bytes a character plus one padding
        // byte.
        if (s.isNull() || s.size() > kMaxLength || qint64(m_arena.size()) + 2 * s.size() + 1 > kMaxOffset)
            return false;
        word = addText(s);
        return true;
    }
    case FieldType::Timestamp:
        if (id != QMetaType::QDateTime)
            return false;
        c.stamps[size_t(slot)] = v.toDateTime();
        return true;
    case FieldType::Bytes:
    case FieldType::Blob:
        if (id != QMetaType::QByteArray)
            return false;
        c.bytes[size_t(slot)] = v.toByteArray();
        return true;
    case FieldType::Unknown:
        c.variants[size_t(slot)] = v;
        return true;
    }
    return false;
}

// Misfits are searched only when the column has any, keeping the common read to a bitmap test and
// one vector index.
QVariant TovRowStore::load(const Column &c, int slot) const
{
    if (isNullBit(c.nulls, slot))
        return QVariant();
    if (!c.misfits.empty()) {
        const auto it = c.misfits.find(slot);
        if (it != c.misfits.end())
            return it->second;
    }
    switch (c.type) {
    case FieldType::Integer:
        return QVariant(qlonglong(c.words[size_t(slot)]));
    case FieldType::Double:
        return QVariant(std::bit_cast<double>(c.words[size_t(slot)]));
    case FieldType::Decimal:
        return QVariant::fromValue(OvDecimal{c.words[size_t(slot)], c.scale});
    case FieldType::Date:
        return QVariant(QDate::fromJulianDay(c.words[size_t(slot)]));
    case FieldType::Time:
        return QVariant(QTime::fromMSecsSinceStartOfDay(int(c.words[size_t(slot)])));
    case FieldType::Boolean:
        return QVariant(c.words[size_t(slot)] != 0);
    case FieldType::Text:
    case FieldType::Memo:
        return QVariant(text(c.words[size_t(slot)]));
    case FieldType::Timestamp:
        return QVariant(c.stamps[size_t(slot)]);
    case FieldType::Bytes:
    case FieldType::Blob:
        return QVariant(c.bytes[size_t(slot)]);
    case FieldType::Unknown:
        return c.variants[size_t(slot)];
    }
    return QVariant();
}

QVariant TovRowStore::value(int slot, int column) const
{
    if (slot < 0 || slot >= m_size || column < 0 || column >= columnCount())
        return QVariant();
    return load(m_columns[size_t(column)], slot);
}

QVariantList TovRowStore::row(int slot) const
{
    QVariantList out;
    out.reserve(columnCount());
    for (const Column &c : m_columns)
        out << load(c, slot);
    return out;
}

// Copies the column layout without data and appends each picked row, so texts are packed afresh
// into the new arena with no garbage; a slot may be picked more than once.
TovRowStore TovRowStore::picked(const std::vector<int> &picks) const
{
    TovRowStore out;
    out.m_columns.reserve(m_columns.size());
    for (const Column &c : m_columns) {
        Column empty;
        empty.type = c.type;
        empty.storage = c.storage;
        empty.scale = c.scale;
        out.m_columns.push_back(std::move(empty));
    }
    out.reserve(int(picks.size()));
    for (int slot : picks)
        out.append(row(slot));
    return out;
}

// Texts whose characters all fit in Latin-1 take one byte each.
qint64 TovRowStore::addText(const QString &s)
{
    // Example: "abc" takes 3 bytes; "aβ" takes 4 bytes, after a padding byte when the arena's size
    // is odd.
    const qsizetype n = s.size();
    const QChar *chars = s.constData();
    bool latin1 = true;
    for (qsizetype i = 0; i < n && latin1; ++i)
        latin1 = chars[i].unicode() < 0x100;
    if (!latin1 && (m_arena.size() & 1))
        m_arena.push_back(0); // UTF-16 starts on an even offset
    const quint64 offset = m_arena.size();
    if (latin1) {
        m_arena.resize(m_arena.size() + size_t(n));
        char *out = m_arena.data() + offset;
        for (qsizetype i = 0; i < n; ++i)
            out[i] = char(chars[i].unicode());
    } else {
        m_arena.resize(m_arena.size() + size_t(n) * 2);
        std::memcpy(m_arena.data() + offset, chars, size_t(n) * 2);
    }
    return qint64((latin1 ? 0 : kUtf16Flag) | (offset << kLengthBits) | quint64(n));
}

QString TovRowStore::text(qint64 ref) const
{
    const quint64 r = quint64(ref);
    const qsizetype n = qsizetype(r & quint64(kMaxLength));
    if (n == 0)
        return QStringLiteral(""); // empty, not null: a null text is kept aside
    // Masking the flag first keeps it out of the shifted offset, where it would land on bit 39.
    // UTF-16 texts start on an even offset, so the QChar read is aligned.
    const char *p = m_arena.data() + ((r & ~kUtf16Flag) >> kLengthBits);
    if (r & kUtf16Flag)
        return QString(reinterpret_cast<const QChar *>(p), n);
    return QString::fromLatin1(p, n);
}

// Live texts are copied into QStrings before the arena is cleared, since their refs point into it;
// null and misfit slots are skipped because their words hold no ref. The word pointers stay valid
// because no column vector is resized here.
void TovRowStore::compactTexts()
{
    std::vector<std::pair<qint64 *, QString>> live;
    for (Column &c : m_columns) {
        if (c.storage != Storage::Text)
            continue;
        for (int slot = 0; slot < m_size; ++slot)
            if (!isNullBit(c.nulls, slot) && !c.misfits.count(slot))
                live.emplace_back(&c.words[size_t(slot)], text(c.words[size_t(slot)]));
    }
    m_arena.clear();
    m_arena.shrink_to_fit();
    m_arenaGarbage = 0;
    for (auto &[word, s] : live)
        *word = addText(s);
}
