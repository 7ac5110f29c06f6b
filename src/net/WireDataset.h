#pragma once

#include "WireValue.h"

#include <QCborArray>
#include <QList>
#include <QString>
#include <QVariantList>

class QCborStreamWriter;

namespace ovnet
{

struct WireColumn {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;     // bytes (text: characters), as the server describes it
    int scale = 0;    // decimals
    QString relation; // table the column comes from, empty for expressions
    QString field;    // column name in that table
};

struct WireParam {
    QString name;
    FieldType type = FieldType::Unknown;
    QVariant value; // invalid/null: SQL NULL
    int scale = 0;
};

// A result set as it arrives: column descriptions and typed rows.
struct WireDataset {
    QList<WireColumn> columns;
    QList<QVariantList> rows;

    int indexOf(const QString &column) const; // case-insensitive, -1 when absent

    static QCborArray columnsToCbor(const QList<WireColumn> &columns);
    // The column list written straight to a reply, without building the array first.
    static void writeColumns(const QList<WireColumn> &columns, QCborStreamWriter &w);
    static QList<WireColumn> columnsFromCbor(const QCborArray &array);
    static QCborArray rowToCbor(const QVariantList &row, const QList<WireColumn> &columns);
    static QCborArray paramsToCbor(const QList<WireParam> &params);
    static QList<WireParam> paramsFromCbor(const QCborArray &array);
};

} // namespace ovnet
