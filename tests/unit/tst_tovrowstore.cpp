// The dataset's column store gives back every value exactly as it was put in: its type, its value,
// NULL, texts in any script, and values that do not fit their column, after edits and compaction.

#include "dataaccess/TovRowStore.h"

#include <QtTest>

using ovnet::FieldType;
using ovnet::OvDecimal;
using ovnet::WireColumn;

namespace
{
// Compares strictly, which QVariant's own == does not. Metatypes must match, so int 5 and
// qlonglong 5 differ. OvDecimal is compared on units and scale directly. A null QString and an
// empty one are told apart, because QString() == QString("") is true in Qt.
bool same(const QVariant &a, const QVariant &b)
{
    if (a.metaType() != b.metaType())
        return false;
    if (a.metaType() == QMetaType::fromType<OvDecimal>()) {
        const auto x = a.value<OvDecimal>(), y = b.value<OvDecimal>();
        return x.units == y.units && x.scale == y.scale;
    }
    if (a.typeId() == QMetaType::QString && a.toString().isNull() != b.toString().isNull())
        return false;
    return a == b;
}

// Builds a store with a single column "A" of the given type and scale. Every test that uses it
// therefore reads column 0, and column 1 is out of range.
TovRowStore storeOf(FieldType type, int scale = 0)
{
    TovRowStore s;
    s.reset({WireColumn{QStringLiteral("A"), type, 8, scale, {}, {}}});
    return s;
}
} // namespace

class tst_TovRowStore : public QObject
{
    Q_OBJECT

private slots:
    void readsBackExactly_data();
    void readsBackExactly();
    void overwrittenTextsAreCompacted();
    void pickedKeepsOrderAndValues();
};

void tst_TovRowStore::readsBackExactly_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QVariant>("value");
    const QDateTime stamp(QDate(2024, 3, 31), QTime(2, 30, 15, 120));
    const auto row = [](const char *name, FieldType t, int scale, const QVariant &v) {
        QTest::newRow(name) << int(t) << scale << v;
    };
    // The magnitude is above 2^53, so a double cannot hold this value exactly. It must come back
    // as the same 64-bit integer.
    row("integer", FieldType::Integer, 0, QVariant(qlonglong(-9007199254740993LL)));
    row("integer null", FieldType::Integer, 0, QVariant());
    // same() checks the metatype, so a plain int written to an integer column must come back as
    // int and not be widened to qlonglong.
    row("int32 kept as it is", FieldType::Integer, 0, QVariant(int(5)));
    row("double", FieldType::Double, 0, QVariant(-0.1));
    row("decimal", FieldType::Decimal, 2, QVariant::fromValue(OvDecimal{-12345, 2}));
    // The value has scale 4 in a column of scale 2. It must come back as {7, 4}, not rescaled to
    // the column's scale.
    row("decimal of another scale", FieldType::Decimal, 2, QVariant::fromValue(OvDecimal{7, 4}));
    row("latin text", FieldType::Text, 0, QVariant(QStringLiteral("Row name 1 é")));
    row("cyrillic text", FieldType::Text, 0, QVariant(QStringLiteral("Номер люкс")));
    row("empty text", FieldType::Text, 0, QVariant(QStringLiteral("")));
    // This differs from "empty text" only in QString null-ness, which same() checks.
    row("null QString", FieldType::Text, 0, QVariant(QString()));
    row("memo", FieldType::Memo, 0, QVariant(QString(5000, QChar(u'ж'))));
    // This value does not fit its column: it must come back as qlonglong, not as the text "3".
    row("number in a text column", FieldType::Text, 0, QVariant(qlonglong(3)));
    row("bytes", FieldType::Bytes, 0, QVariant(QByteArray("\0\1\2", 3)));
    row("date", FieldType::Date, 0, QVariant(QDate(1899, 12, 30)));
    row("invalid date", FieldType::Date, 0, QVariant(QDate()));
    row("time", FieldType::Time, 0, QVariant(QTime(23, 59, 59, 999)));
    row("timestamp", FieldType::Timestamp, 0, QVariant(stamp));
    row("utc timestamp", FieldType::Timestamp, 0, QVariant(stamp.toUTC()));
    row("boolean", FieldType::Boolean, 0, QVariant(true));
    // A type the store has no column kind for still has to round-trip its QVariant, here a
    // QStringList.
    row("unknown type", FieldType::Unknown, 0, QVariant(QStringList{QStringLiteral("x")}));
}

