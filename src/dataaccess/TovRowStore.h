#pragma once

#include "net/WireDataset.h"

#include <QDateTime>
#include <unordered_map>
#include <vector>

// The cells of a dataset held column by column: one typed vector per column, a null bitmap, texts in
// one arena (Latin-1 when they fit, UTF-16 otherwise). A row of QVariants costs several times its
// values; this keeps a large result close to their raw size. Values read back exactly as they were
// stored: a value that does not fit its column's typed form is kept aside as it is.
class TovRowStore
{
public:
    void reset(const QList<ovnet::WireColumn> &columns); // drops all rows
    void clear();                                        // keeps the columns
    void reserve(int rows);
    void squeeze(); // after a bulk load: gives back the slack of growing vectors

    int columnCount() const { return int(m_columns.size()); }
    int size() const { return m_size; }

    int append(const QVariantList &values); // returns the new row's slot
    void set(int slot, const QVariantList &values);
    QVariant value(int slot, int column) const;
    QVariantList row(int slot) const;
    // A store holding the given slots, in that order.
    TovRowStore picked(const std::vector<int> &picks) const;

private:
    enum class Storage { Word, Stamp, Text, Bytes, Variant };
    struct Column {
        ovnet::FieldType type = ovnet::FieldType::Unknown;
        Storage storage = Storage::Variant;
        int scale = 0;
        std::vector<quint64> nulls; // one bit per row
        std::vector<qint64> words;  // integers, double bits, decimal units, days, msecs, booleans, text refs
        std::vector<QDateTime> stamps;
        std::vector<QByteArray> bytes;
        std::vector<QVariant> variants;
        std::unordered_map<int, QVariant> misfits; // values not in the column's typed form
    };

    void growColumn(Column &c);
    void store(Column &c, int slot, const QVariant &v);
    bool storeTyped(Column &c, int slot, const QVariant &v);
    QVariant load(const Column &c, int slot) const;
    qint64 addText(const QString &s);
    QString text(qint64 ref) const;
    void compactTexts();

    std::vector<Column> m_columns;
    int m_size = 0;
    std::vector<char> m_arena;
    qint64 m_arenaGarbage = 0; // bytes of texts since overwritten
};
