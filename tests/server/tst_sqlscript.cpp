// Splitting the schema scripts into statements: terminators inside literals and comments, SET TERM.

#include "SqlScript.h"

#include <QtTest>

// Each row of split_data gives a script and the statements SqlScript::split must return,
// terminators and dropped lines removed.
class tst_SqlScript : public QObject
{
    Q_OBJECT
private slots:
    void split_data();
    void split();
};

void tst_SqlScript::split_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("statements");
    // The trailing newline after the last terminator yields no empty statement.
    QTest::newRow("two statements") << "CREATE TABLE A (X INT);\nINSERT INTO A VALUES (1);\n"
                                    << QStringList{"CREATE TABLE A (X INT)", "INSERT INTO A VALUES (1)"};
    QTest::newRow("terminator in a literal")
        << "INSERT INTO A VALUES ('a;b');" << QStringList{"INSERT INTO A VALUES ('a;b')"};
    QTest::newRow("line comment dropped")
        << "-- a; b\nSELECT 1 FROM RDB$DATABASE;" << QStringList{"SELECT 1 FROM RDB$DATABASE"};
    // COMMIT is dropped in either case and with WORK after it.
    QTest::newRow("commit dropped") << "INSERT INTO A VALUES (1);\nCOMMIT;\ncommit work;"
                                    << QStringList{"INSERT INTO A VALUES (1)"};
    // After SET TERM ^ only ^ ends a statement, so the ; inside the procedure body stays; the SET
    // TERM lines themselves are not returned.
    QTest::newRow("procedure under SET TERM")
        << "SET TERM ^ ;\nCREATE PROCEDURE P AS\nBEGIN\n  INSERT INTO A VALUES (1);\nEND^\nSET TERM ; "
           "^\nSELECT 2 FROM RDB$DATABASE;"
        << QStringList{"CREATE PROCEDURE P AS\nBEGIN\n  INSERT INTO A VALUES (1);\nEND",
                       "SELECT 2 FROM RDB$DATABASE"};
    QTest::newRow("last statement without terminator")
        << "SELECT 1 FROM RDB$DATABASE" << QStringList{"SELECT 1 FROM RDB$DATABASE"};
}

void tst_SqlScript::split()
{
    QFETCH(QString, script);
    // QTEST compares the result with the row's "statements" column.
    QTEST(SqlScript::split(script), "statements");
}

// QTEST_APPLESS_MAIN creates no application object; splitting text needs none.
QTEST_APPLESS_MAIN(tst_SqlScript)
#include "tst_sqlscript.moc"
