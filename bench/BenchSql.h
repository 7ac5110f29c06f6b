#pragma once

#include <QLatin1StringView>

// Statements the benchmark runs, the same text through the server and in-process.
namespace benchsql
{
inline constexpr QLatin1StringView kTrivial{"select rdb$relation_id from rdb$database"};

inline constexpr QLatin1StringView kCreateTable{
    "CREATE TABLE BENCH_ROWS (ID INTEGER NOT NULL, NAME VARCHAR(40), AMOUNT NUMERIC(15,2),"
    " STAMP TIMESTAMP, RATIO DOUBLE PRECISION)"};

// 1000 x 100 numbers from one recursive CTE (recursion stays under the engine's depth limit of 1024).
inline constexpr QLatin1StringView kFillTable{
    "INSERT INTO BENCH_ROWS (ID, NAME, AMOUNT, STAMP, RATIO)"
    " WITH RECURSIVE N (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < 999)"
    " SELECT A.I * 100 + B.I, 'Row name number ' || (A.I * 100 + B.I), (A.I * 100 + B.I) * 1.25,"
    " DATEADD((A.I * 100 + B.I) MINUTE TO TIMESTAMP '2024-01-01 00:00:00'), (A.I * 100 + B.I) / 7.0e0"
    " FROM N A CROSS JOIN N B WHERE B.I < 100"};

inline constexpr QLatin1StringView kSelectRows{"SELECT ID, NAME, AMOUNT, STAMP, RATIO FROM BENCH_ROWS"};

// The same rows as a book with wide text columns, one of them Cyrillic.
inline constexpr char kSelectWideRows[] =
    "SELECT ID, NAME, RPAD(NAME || ' - ', 160, 'wide text column ') AS NOTE,"
    " RPAD('Гость ' || NAME || ': ', 120, 'описание ') AS NOTE_RU, AMOUNT FROM BENCH_ROWS";

// The bench table as reference book 900 (through a view that adds the book's own columns) and a
// two-row book 901 for code look-ups.
inline constexpr char kBookFixture[] =
    "CREATE VIEW BENCH_BOOK (ID, NAME, AMOUNT, STAMP, RATIO, STATUS, RECORDCOLOR, RECORDFONT) AS"
    " SELECT ID, NAME, AMOUNT, STAMP, RATIO, 0, CAST(NULL AS INTEGER), CAST(NULL AS VARCHAR(40)) FROM "
    "BENCH_ROWS;\n"
    "CREATE TABLE BENCH_CODES (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(20), NAME VARCHAR(40),"
    " STATUS INTEGER DEFAULT 0 NOT NULL, RECORDCOLOR INTEGER, RECORDFONT VARCHAR(40));\n"
    "INSERT INTO BENCH_CODES (ID, CODE, NAME) VALUES (1, 'A', 'First');\n"
    "INSERT INTO BENCH_CODES (ID, CODE, NAME) VALUES (2, 'B', 'Second');\n"
    "INSERT INTO DEFINESPRINANYTABLE (ID, NAME, TABLENAME, ALIASNAME, FIELDCODE, FIELDNAME, FILTERTEXT)"
    " VALUES (900, 'Bench', 'BENCH_BOOK', 'BB', '', 'NAME', '');\n"
    "INSERT INTO DEFINESPRINANYTABLE (ID, NAME, TABLENAME, ALIASNAME, FIELDCODE, FIELDNAME, FILTERTEXT)"
    " VALUES (901, 'Bench codes', 'BENCH_CODES', 'BC', 'CODE', 'NAME', '');\n"
    "INSERT INTO DEFINESPRFIELDS (ID, IDTYPESPR, FIELDNAME, FIELDNOTE, FIELDTYPE, FIELDLENGTH, NOMER)"
    " VALUES (900, 900, 'NAME', 'Name', 0, '40', 1);\n"
    "INSERT INTO DEFINESPRFIELDS (ID, IDTYPESPR, FIELDNAME, FIELDNOTE, FIELDTYPE, FIELDLENGTH, NOMER)"
    " VALUES (901, 900, 'AMOUNT', 'Amount', 3, '15.2', 2);\n"
    "INSERT INTO DEFINESPRFIELDS (ID, IDTYPESPR, FIELDNAME, FIELDNOTE, FIELDTYPE, FIELDLENGTH, NOMER)"
    " VALUES (902, 900, 'STAMP', 'Stamp', 19, NULL, 3);\n"
    "INSERT INTO DEFINESPRFIELDS (ID, IDTYPESPR, FIELDNAME, FIELDNOTE, FIELDTYPE, FIELDLENGTH, NOMER)"
    " VALUES (903, 900, 'RATIO', 'Ratio', 3, '15.4', 4);\n"
    "INSERT INTO DEFINESPRFIELDS (ID, IDTYPESPR, FIELDNAME, FIELDNOTE, FIELDTYPE, FIELDLENGTH, NOMER)"
    " VALUES (904, 901, 'CODE', 'Code', 0, '20', 1);\n"
    "INSERT INTO DEFINESPRFIELDS (ID, IDTYPESPR, FIELDNAME, FIELDNOTE, FIELDTYPE, FIELDLENGTH, NOMER)"
    " VALUES (905, 901, 'NAME', 'Name', 0, '40', 2);\n";

inline constexpr int kRowCount = 100000;
inline constexpr int kColumnCount = 5;
} // namespace benchsql
