// The stored form of the saved session, checked against an independent decoder.

#include "dataaccess/ovSessionBlob.h"

#include <QtTest>
#include <zlib.h>

namespace
{
// Windows-1251 bytes 0x80-0xBF as published (0x98 is unassigned and kept as U+0098); the rest of
// the page is ASCII below and А-я above.
constexpr ushort kHighHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Reverses the stored form without the production decoder. Each little-endian 16-bit unit becomes
// one Windows-1251 byte, so a blob that decodes here must be zlib data widened one byte per code
// unit. *ok turns false as soon as any unit has no byte on that page.
QByteArray narrowIndependently(const QByteArray &blob, bool *ok)
{
    QByteArray bytes;
    *ok = true;
    // The bound i + 1 < size stops at the last whole pair, so an odd trailing byte is skipped. For
    // example, a 5-byte blob yields two bytes.
    for (qsizetype i = 0; i + 1 < blob.size(); i += 2) {
        // The low byte comes first: bytes 0x10, 0x04 give unit 0x0410.
        const ushort u = ushort(uchar(blob[i]) | (uchar(blob[i + 1]) << 8));
        if (u < 0x80) {
            bytes.append(char(u));
        } else if (u >= 0x410 && u <= 0x44F) {
            // Units 0x410..0x44F map in order onto 0xC0..0xFF. For example, 0x0410 gives 0xC0 and
            // 0x044F gives 0xFF.
            bytes.append(char(u - 0x410 + 0xC0));
        } else {
            // Any other unit of 0x80 or above must be one of the 64 table entries, and its
            // position p gives byte 0x80 + p.
            const auto *at = std::find(std::begin(kHighHalf), std::end(kHighHalf), u);
            *ok = *ok && at != std::end(kHighHalf);
            bytes.append(char(0x80 + (at - std::begin(kHighHalf))));
        }
    }
    return bytes;
}
} // namespace

class tst_SessionBlob : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void formatMatchesIndependentDecoder();
    void damagedBlobs_data();
    void damagedBlobs();
};

void tst_SessionBlob::roundTrip_data()
{
    QTest::addColumn<QString>("doc");
    QTest::newRow("ascii")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Hotel><Skin SkinName=\"iMaginary\"/></Hotel>";
    QTest::newRow("cyrillic caption")
        << "<Hotel><Favorites><Button IDSpr=\"2\" Caption=\"Ресурсы и Ёлки\"/></Favorites></Hotel>";
    QTest::newRow("long") << QString(QStringLiteral("<Forms>Бронирование</Forms>")).repeated(500);
}

// An even blob size shows it holds only whole 16-bit units, and decoding it must give the document
// back unchanged.
void tst_SessionBlob::roundTrip()
{
    QFETCH(QString, doc);
    const QByteArray blob = TovSessionBlob::Encode(doc);
    QCOMPARE(blob.size() % 2, 0);
    // value_or turns a failed decode into a marker text, so the failure shows up as a mismatch in
    // the comparison.
    QCOMPARE(TovSessionBlob::Decode(blob).value_or(QStringLiteral("<failed>")), doc);
    // A stray last byte is no code unit: it is dropped, not a reason to give up.
    QCOMPARE(TovSessionBlob::Decode(blob + '\x07').value_or(QStringLiteral("<failed>")), doc);
}

// Checks the byte layout, not just that Decode undoes Encode. The blob, narrowed to one byte per
// unit, must be a zlib stream whose content is the document in its single-byte form.
void tst_SessionBlob::formatMatchesIndependentDecoder()
{
    const QString doc = QStringLiteral("<Hotel><Skin SkinName=\"Синий\"/></Hotel>");
    const QByteArray blob = TovSessionBlob::Encode(doc);
    bool ok = false;
    const QByteArray zipped = narrowIndependently(blob, &ok);
    QVERIFY(ok);
    // 1024 bytes is ample for this short document. uncompress writes the real output length back
    // into len, and plain is then cut to that length.
    uLongf len = 1024;
    QByteArray plain(int(len), '\0');
    QCOMPARE(uncompress(reinterpret_cast<Bytef *>(plain.data()), &len,
                        reinterpret_cast<const Bytef *>(zipped.constData()), uLong(zipped.size())),
             Z_OK);
    plain.resize(int(len));
    // Each character of the document appears as a single byte here, not as UTF-8.
    QCOMPARE(plain, QByteArray("<Hotel><Skin SkinName=\"\xD1\xE8\xED\xE8\xE9\"/></Hotel>"));
    QCOMPARE(uchar(zipped[0]), uchar(0x78)); // zlib header
    QCOMPARE(uchar(zipped[1]), uchar(0xDA)); // level 9
}

// Every row must make Decode return no value. The rows are: nothing at all; three bytes that leave
// one unit, too short for a stream; units that narrow to bytes that are not zlib; and a real blob
// cut to its first 10 bytes.
void tst_SessionBlob::damagedBlobs_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("odd size") << QByteArray("abc");
    QTest::newRow("not zlib") << QByteArray("a\0b\0c\0d\0", 8);
    // left(10) keeps five code units, which is too few zlib bytes for the stream to reach its end.
    QTest::newRow("truncated") << TovSessionBlob::Encode(QStringLiteral("<Hotel/>")).left(10);
}

void tst_SessionBlob::damagedBlobs()
{
    QFETCH(QByteArray, blob);
    QVERIFY(!TovSessionBlob::Decode(blob).has_value());
}

QTEST_APPLESS_MAIN(tst_SessionBlob)
#include "tst_sessionblob.moc"
