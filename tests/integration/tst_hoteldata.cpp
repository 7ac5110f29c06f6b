// The session data module against the demo database: rights, allowed hotels, rooms, room types
// and the shared image lists.

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/HotelResources.h"
#include "dataaccess/ovMemTable.h"
#include "dataaccess/ovQuery.h"
#include "net/WireProtocol.h"
#include "TestServer.h"
#include "TestSession.h"
#include "text/TextLoading.h"

#include <QtTest>

// Checks TdHR against the demo database that TestServer starts: rights, allowed hotels, room types
// and navigator images, all over one admin connection. initTestCase starts the server and logs in
// once, and every test reuses that connection. sessionFor builds a TdHR per login by looking up
// the user's ID and then loading rights and allowed hotels. Other tests construct TdHR directly to
// check what the constructor alone loads. Nothing here deletes the rows inserted through exec, so
// they stay for the tests that run after.
class tst_HotelData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rightsOfRoles_data();
    void rightsOfRoles();
    void distinctFunctionsAndReports();
    void userInNoRole();
    void roomsAndRoomTypes();
    void navigatorImages();
    void failedLoadRaises();
    void reportsBeforeRights();

private:
    std::unique_ptr<TdHR> sessionFor(const QString &login);
    void exec(const QString &sql);
    TestServer m_server;
    std::unique_ptr<TmHC> m_hc;
};

// Runs a statement that returns no rows on a fresh query over the shared connection; the query is
// freed on return.
void tst_HotelData::exec(const QString &sql)
{
    std::unique_ptr<TovQuery> q(CreateQuery(m_hc->MainSettings(), nullptr));
    q->SetSQLText(sql);
    q->ExecSQL();
}

void tst_HotelData::initTestCase()
{
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_hc = LoggedInConnection(m_server, QStringLiteral("admin"));
}

void tst_HotelData::cleanupTestCase()
{
    m_hc.reset();
}

std::unique_ptr<TdHR> tst_HotelData::sessionFor(const QString &login)
{
    auto hr = std::make_unique<TdHR>(m_hc->MainSettings());
    std::unique_ptr<TovQuery> q(CreateQuery(m_hc->MainSettings(), nullptr));
    q->SetSQLText(QStringLiteral("SELECT ID FROM HOTEL_USERS WHERE USERLOGIN = :L"));
    q->ParamByName(QStringLiteral("L")).SetAsString(login);
    q->Open();
    // UserID is assigned after construction and before the two loads, so both run for the user
    // found by login.
    hr->UserID = q->FieldByName(QStringLiteral("ID")).AsInteger();
    hr->LoadUserRights();
    hr->LoadAllowedHotels();
    return hr;
}

void tst_HotelData::rightsOfRoles_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<int>("hotels");
    QTest::newRow("administrator") << "admin" << true << 2;
    QTest::newRow("desk of one hotel") << "desk1" << false << 1;
    QTest::newRow("desk of both hotels") << "desk2" << false << 2;
}

void tst_HotelData::rightsOfRoles()
{
    QFETCH(QString, login);
    QFETCH(bool, admin);
    QFETCH(int, hotels);
    auto hr = sessionFor(login);
    QVERIFY(hr->TaskAllowed(2, 1) > 0);
    QCOMPARE(hr->TaskAllowed(1, 1), 1);
    QCOMPARE(hr->TaskAllowed(777, 1) > 0, admin);
    QCOMPARE(hr->FunctionAllowed(17, 2, 1) > 0, admin); // the report designer
    QCOMPARE(hr->TaskAllowed(2, 99), 0);                // another module
    // The hotels table row count and the comma-separated UserAllowHotels list must agree. desk1
    // expects one row and a single item with no comma; admin and desk2 expect two rows and two
    // items.
    QCOMPARE(hr->tHotels()->RecordCount(), hotels);
    QCOMPARE(hr->UserAllowHotels.split(QLatin1Char(',')).size(), hotels);
    QVERIFY(hr->tPointofSale()->Active());
}

void tst_HotelData::distinctFunctionsAndReports()
{
    auto hr = sessionFor(QStringLiteral("desk2"));
    TovMemTable &f = *hr->UserRightsFunctions();
    // Filtering is switched off so the walk covers every stored row; a duplicate hidden by a
    // filter would otherwise pass unseen.
    f.SetFiltered(false);
    QSet<QString> seen;
    for (f.First(); !f.Eof(); f.Next()) {
        // The key joins the module, task and function IDs with slashes, so each combination may
        // appear only once, and the failing key is printed.
        const QString key = f.FieldByName(QStringLiteral("IDMODULE")).AsString() + QLatin1Char('/') +
                            f.FieldByName(QStringLiteral("IDTASK")).AsString() + QLatin1Char('/') +
                            f.FieldByName(QStringLiteral("IDFUNCTION")).AsString();
        QVERIFY2(!seen.contains(key), qPrintable(key));
        seen << key;
    }
    TovMemTable &reports = hr->AllowedReports(23);
    QVERIFY(reports.RecordCount() > 0);
    for (reports.First(); !reports.Eof(); reports.Next())
        QCOMPARE(reports.FieldByName(QStringLiteral("IDTASK")).AsInteger(), 23);
    QVERIFY(!reports.FieldByName(QStringLiteral("FILENAME")).AsString().isEmpty());
}

