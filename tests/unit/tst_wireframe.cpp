// Frames stay zlib streams any reader takes, whatever size picks stored blocks or compression, and
// a damaged small frame is refused rather than read.

#include "net/WireDataset.h"
#include "net/WireFrame.h"

#include <QCborStreamWriter>
#include <QCborValue>
#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>
#include <zlib.h>

using ovnet::WireFrame;

namespace
{
// Builds test data that depends only on the size. Every index divisible by 7, index 0 included,
// gets a random byte from a generator seeded with the size. Every other index cycles through
// 'a'..'m', which keeps the data partly compressible. For size 8, bytes 0 and 7 are random and
// bytes 1..6 are 'b'..'g'.
QByteArray sample(qsizetype size)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator rng(size);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char(i % 7 ? 'a' + i % 13 : rng.bounded(256));
    return b;
}

// zlib's own one-shot reader, standing in for any other client.
QByteArray zlibUncompress(const QByteArray &zipped, qsizetype plainSize)
{
    // qMax keeps the buffer at least one byte long, so out.data() points at real storage for the
    // empty row too. len goes in as the capacity and comes back as the number of bytes written.
    // Any status other than Z_OK yields the "failed" marker, so the comparison with the plain data
    // does not pass.
    QByteArray out(qMax<qsizetype>(plainSize, 1), Qt::Uninitialized);
    uLongf len = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &len,
                   reinterpret_cast<const Bytef *>(zipped.data()), uLong(zipped.size())) != Z_OK)
        return QByteArray("failed");
    out.resize(qsizetype(len));
    return out;
}
} // namespace

class tst_WireFrame : public QObject
{
    Q_OBJECT

private slots:
    void anyZlibReaderTakesIt_data();
    void anyZlibReaderTakesIt();
    void damagedSmallFrameIsRefused_data();
    void damagedSmallFrameIsRefused();
    void columnsStreamAsTheyEncode();
};

void tst_WireFrame::anyZlibReaderTakesIt_data()
{
    // Sizes sit on both sides of WireFrame::kStoredBytes. stored says whether pack is expected to
    // emit stored blocks, which come out larger than the input, or real compression.
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("stored");
    QTest::newRow("empty") << qsizetype(0) << true;
    QTest::newRow("one request") << qsizetype(200) << true;
    QTest::newRow("largest stored") << WireFrame::kStoredBytes << true;
    QTest::newRow("compressed") << WireFrame::kStoredBytes + 1 << false;
    QTest::newRow("bulk") << qsizetype(200000) << false;
}

void tst_WireFrame::anyZlibReaderTakesIt()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, stored);
    const QByteArray plain = sample(size);
    const QByteArray frame = WireFrame::pack(plain);
    // The frame starts with a 4-byte big-endian length equal to the number of bytes that follow
    // it. Those bytes are the zlib stream checked below.
    QCOMPARE(qFromBigEndian<quint32>(frame.constData()), quint32(frame.size() - 4));
    const QByteArray zipped = frame.mid(4);
    // Stored blocks add a header, block lengths and a checksum around uncompressed data, so a
    // stored frame is longer than its input. That holds even for the empty row, where 0 bytes
    // become a non-empty stream.
    QCOMPARE(zipped.size() > plain.size(), stored);
    QCOMPARE(zlibUncompress(zipped, size), plain);
    QCOMPARE(WireFrame::inflate(zipped).value_or("failed"), plain);
    // Stored blocks longer than one block (65,535 bytes) read back too.
    const QByteArray big = sample(150000);
    // The 150,000 bytes need three stored blocks of at most 65,535 bytes. Both inflate and zlib's
    // own uncompress must read them back unchanged.
    QCOMPARE(WireFrame::inflate(WireFrame::stored(big)).value_or("failed"), big);
    QCOMPARE(zlibUncompress(WireFrame::stored(big), big.size()), big);
}

void tst_WireFrame::damagedSmallFrameIsRefused_data()
{
    // at is a byte index into a stored stream of 100 sample bytes, with negative values counting
    // from the end. delta is added to that byte. limit is passed to inflate. The damage rows use
    // -1, and the last row changes nothing (delta 0) but sets the limit to 99, one below the plain
    // size.
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("delta");
    QTest::addColumn<qsizetype>("limit");
    QTest::newRow("header") << 1 << 1 << qsizetype(-1);
    QTest::newRow("block length") << 3 << 1 << qsizetype(-1);
    QTest::newRow("payload") << 20 << 1 << qsizetype(-1);
    QTest::newRow("checksum") << -1 << 1 << qsizetype(-1);
    QTest::newRow("past the plain limit") << 0 << 0 << qsizetype(99);
}

void tst_WireFrame::damagedSmallFrameIsRefused()
{
    QFETCH(int, at);
    QFETCH(int, delta);
    QFETCH(qsizetype, limit);
    QByteArray zipped = WireFrame::stored(sample(100));
    // An at of -1 turns into the last byte, which lies in the checksum. Every row expects inflate
    // to return an empty optional.
    const qsizetype i = at < 0 ? zipped.size() + at : at;
    zipped[i] = char(zipped[i] + delta);
    QVERIFY(!WireFrame::inflate(zipped, limit));
}

// Replies write the column list straight to the stream; a desk reads every field back.
void tst_WireFrame::columnsStreamAsTheyEncode()
{
    using ovnet::FieldType;
    // The four columns cover a relation and field both set, a Cyrillic name with a scale but no
    // relation, a relation without a field, and an empty name of Unknown type with only a field.
    // This way empty strings and non-ASCII text both round-trip.
    const QList<ovnet::WireColumn> cols = {
        {QStringLiteral("ID"), FieldType::Integer, 4, 0, QStringLiteral("OV_RESOURCES"),
         QStringLiteral("ID")},
        {QStringLiteral("ЦЕНА"), FieldType::Decimal, 8, 2, {}, {}},
        {QStringLiteral("NAME"), FieldType::Text, 200, 0, QStringLiteral("OV_RESOURCES"), {}},
        {QString(), FieldType::Unknown, 0, 0, {}, QStringLiteral("F")}};
    // Prefixes of 0, 1 and all four columns are tried. The empty list checks that both writers
    // agree even when there is nothing to write.
    for (qsizetype n : {qsizetype(0), qsizetype(1), cols.size()}) {
        const QList<ovnet::WireColumn> some = cols.first(n);
        QByteArray streamed;
        QCborStreamWriter w(&streamed);
        ovnet::WireDataset::writeColumns(some, w);
        // The streamed bytes must equal the encoding built through columnsToCbor byte for byte, so
        // a change to only one of the two writers fails here.
        QCOMPARE(streamed, ovnet::WireDataset::columnsToCbor(some).toCborValue().toCbor());
        const QList<ovnet::WireColumn> read =
            ovnet::WireDataset::columnsFromCbor(QCborValue::fromCbor(streamed).toArray());
        QCOMPARE(read.size(), some.size());
        for (qsizetype i = 0; i < n; ++i) {
            QCOMPARE(read[i].name, some[i].name);
            QCOMPARE(read[i].type, some[i].type);
            QCOMPARE(read[i].size, some[i].size);
            QCOMPARE(read[i].scale, some[i].scale);
            QCOMPARE(read[i].relation, some[i].relation);
            QCOMPARE(read[i].field, some[i].field);
        }
    }
}

QTEST_GUILESS_MAIN(tst_WireFrame)
#include "tst_wireframe.moc"
