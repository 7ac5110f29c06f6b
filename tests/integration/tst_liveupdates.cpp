// Two desks against a real server with live updates on: what one books appears in the other's
// appointment book without any action there, and only when it is the shown day of the shown group;
// an open editor warns instead of overwriting; a reference list reads a changed row again in place
// and marks itself stale for rows it cannot place.

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/HotelResources.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/TovLiveSubscription.h"
#include "dataaccess/TovLiveUpdates.h"
#include "net/LiveEventNames.h"
#include "refbooks/RefBooks.h"
#include "refbooks/TfAnyTableFiltered.h"
#include "refbooks/TovSprKartForm.h"
#include "scheduling/TfAppointment.h"
#include "scheduling/TfAppointmentEventEditor.h"
#include "scheduling/TfReserves.h"
#include "scheduling/TReservesData.h"
#include "scheduling/TSchedulerModel.h"
#include "scheduling/TSchedulerView.h"
#include "shell/TLiveIndicator.h"
#include "TestServer.h"
#include "TestSession.h"
#include "text/TextLoading.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace
{
constexpr int SpaGroup = 0;     // demo: 20-minute slots from 09:00, resources 1-3
constexpr int WindowsGroup = 3; // fixture: resources 8 and 9
constexpr int kResourcesBook = 2;
constexpr qint64 kAdmin = 1;
constexpr int WithinMs = 1000; // a change shows at the other desk within this
constexpr int QuietMs = 700;   // nothing comes within this when nothing should
const QDate Day(2030, 6, 3);
} // namespace

class tst_LiveUpdates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void bookingAppearsAtTheOtherDesk();
    void reservationAppearsInTheOtherWindow();
    void noReloadForOtherGroupOrDay_data();
    void noReloadForOtherGroupOrDay();
    void otherDayIsReadWhenShown();
    void openEditorWarns_data();
    void openEditorWarns();
    void listRefreshesRowOrGoesStale_data();
    void listRefreshesRowOrGoesStale();
    void ownNewRecordIsNoNews();
    void subscriptionComesBackAfterRestart(); // last: it restarts the server