void tst_HotelData::userInNoRole()
{
    exec(QStringLiteral(
        "INSERT INTO HOTEL_USERS (ID, USERLOGIN, FIO, ISACTIVE) VALUES (990, 'nobody', 'Никто', 1)"));
    auto hr = sessionFor(QStringLiteral("nobody"));
    QCOMPARE(hr->UserRightsFunctions()->RecordCount(), 0);
    QCOMPARE(hr->TaskAllowed(2, 1), 0);
    QCOMPARE(hr->FunctionAllowed(2, 6, 1), 0);
    QCOMPARE(hr->AllowedReports(23).RecordCount(), 0);
    // With no hotels allowed, the list text is "-1" rather than empty. It still splits into one
    // element, so the count rule checked in rightsOfRoles does not hold for this user.
    QCOMPARE(hr->UserAllowHotels, QStringLiteral("-1"));
    QCOMPARE(hr->tHotels()->RecordCount(), 0);
}

void tst_HotelData::roomsAndRoomTypes()
{
    // Both rows are inserted before the TdHR below is built, so its constructor loads them. Type
    // 10 has NORDER 0 and a colour; type 11 has a PICT value that is not an image.
    exec(QStringLiteral("INSERT INTO HOTEL_ROOMTYPES (ID, CODE, NAME, NORDER, ICONCOLOR) VALUES (10, 'TEN', "
                        "'Десятый', 0, 255)"));
    exec(QStringLiteral(
        "INSERT INTO HOTEL_ROOMTYPES (ID, CODE, NAME, NORDER, PICT) VALUES (11, 'BAD', 'Битый', 0, "
        "'this is not a png picture at all, and long enough')"));
    TdHR hr(m_hc->MainSettings());
    QVERIFY(!hr.RoomStringList.isEmpty());
    QCOMPARE(hr.RoomStringList.size(), hr.RoomInfoStringList.size());
    QVERIFY(hr.RoomInfoStringList[0].contains(QStringLiteral("\r\nКроватей: ")));
    QStringList indexOrder;
    for (const TovIntItem &i : hr.RoomTypeIndexes)
        indexOrder << i.text;
    QCOMPARE(indexOrder, QStringList({"1", "10", "2", "3"})); // text order; the damaged row is skipped
    QCOMPARE(hr.RoomTypeNames.first().v, 10);                 // query order (nOrder 0 first)
    QCOMPARE(hr.RoomTypes.images.first().size(), QSize(34, 16));
    QCOMPARE(hr.RoomTypesBig.images.first().size(), QSize(48, 32));
    // Scans every pixel for an exact match and stops at the first hit; an image with no pixels
    // yields false.
    auto hasColour = [](const QImage &img, QRgb rgb) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == rgb)
                    return true;
        return false;
    };
    QVERIFY(hasColour(hr.RoomTypes.images[0], qRgb(255, 0, 0))); // ICONCOLOR 255 is red
    QVERIFY(hasColour(hr.RoomTypes.images[1], qRgb(0, 0, 128))); // ICONCOLOR 0 gives navy
    QVERIFY(hr.RoomTypesInfoStringList[1].text.startsWith(QStringLiteral("Код: SGL\r\nКроватей: 1")));
}

void tst_HotelData::navigatorImages()
{
    int calls = 0;
    // The loader counts its calls and returns a null image for the Copy button. For every other
    // name it returns an 8×8 image whose red level comes from the name's hash, so different names
    // mostly get different colours.
    TdHR hr(m_hc->MainSettings(), [&](const QString &group, const QString &name) {
        ++calls;
        if (group == QLatin1String("Buttons") && name == QLatin1String("Copy"))
            return QImage(); // a missing file repeats the image before it
        QImage img(8, 8, QImage::Format_ARGB32);
        img.fill(QColor(qHash(name) % 255, 0, 0));
        return img;
    });
    QCOMPARE(calls, 21);
    QCOMPARE(hr.ImgNewIndex, 0);
    QCOMPARE(hr.ImgCopyIndex, 1);
    QCOMPARE(hr.ImgRecordLast, 14);
    QCOMPARE(hr.ImgExitIndex, -1);
    QCOMPARE(hr.imgDbNavigator.images[1], hr.imgDbNavigator.images[0]);
    // The loader supplies 8×8 images, so the expected 24×24 shows the list holds images at its own
    // size.
    QCOMPARE(hr.imgDbNavigator.images[0].size(), QSize(24, 24));
    QCOMPARE(hr.CleanKinds.Count(), 4);
}

void tst_HotelData::failedLoadRaises()
{
    TovMainSettings unbound(LogOnlyDialogs()); // no connection: loading the rooms fails
    // The braces make TdHR{unbound} a temporary. Written as TdHR(unbound) in statement position,
    // it would parse as the declaration of a variable named unbound.
    QVERIFY_THROWS_EXCEPTION(TovDataError, TdHR{unbound});
    TdHR loaded(m_hc->MainSettings());
    QVERIFY(!loaded.RoomStringList.isEmpty());
}

void tst_HotelData::reportsBeforeRights()
{
    // No rights were loaded on this object, yet AllowedReports must still give an opened, empty
    // table and TaskAllowed must give zero.
    TdHR hr(m_hc->MainSettings());
    TovMemTable &reports = hr.AllowedReports(23);
    QVERIFY(reports.Active());
    QCOMPARE(reports.RecordCount(), 0);
    reports.First();
    QVERIFY(reports.Eof());
    QCOMPARE(hr.TaskAllowed(2, 1), 0);
}

QTEST_MAIN(tst_HotelData)
#include "tst_hoteldata.moc"
