#pragma once

#include <QCborMap>

class FbConnection;

// Writes a client's delta (inserted, changed, deleted rows of one table), or several deltas, in one
// transaction.
// Table and column names are checked against the catalogue and quoted as the catalogue spells them.
class Resolver
{
public:
    explicit Resolver(FbConnection &conn) : m_conn(conn) {}
    void apply(const QCborMap &request);

private:
    void applyDelta(const QCborMap &delta);
    QString catalogueTable(const QString &name);
    QHash<QString, QString> catalogueColumns(const QString &table); // upper-case name -> real name

    FbConnection &m_conn;
};