private:
    std::unique_ptr<TfAppointment> openBook(TovSession &session, int group, const QDate &date);
    void exec(const QString &sql); // at desk 2
    static int eventsOn(TfAppointment &book, const QDate &date);
    static QString at(const QDate &day, int hour, int minute = 0)
    {
        return QDateTime(day, QTime(hour, minute)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    TestServer m_server;
    TRecordingDialogs m_dialogs;
    std::unique_ptr<TmHC> m_desk1;
    std::unique_ptr<TmHC> m_desk2;
    std::unique_ptr<TdHR> m_hr;
    std::unique_ptr<TovSession> m_session1, m_session2;
    QStringList &m_messages = m_dialogs.messages;
};

void tst_LiveUpdates::initTestCase()
{
    m_server.setFixture(
        QStringLiteral("INSERT INTO HOTEL_RESOURCEGROUPS (ID, NAME, TIMESIZE, WORKSTART, WORKFINISH) "
                       "VALUES (4, 'Окна', 60, '09:00', '18:00');\n"
                       "INSERT INTO HOTEL_RESOURCES (ID, NAME, IDRESOURCEGROUP) VALUES (8, 'Окно А', 4);\n"
                       "INSERT INTO HOTEL_RESOURCES (ID, NAME, IDRESOURCEGROUP) VALUES (9, 'Окно Б', 4);\n"));
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    LoadTextTable();
    m_desk1 = LoggedInConnection(m_server, QStringLiteral("desk1"), {}, &m_dialogs);
    m_desk2 = LoggedInConnection(m_server, QStringLiteral("desk2"), {}, &m_dialogs);
    RegisterRefBookForms();
    m_hr = std::make_unique<TdHR>(m_desk1->MainSettings());
    m_hr->UserID = kAdmin; // the list's rights; its connection stays desk 1's
    m_hr->LoadUserRights();
    m_session1 = std::make_unique<TovSession>(m_desk1->MainSettings(), m_dialogs, m_hr.get());
    m_session2 = std::make_unique<TovSession>(m_desk2->MainSettings(), m_dialogs);
}

void tst_LiveUpdates::cleanupTestCase()
{
    m_session2.reset();
    m_session1.reset();
    m_hr.reset();
    m_desk2.reset();
    m_desk1.reset();
}

void tst_LiveUpdates::init()
{
    m_messages.clear();
}

std::unique_ptr<TfAppointment> tst_LiveUpdates::openBook(TovSession &session, int group, const QDate &date)
{
    auto book = std::make_unique<TfAppointment>(session);
    book->Confirm = [](const QString &) { return true; };
    book->SchedulerModel()->SetDate(date);
    book->SelectGroup(group);
    // A window's names go out from the event loop: wait until the server holds them.
    if (!QTest::qWaitFor([&] { return book->Live()->Subscribed(); }, WithinMs))
        qWarning("the book's subscription did not go out");
    return book;
}

void tst_LiveUpdates::exec(const QString &sql)
{
    std::unique_ptr<TovQuery> q(new TovQuery);
    m_desk2->MainSettings().BindQuery(q.get());
    q->SetSQLText(sql);
    q->ExecSQL();
}

int tst_LiveUpdates::eventsOn(TfAppointment &book, const QDate &date)
{
    const QList<TSchedulerEvent> &events = book.SchedulerModel()->Events();
    return int(std::count_if(events.begin(), events.end(),
                             [&date](const TSchedulerEvent &e) { return e.start.date() == date; }));
}

// Desk 2 books through its own appointment book; desk 1 shows it within a second, its selected
// cell and scroll position as they were.
void tst_LiveUpdates::bookingAppearsAtTheOtherDesk()
{
    auto here = openBook(*m_session1, SpaGroup, Day);
    auto there = openBook(*m_session2, SpaGroup, Day);
    here->resize(500, 300); // small enough to scroll
    here->show();
    QVERIFY(QTest::qWaitForWindowExposed(here.get()));
    TSchedulerModel *m = here->SchedulerModel();
    m->SetSelection(1, 12, 12);
    here->Scheduler()->verticalScrollBar()->setValue(here->Scheduler()->verticalScrollBar()->maximum() / 2);
    const int top = here->Scheduler()->verticalScrollBar()->value();
    const QDateTime selected = m->SelectionStart();
    QVERIFY(top > 0);
    const int before = eventsOn(*here, Day);

    QSignalSpy reloads(here.get(), &TfAppointment::dayReloaded);
    there->SchedulerModel()->SetSelection(0, 3, 3);
    there->ExecEditor = [](TfAppointmentEventEditor &editor) {
        editor.SetResourceId(1);
        editor.SetComment(QStringLiteral("Гость"));
        return int(QDialog::Accepted);
    };
    QElapsedTimer clock;
    clock.start();
    there->CreateAppointment();
    QTRY_COMPARE_WITH_TIMEOUT(eventsOn(*here, Day), before + 1, WithinMs);
    qInfo("shown at the other desk after %lld ms", clock.elapsed());
    QCOMPARE(m->SelectionStart(), selected);
    QCOMPARE(here->Scheduler()->verticalScrollBar()->value(), top);
    QCOMPARE(reloads.size(), 1);
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
}

// The reservations window lists every resource's rows: another desk's reservation shows there too.
void tst_LiveUpdates::reservationAppearsInTheOtherWindow()
{
    TfReserves window(*m_session1);
    window.SetAtDate(Day);
    QVERIFY(QTest::qWaitFor([&] { return window.Live()->Subscribed(); }, WithinMs));
    const qsizetype before = window.Data()->Reservations().size();
    exec(QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND) "
                        "VALUES (90001, 'Бронь другого места', 9, '%1', '%2')")
             .arg(at(Day, 14), at(Day, 16)));
    QTRY_COMPARE_WITH_TIMEOUT(window.Data()->Reservations().size(), before + 1, WithinMs);
    exec(QStringLiteral("DELETE FROM HOTEL_RESOURCEITEMS WHERE ID = 90001"));
    QTRY_COMPARE_WITH_TIMEOUT(window.Data()->Reservations().size(), before, WithinMs);
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
}

void tst_LiveUpdates::noReloadForOtherGroupOrDay_data()
{
    QTest::addColumn<qint64>("resource");
    QTest::addColumn<QDate>("day");
    QTest::newRow("other day") << qint64(1) << Day.addDays(1);
    QTest::newRow("other group") << qint64(8) << Day;
    QTest::newRow("day before, into the night") << qint64(1) << Day.addDays(-2);
}

