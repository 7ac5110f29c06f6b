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

inline constexpr int kRowCount = 100000;
inline constexpr int kColumnCount = 5;
} // namespace benchsql
