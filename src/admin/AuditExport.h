#pragma once

#include <QList>
#include <QPair>
#include <QString>

class TovDataSet;

// The audit trail as a file a spreadsheet opens: UTF-8 with a byte-order mark, ";" between values
// (what a Russian spreadsheet expects), quotes around values that need them.
class AuditExport
{
public:
    using Columns = QList<QPair<QString, QString>>; // field, caption
    static QByteArray ToCsv(TovDataSet &rows, const Columns &columns);
    // False with *error set when the file cannot be written; a half-written file never stays.
    static bool Save(const QString &path, const QByteArray &csv, QString *error);
};