void tst_LiveUpdates::noReloadForOtherGroupOrDay()
{
    QFETCH(qint64, resource);
    QFETCH(QDate, day);
    auto here = openBook(*m_session1, SpaGroup, Day);
    QSignalSpy reloads(here.get(), &TfAppointment::dayReloaded);
    static int id = 700;
    ++id;
    exec(QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND) "
                        "VALUES (%1, 'x', %2, '%3', '%4')")
             .arg(id)
             .arg(resource)
             .arg(at(day, 20), at(day.addDays(1), 1)));
    QVERIFY(!reloads.wait(QuietMs));
}

// Desk 2 books a day desk 1 does not show: nothing reloads there until desk 1 goes to that day,
// which then shows the booking at once.
void tst_LiveUpdates::otherDayIsReadWhenShown()
{
    const QDate shown = Day.addDays(20), other = Day.addDays(21);
    auto here = openBook(*m_session1, SpaGroup, shown);
    QSignalSpy reloads(here.get(), &TfAppointment::dayReloaded);
    exec(QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND) "
                        "VALUES (90101, 'Завтрашний', 1, '%1', '%2')")
             .arg(at(other, 10), at(other, 11)));
    QVERIFY(!reloads.wait(QuietMs));
    here->SchedulerModel()->SetDate(other);
    QCOMPARE(eventsOn(*here, other), 1);
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
}

void tst_LiveUpdates::openEditorWarns_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("warning");
    QTest::newRow("renamed there") << QStringLiteral(
                                          "UPDATE HOTEL_RESOURCEITEMS SET NAME = 'Оттуда' WHERE ID = %1")
                                   << TextByKey(QStringLiteral("appointmentchangedelsewhere"));
    QTest::newRow("deleted there") << QStringLiteral("DELETE FROM HOTEL_RESOURCEITEMS WHERE ID = %1")
                                   << TextByKey(QStringLiteral("appointmentvanished"));
}

// The editor here is open while desk 2 changes the row: it warns at once; what is typed here is not
// written over the other desk's change.
void tst_LiveUpdates::openEditorWarns()
{
    QFETCH(QString, change);
    QFETCH(QString, warning);
    static int id = 800;
    ++id;
    exec(QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND) "
                        "VALUES (%1, 'Исходная', 8, '%2', '%3')")
             .arg(id)
             .arg(at(Day, 9 + id % 800), at(Day, 10 + id % 800)));
    QTest::qWait(QuietMs); // the insert's own notification is out of the way
    auto here = openBook(*m_session1, WindowsGroup, Day);
    QVERIFY(here->SchedulerModel()->FindEvent(id));
    QString shown;
    here->ExecEditor = [&](TfAppointmentEventEditor &editor) {
        exec(change.arg(id));
        [[maybe_unused]] const bool warned =
            QTest::qWaitFor([&] { return !editor.Warning().isEmpty(); }, WithinMs);
        shown = editor.Warning();
        editor.SetComment(QStringLiteral("Отсюда"));
        return int(QDialog::Accepted);
    };
    here->EditAppointment(id);
    QCOMPARE(shown, warning);
    const TSchedulerEvent *now = here->SchedulerModel()->FindEvent(id);
    QCOMPARE(now ? now->message : QStringLiteral("<deleted>"), change.startsWith(QLatin1String("DELETE"))
                                                                   ? QStringLiteral("<deleted>")
                                                                   : QStringLiteral("Оттуда"));
}

void tst_LiveUpdates::listRefreshesRowOrGoesStale_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("nameOf8");
    QTest::addColumn<bool>("stale");
    QTest::newRow("row renamed") << QStringLiteral("UPDATE HOTEL_RESOURCES SET NAME = 'Окно А1' WHERE ID = 8")
                                 << QStringLiteral("Окно А1") << false;
    QTest::newRow("row added")
        << QStringLiteral("INSERT INTO HOTEL_RESOURCES (ID, NAME, IDRESOURCEGROUP) VALUES (12, 'Окно В', 4)")
        << QStringLiteral("Окно А") << true;
    QTest::newRow("closed row added") // the list hides closed rows and shows every other: no news
        << QStringLiteral("INSERT INTO HOTEL_RESOURCES (ID, NAME, IDRESOURCEGROUP, STATUS) "
                          "VALUES (13, 'Окно закрытое', 4, -1)")
        << QStringLiteral("Окно А") << false;
}