void tst_TovRowStore::readsBackExactly()
{
    QFETCH(int, type);
    QFETCH(int, scale);
    QFETCH(QVariant, value);
    TovRowStore s = storeOf(FieldType(type), scale);
    // Around a 64-row boundary of the null bitmap, next to NULLs and after an overwrite.
    for (int i = 0; i < 70; ++i)
        s.append({i % 2 ? QVariant() : value});
    // Before these steps even rows hold the value and odd rows are NULL. Row 63 is odd: it is set
    // to the value, then back to NULL, so it ends NULL. Row 64 is even: it is set to NULL, then
    // back to the value, so it ends with the value.
    s.set(63, {value});
    s.set(63, {QVariant()});
    s.set(64, {QVariant()});
    s.set(64, {value});
    // Rows 0, 62 and 68 were only appended; row 64 was rewritten. value() and row() must both
    // agree on each of them.
    for (int i : {0, 62, 64, 68}) {
        QVERIFY2(same(s.value(i, 0), value), qPrintable(QString::number(i)));
        QVERIFY(same(s.row(i).value(0), value));
    }
    for (int i : {1, 63, 65, 69})
        QVERIFY(!s.value(i, 0).isValid());
    // Row 70 is one past the last row, and column 1 is one past the only column. Both must give an
    // invalid QVariant.
    QVERIFY(!s.value(70, 0).isValid());
    QVERIFY(!s.value(0, 1).isValid());
}

// Overwrites row 0 eight times with a text of about 300000 characters. Only the final result is
// checked: the last text wins, and the neighbouring NULL and integer rows are untouched by
// whatever reorganising the store does.
void tst_TovRowStore::overwrittenTextsAreCompacted()
{
    TovRowStore s = storeOf(FieldType::Text);
    s.append({QStringLiteral("first")});
    s.append({QVariant()});
    s.append({QVariant(qlonglong(1))});
    const QString big(300000, QChar(u'я'));
    for (int i = 0; i < 8; ++i)
        s.set(0, {big + QString::number(i)});
    // The last write used i = 7.
    QCOMPARE(s.value(0, 0).toString(), big + QStringLiteral("7"));
    QVERIFY(!s.value(1, 0).isValid());
    // The integer stored in this text column keeps its LongLong type after row 0's text storage
    // was rewritten.
    QCOMPARE(s.value(2, 0).typeId(), QMetaType::LongLong);
}

void tst_TovRowStore::pickedKeepsOrderAndValues()
{
    TovRowStore s;
    s.reset({WireColumn{QStringLiteral("ID"), FieldType::Integer, 8, 0, {}, {}},
             WireColumn{QStringLiteral("NAME"), FieldType::Text, 40, 0, {}, {}}});
    for (int i = 0; i < 5; ++i)
        s.append({qlonglong(i), QStringLiteral("n%1").arg(i)});
    // picked() follows the order of the index list, not row order. {4, 1} gives row 4 first, then
    // row 1.
    const TovRowStore p = s.picked({4, 1});
    QCOMPARE(p.size(), 2);
    QCOMPARE(p.row(0), (QVariantList{qlonglong(4), QStringLiteral("n4")}));
    QCOMPARE(p.row(1), (QVariantList{qlonglong(1), QStringLiteral("n1")}));
}

QTEST_GUILESS_MAIN(tst_TovRowStore)
#include "tst_tovrowstore.moc"
