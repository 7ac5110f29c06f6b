#pragma once

#include "net/WireDataset.h"

#include <QCborArray>

// Reads the typed parts of a request strictly: every numeric field is checked against its range
// and every value's wire type against the type it declares, before anything uses them.
// Failures throw FbError naming the parameter or column.
class RequestDecoder
{
public:
    static QList<ovnet::WireParam> params(const QCborArray &array);
    static QList<ovnet::WireColumn> columns(const QCborArray &array);
    static QVariant value(const QCborValue &v, ovnet::FieldType type, int scale, const QString &name);

    static constexpr int kMaxScale = 18;
};