// The list's current row is 9; desk 2 changes the book.
void tst_LiveUpdates::listRefreshesRowOrGoesStale()
{
    QFETCH(QString, change);
    QFETCH(QString, nameOf8);
    QFETCH(bool, stale);
    // Its own notification must have come and gone before the list listens: a bystander hears it first
    // (one frame goes to every connection at once), however slow a loaded machine relays it.
    auto bystander = m_server.client(QStringLiteral("desk2"), QStringLiteral("desk2"));
    bystander->subscribe({ovnet::live::rowEvent(QStringLiteral("HOTEL_RESOURCES"), 8)});
    QSignalSpy passed(bystander.get(), &ovnet::WireClient::notified);
    exec(QStringLiteral("UPDATE HOTEL_RESOURCES SET NAME = 'Окно А' WHERE ID = 8"));
    QVERIFY(passed.wait(5000));
    QTest::qWait(QuietMs);
    auto list = std::make_unique<TfAnyTableFiltered>(*m_session1);
    list->SetIdTypeSpr(kResourcesBook);
    list->RefreshData();
    QVERIFY(list->qSpr->Locate(QStringLiteral("ID"), {9}));
    QVERIFY(QTest::qWaitFor([&] { return list->Live()->Subscribed(); }, WithinMs)); // rows too
    QSignalSpy notes(list->Live(), &TovLiveSubscription::notified);
    exec(change);
    QVERIFY(notes.wait(WithinMs));
    QCOMPARE(list->IsStale(), stale);
    QCOMPARE(list->qSpr->FieldByName(QStringLiteral("ID")).AsInteger(), 9);
    QVERIFY(list->qSpr->Locate(QStringLiteral("ID"), {8}));
    QCOMPARE(list->qSpr->FieldByName(list->AliasName + QStringLiteral("_NAME")).AsString(), nameOf8);
    list->RefreshData();
    QVERIFY(!list->IsStale());
}

// A record the desk adds through its own list is in the list at once and is not announced as
// another desk's change when the table's notification comes.
void tst_LiveUpdates::ownNewRecordIsNoNews()
{
    auto list = std::make_unique<TfAnyTableFiltered>(*m_session1);
    list->CardFactory = &TovSprKartForm::CreateForList;
    list->SetIdTypeSpr(kResourcesBook);
    list->RefreshData();
    QVERIFY(QTest::qWaitFor([&] { return list->Live()->Subscribed(); }, WithinMs));
    QSignalSpy notes(list->Live(), &TovLiveSubscription::notified);
    while (m_desk1->MainSettings().GenId().GetId(QStringLiteral("HOTEL_RESOURCES")) < 20) {
    } // past the rows the fixture and the cases above wrote with their own identifiers
    list->OpenCard(TfEntityListForm::cmAdd);
    auto *card = qobject_cast<TovSprKartForm *>(list->AdvModalForm());
    QVERIFY(card);
    const qint64 id = card->IdRecord;
    qobject_cast<QLineEdit *>(card->EditorOf(QStringLiteral("NAME")))->setText(QStringLiteral("Своё окно"));
    QVERIFY2(card->Save(), qPrintable(m_messages.join(u'\n')));
    QCOMPARE(list->CurrentId(), id);
    QVERIFY(notes.wait(WithinMs));
    QVERIFY(!list->IsStale());
    exec(QStringLiteral("DELETE FROM HOTEL_RESOURCES WHERE ID = %1").arg(id));
}

// The server goes away and comes back: desk 1's indicator goes grey, the subscription is taken up
// again without any action there, and a booking at desk 2 shows as before.
void tst_LiveUpdates::subscriptionComesBackAfterRestart()
{
    auto here = openBook(*m_session1, SpaGroup, Day.addDays(10));
    TovLiveUpdates *live = TovLiveUpdates::For(m_desk1->MainSettings().Client());
    TLiveIndicator indicator(live);
    QVERIFY(indicator.IsOn());
    QCOMPARE(indicator.toolTip(), TextByKey(QStringLiteral("liveupdateson")));
    m_server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!indicator.IsOn(), 5000);
    QCOMPARE(indicator.toolTip(), TextByKey(QStringLiteral("liveupdatesoff")));
    QVERIFY(m_server.restart());
    QTRY_VERIFY_WITH_TIMEOUT(indicator.IsOn(), 3 * TovLiveUpdates::kRetryMs + 2000);
    const int before = eventsOn(*here, Day.addDays(10));
    exec(QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND) "
                        "VALUES (900, 'После', 2, '%1', '%2')")
             .arg(at(Day.addDays(10), 9), at(Day.addDays(10), 10)));
    QTRY_COMPARE_WITH_TIMEOUT(eventsOn(*here, Day.addDays(10)), before + 1, WithinMs);
}

QTEST_MAIN(tst_LiveUpdates)
#include "tst_liveupdates.moc"
