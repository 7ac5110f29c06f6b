// Named placeholders as both sides find them: literals, quoted names and comments are left alone.

#include "net/SqlPlaceholders.h"

#include <QtTest>

class tst_SqlPlaceholders : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

// Each row holds the input, the text with each named placeholder replaced by ?, and the names in
// order of use. A name follows a colon, may contain letters, digits, _ and $, and keeps its
// written case. A name used twice is listed twice.
void tst_SqlPlaceholders::parse_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("plain") << "SELECT * FROM T WHERE ID = :ID"
                           << "SELECT * FROM T WHERE ID = ?" << QStringList{"ID"};
    QTest::newRow("used twice, case kept") << "WHERE a = :Id OR b = :ID"
                                           << "WHERE a = ? OR b = ?" << QStringList{"Id", "ID"};
    QTest::newRow("no blank before") << "VALUES (:A,:B)"
                                     << "VALUES (?,?)" << QStringList{"A", "B"};
    QTest::newRow("underscore and dollar") << "= :ID_USER$2 +1"
                                           << "= ? +1" << QStringList{"ID_USER$2"};
    QTest::newRow("string literal") << "WHERE s = ':NOT' AND t = :YES"
                                    << "WHERE s = ':NOT' AND t = ?" << QStringList{"YES"};
    QTest::newRow("doubled quote inside") << "WHERE s = 'it''s :NOT' AND t = :YES"
                                          << "WHERE s = 'it''s :NOT' AND t = ?" << QStringList{"YES"};
    QTest::newRow("quoted identifier") << "SELECT \":NOT\" FROM T WHERE x = :X"
                                       << "SELECT \":NOT\" FROM T WHERE x = ?" << QStringList{"X"};
    QTest::newRow("line comment") << "SELECT 1 -- :NOT\nFROM T WHERE x = :X"
                                  << "SELECT 1 -- :NOT\nFROM T WHERE x = ?" << QStringList{"X"};
    QTest::newRow("line comment ended by CR") << "SELECT 1 -- :NOT\rFROM T WHERE x = :X"
                                              << "SELECT 1 -- :NOT\rFROM T WHERE x = ?" << QStringList{"X"};
    QTest::newRow("block comment") << "SELECT /* :NOT */ :X FROM T"
                                   << "SELECT /* :NOT */ ? FROM T" << QStringList{"X"};
    // A colon followed by a digit or a blank starts no name, so "1:2" and ': ' are left unchanged.
    QTest::newRow("colon without a name") << "SELECT a[1:2], ': ' FROM T"
                                          << "SELECT a[1:2], ': ' FROM T" << QStringList{};
    // A literal with no closing quote runs to the end of the text, so the colon inside it is
    // ignored.
    QTest::newRow("unterminated literal") << "WHERE s = ':NOT"
                                          << "WHERE s = ':NOT" << QStringList{};
}

void tst_SqlPlaceholders::parse()
{
    QFETCH(QString, sql);
    // QTEST compares each field against the named column of the current data row.
    const SqlPlaceholders p = SqlPlaceholders::parse(sql);
    QTEST(p.sql, "expected");
    QTEST(p.names, "names");
}

QTEST_APPLESS_MAIN(tst_SqlPlaceholders)
#include "tst_sqlplaceholders.moc"
