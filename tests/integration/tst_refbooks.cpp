// Reference books on the demo database: the list statement and what it lists, rights, record
// locks across sessions, deletion with the integrity check, the pick list and the code editor.

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/HotelResources.h"
#include "dataaccess/ovQuery.h"
#include "grid/ovDbGrid.h"
#include "grid/TovColumn.h"
#include "grid/TovIncrementalSearch.h"
#include "refbooks/RefBooks.h"
#include "refbooks/TfAnyTableFiltered.h"
#include "refbooks/TfResourceFormSpr.h"
#include "refbooks/TovRecordLock.h"
#include "refbooks/TovSprPanelCode.h"
#include "shell/FormRegistry.h"
#include "shell/TabManager.h"
#include "shell/TovCommandBar.h"
#include "TestServer.h"
#include "TestSession.h"
#include "TestSql.h"
#include "text/TextLoading.h"

#include <QAction>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace
{
// Book identifiers passed to SetIdTypeSpr, and the user ids of the two demo users.
constexpr int kSuppliers = 9, kResources = 2, kEquipment = 7;
constexpr qint64 kAdmin = 1, kDesk1 = 2;

// Two broken books: one names a table the database lacks, one a column its table lacks.
const char *kFixture =
    "INSERT INTO DEFINESPRINANYTABLE (ID, NAME, TABLENAME, ALIASNAME, FIELDCODE, FIELDNAME, FILTERTEXT)"
    " VALUES (50, 'Нет таблицы', 'HOTEL_NOSUCHTABLE', 'NT', 'CODE', 'NAME', '');\n"
    "INSERT INTO DEFINESPRFIELDS (ID, IDTYPESPR, TABLENAME, FIELDNAME, FIELDNOTE, FIELDTYPE, FIELDLENGTH, "
    "NOMER)"
    " VALUES (500, 50, 'ANYTABLE', 'NAME', 'Наименование', 0, '50', 1);\n"
    "INSERT INTO DEFINESPRINANYTABLE (ID, NAME, TABLENAME, ALIASNAME, FIELDCODE, FIELDNAME, FILTERTEXT)"
    " VALUES (51, 'Нет столбца', 'HOTEL_SUPPLIERS', 'NC', 'CODE', 'NAME', '');\n"
    "INSERT INTO DEFINESPRFIELDS (ID, IDTYPESPR, TABLENAME, FIELDNAME, FIELDNOTE, FIELDTYPE, FIELDLENGTH, "
    "NOMER)"
    " VALUES (501, 51, 'ANYTABLE', 'NOSUCHCOLUMN', 'Нет такого', 0, '50', 1);\n";

// Walks the whole dataset from First, which leaves the cursor at Eof; sorting makes the result
// independent of the list's ORDER BY.
QList<qint64> listedIds(TfEntityListForm &form)
{
    QList<qint64> ids;
    for (form.qSpr->First(); !form.qSpr->Eof(); form.qSpr->Next())
        ids << form.qSpr->FieldByName(QStringLiteral("ID")).AsInteger();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The form that hosts a code editor, as a record card would.
class THostForm : public TAdvancedForm
{
public:
    // A fixed size gives the code editors and pick lists a host with a real geometry.
    THostForm() { resize(600, 400); }
};
} // namespace

// One server and one admin connection serve every case; rights are switched per case through
// useSession, and a second connection, logged in as desk1, holds locks the admin side must meet.
class tst_RefBooks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void listStatement();
    void escEndsSearchBeforeClosing();
    void listedRows_data();
    void listedRows();
    void searchAndMarks_data();
    void searchAndMarks();
    void refreshOneRecord_data();
    void refreshOneRecord();
    void rightsHideCommands_data();
    void rightsHideCommands();
    void toolbarKeepsEveryCommandInSight_data();
    void toolbarKeepsEveryCommandInSight();
    void lockHeldElsewhereRefusesEdit();
    void cardReleasesOnlyItsOwnLock_data();
    void cardReleasesOnlyItsOwnLock();
    void deleteWithIntegrityCheck_data();
    void deleteWithIntegrityCheck();
    void pickListHandsBackRow();
    void codeLookup_data();
    void codeLookup();
    void failedLookupKeepsShownAndSavedTheSame();
    void resourceBooks_data();
    void resourceBooks();
    void favouritesAndSavedState();
    void brokenBookLeavesNoTab_data();
    void brokenBookLeavesNoTab();

private:
    std::unique_ptr<TfEntityListForm> openBook(int id);
    void useSession(qint64 userId);
    void exec(const QString &sql);
    qint64 scalar(const QString &sql);
    QString textOf(const QString &sql);
    // A main window of the session, with the book forms of the program.
    void prepare(TfTabManager &window);

    TestServer m_server;
    TRecordingDialogs m_dialogs;
    // m_hc is the admin connection every query goes through; m_desk1 takes locks under the desk1
    // user id.
    std::unique_ptr<TmHC> m_hc, m_desk1;
    std::unique_ptr<TdHR> m_hr;
    std::unique_ptr<TovSession> m_session;
    // The record card the lists open; none unless a case gives one.
    std::function<TAdvancedForm *(TfEntityListForm::TCardRequest &)> m_cardFactory;
    // References into the recording dialogs, so cases read the messages, notices and questions the
    // forms raised; init clears them before each case.
    QStringList &m_messages = m_dialogs.messages, &m_notices = m_dialogs.notices,
                &m_asked = m_dialogs.questions;
    // The answer every question gets; init sets it to yes.
    bool &m_answer = m_dialogs.answer;
};

void tst_RefBooks::prepare(TfTabManager &window)
{
    window.SetSession(m_session.get());
    // Registers the book form classes with this window, so RunFormByClassName and
    // RunFormSprBySprID can open them in tabs.
    RegisterRefBookForms(window);
}

void tst_RefBooks::exec(const QString &sql)
{
    // Runs on the session, that is on the admin connection, whatever rights useSession last
    // loaded.
    ExecSql(*m_session, sql);
}

qint64 tst_RefBooks::scalar(const QString &sql)
{
    std::unique_ptr<TovQuery> q(CreateQuery(*m_session, nullptr));
    q->SetSQLText(sql);
    q->Open();
    // Only the first column of the first row is read; the query is freed when the unique_ptr goes.
    return q->Fields(0)->AsInteger();
}

QString tst_RefBooks::textOf(const QString &sql)
{
    std::unique_ptr<TovQuery> q(CreateQuery(*m_session, nullptr));
    q->SetSQLText(sql);
    q->Open();
    // Trimmed, so the comparisons with an editor's shown name ignore surrounding blanks.
    return q->Fields(0)->AsString().trimmed();
}

void tst_RefBooks::initTestCase()
{
    // The fixture is set before start, so books 50 and 51 exist in the database for
    // brokenBookLeavesNoTab.
    m_server.setFixture(QString::fromUtf8(kFixture));
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    m_hc = LoggedInConnection(m_server, QStringLiteral("admin"), {}, &m_dialogs);
    // Workstation names are set so a lock message can name the place the lock is held from;
    // lockHeldElsewhereRefusesEdit looks for "WS-DESK1".
    m_hc->MainSettings().ComputerName = QStringLiteral("WS-ADMIN");
    m_desk1 = LoggedInConnection(m_server, QStringLiteral("desk1"), {}, &m_dialogs);
    // Locks taken through this connection are recorded under desk1's id.
    m_desk1->MainSettings().UserID = kDesk1;
    m_desk1->MainSettings().ComputerName = QStringLiteral("WS-DESK1");
    m_session = std::make_unique<TovSession>(m_hc->MainSettings(), m_dialogs);
    // Registered once for the run; prepare registers the same forms with each window a case makes.
    RegisterRefBookForms();
    useSession(kAdmin);
}

void tst_RefBooks::cleanupTestCase()
{
    // The session goes first because it was built over m_hc's settings; m_hr also reads those
    // settings, so m_hc goes last.
    m_session.reset();
    m_hr.reset();
    m_desk1.reset();
    m_hc.reset();
}

void tst_RefBooks::init()
{
    m_messages.clear();
    m_notices.clear();
    m_asked.clear();
    // Questions are answered yes unless a case says otherwise, and lists open no card until a case
    // gives a factory.
    m_answer = true;
    m_cardFactory = nullptr;
}

void tst_RefBooks::cleanup()
{
    // The next case starts with admin rights whatever the last one switched to.
    useSession(kAdmin);
    // EditedRecord is emptied so no row a case left there reaches the next case.
    exec(QStringLiteral("DELETE FROM EditedRecord"));
    // Forms scheduled for deletion by deleteLater are destroyed now, not during a later case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Rights are those of the user whose session module is loaded; the connection stays the admin's.
void tst_RefBooks::useSession(qint64 userId)
{
    // Detached first, because the assignment below destroys the old rights module the session
    // points to.
    m_session->SetHR(nullptr);
    m_hr = std::make_unique<TdHR>(m_hc->MainSettings());
    m_hr->UserID = userId;
    // Rights are loaded for the given user, which rightsHideCommands relies on to show or hide
    // commands.
    m_hr->LoadUserRights();
    m_session->SetHR(m_hr.get());
    m_hc->MainSettings().UserID = kAdmin;
}

std::unique_ptr<TfEntityListForm> tst_RefBooks::openBook(int id)
{
    auto form = std::make_unique<TfAnyTableFiltered>(*m_session);
    // The factory is copied in before the refresh, so a case's factory set before openBook is the
    // one the list uses.
    form->CardFactory = m_cardFactory;
    // The book must be set before RefreshData, which builds the list from that book.
    form->SetIdTypeSpr(id);
    form->RefreshData();
    return form;
}

// Esc first ends the type-ahead search; only the next one leaves the form.
void tst_RefBooks::escEndsSearchBeforeClosing()
{
    auto form = openBook(kResources);
    form->show();
    TovDBGrid *grid = form->grd;
    // The name column is made the sort column before Ctrl+F starts the type-ahead search on it.
    grid->ColumnByField(QStringLiteral("RS_NAME"))->SetSort(TovColumn::SortOrder::Ascending);
    grid->SortFieldNames = QStringList{QStringLiteral("RS_NAME")};
    grid->View()->setFocus();
    QTest::keyClick(grid->View(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(grid->IncSearch());
    // The first exit only ends the search: the form stays visible until the second.
    form->Action(QStringLiteral("exit"))->trigger();
    QVERIFY(!grid->IncSearch());
    QVERIFY(form->isVisible());
    form->Action(QStringLiteral("exit"))->trigger();
    QVERIFY(!form->isVisible());
}

void tst_RefBooks::listStatement()
{
    auto form = openBook(kSuppliers);
    const QStringList expected{
        QStringLiteral("SELECT "),
        QStringLiteral("SUP.Id, SUP.Id AS SUP_Id "),
        QStringLiteral(",SUP.Status AS SUP_Status "),
        QStringLiteral(",SUP.RecordColor,SUP.RecordFont "),
        QStringLiteral(", SUP.CODE AS SUP_CODE"),
        QStringLiteral(", SUP.NAME AS SUP_NAME"),
        QStringLiteral(", SUP.KIND AS SUP_KIND"),
        QStringLiteral(", SUP.IDRESOURCE AS SUP_IDRESOURCE"),
        QStringLiteral(", SUP.IDRESPONSIBLE AS SUP_IDRESPONSIBLE"),
        QStringLiteral(", HOTEL_SUPPLIERDETAILS.INN AS HOTEL_SUPPLIERDETAILS_INN"),
        QStringLiteral(", HOTEL_SUPPLIERDETAILS.CONTACT AS HOTEL_SUPPLIERDETAILS_CONTACT"),
        // the resource is joined (a look-up goes through it), the user read by a sub-select
        QStringLiteral(", HOTEL_RESOURCES_1.NAME AS IDRESOURCE\n"
                       ", (SELECT HOTEL_USERS_2.FIO FROM HOTEL_USERS HOTEL_USERS_2 WHERE HOTEL_USERS_2.Id= "
                       "SUP.IDRESPONSIBLE) AS IDRESPONSIBLE\n"
                       ", HOTEL_RESOURCES_1.CODE AS RESOURCECODE"),
        QStringLiteral("FROM HOTEL_SUPPLIERS SUP"),
        QStringLiteral("\tLEFT OUTER JOIN HOTEL_SUPPLIERDETAILS ON HOTEL_SUPPLIERDETAILS.Id = SUP.Id"),
        QStringLiteral(
            "  LEFT OUTER JOIN HOTEL_RESOURCES HOTEL_RESOURCES_1 ON HOTEL_RESOURCES_1.Id= SUP.IDRESOURCE"),
        QStringLiteral("WHERE (KIND = 1 OR KIND = 2) AND SUP.Status >= 0"),
        QStringLiteral("ORDER BY SUP.NAME"),
    };
    // The statement is compared as one text, so a difference shows the whole mismatched statement.
    const QStringList actual = form->ListStatement();
    QCOMPARE(actual.join(u'\n'), expected.join(u'\n'));
    // The same text is what the list's query holds, line breaks included.
    QCOMPARE(form->qSpr->SQLText(), expected.join(u'\n'));
    // what the server made of it: the joined and sub-selected names and the added table's columns
    QVERIFY(form->qSpr->Locate(QStringLiteral("ID"), {1}));
    QCOMPARE(form->qSpr->FieldByName(QStringLiteral("IDRESOURCE")).AsString(),
             QStringLiteral("Иванова Анна (массаж)"));
    QCOMPARE(form->qSpr->FieldByName(QStringLiteral("RESOURCECODE")).AsString(), QStringLiteral("SPA1"));
    QCOMPARE(form->qSpr->FieldByName(QStringLiteral("IDRESPONSIBLE")).AsString(),
             QStringLiteral("Смирнова Ольга Петровна"));
    QCOMPARE(form->qSpr->FieldByName(QStringLiteral("HOTEL_SUPPLIERDETAILS_INN")).AsString(),
             QStringLiteral("7701234567"));
}

void tst_RefBooks::listedRows_data()
{
    // When set, this column's header is clicked before the refresh.
    QTest::addColumn<QString>("headerSort"); // a column clicked before the refresh, or none
    QTest::addColumn<QString>("orderBy");
    QTest::newRow("name order") << QString() << QStringLiteral("ORDER BY SUP.NAME");
    QTest::newRow("header sort kept by refresh")
        << QStringLiteral("SUP_CODE") << QStringLiteral("ORDER BY SUP.CODE");
}

// Closed records (3, 4) never show, also those the OR filter's first half lets through; 5 is not
// in the book's filter.
void tst_RefBooks::listedRows()
{
    QFETCH(QString, headerSort);
    QFETCH(QString, orderBy);
    auto form = openBook(kSuppliers);
    if (!headerSort.isEmpty())
        form->grd->HeaderClick(form->grd->ColumnByField(headerSort), false);
    form->RefreshData();
    // Only the last line is checked; it carries the ORDER BY.
    QCOMPARE(form->qSpr->GetSQL().last(), orderBy);
    // The same ids in either order, because listedIds sorts them.
    QCOMPARE(listedIds(*form), (QList<qint64>{1, 2, 6, 7, 8, 9, 10}));
}

void tst_RefBooks::searchAndMarks_data()
{
    QTest::addColumn<int>("book");
    QTest::addColumn<bool>("marking");
    QTest::newRow("suppliers mark records") << kSuppliers << true;
    QTest::newRow("equipment does not") << kEquipment << false;
}

// A search term that takes effect re-reads the list; the term does not enter the statement.
void tst_RefBooks::searchAndMarks()
{
    QFETCH(int, book);
    QFETCH(bool, marking);
    auto form = openBook(book);
    // Suppliers mark records and equipment does not; the check runs before any search.
    QCOMPARE(form->MarkingOn(), marking);
    form->ShowSearchBar(true);
    const QStringList before = form->qSpr->GetSQL();
    const int rows = form->qSpr->RecordCount();
    // A write that leaves the data as it was, made between opening the list and the search.
    exec(QStringLiteral("UPDATE HOTEL_SUPPLIERS SET NAME = NAME WHERE ID = 1"));
    form->SearchBox()->setText(QStringLiteral("ОХР"));
    // Firing the search timer's tick directly applies the term at once, without waiting for the
    // timer.
    form->SearchBox()->TimerTick();
    // Neither the statement nor the number of rows changes once the term is applied.
    QCOMPARE(form->qSpr->GetSQL(), before);
    QCOMPARE(form->qSpr->RecordCount(), rows);
}

void tst_RefBooks::refreshOneRecord_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<qint64>("id");
    // An empty name means the row must be gone after the refresh.
    QTest::addColumn<QString>("name"); // empty: the row leaves the list
    // Puts the demo data back, so later cases see the original rows.
    QTest::addColumn<QString>("undo");
    QTest::newRow("renamed") << QStringLiteral("UPDATE HOTEL_SUPPLIERS SET NAME = 'Новое имя' WHERE ID = 2")
                             << qint64(2) << QStringLiteral("Новое имя")
                             << QStringLiteral(
                                    "UPDATE HOTEL_SUPPLIERS SET NAME = 'ИП Орлов (напитки)' WHERE ID = 2");
    QTest::newRow("closed") << QStringLiteral("UPDATE HOTEL_SUPPLIERS SET STATUS = -1 WHERE ID = 8")
                            << qint64(8) << QString()
                            << QStringLiteral("UPDATE HOTEL_SUPPLIERS SET STATUS = 0 WHERE ID = 8");
    QTest::newRow("out of the filter")
        << QStringLiteral("UPDATE HOTEL_SUPPLIERS SET KIND = 0 WHERE ID = 7") << qint64(7) << QString()
        << QStringLiteral("UPDATE HOTEL_SUPPLIERS SET KIND = 1 WHERE ID = 7");
}

// Joins make an unqualified Id ambiguous: the row is read with the list's own conditions.
void tst_RefBooks::refreshOneRecord()
{
    QFETCH(QString, change);
    QFETCH(qint64, id);
    QFETCH(QString, name);
    QFETCH(QString, undo);
    auto form = openBook(kSuppliers);
    exec(change);
    // Only this record is read again, with the list's own filter and status conditions.
    form->RefreshOneRecord(id);
    // Undone before the checks, so what is checked is what RefreshOneRecord read; the database is
    // back as it was for the next case.
    exec(undo);
    const bool listed = form->qSpr->Locate(QStringLiteral("ID"), {id});
    QCOMPARE(listed, !name.isEmpty());
    if (listed) {
        QCOMPARE(form->qSpr->FieldByName(QStringLiteral("SUP_NAME")).AsString(), name);
        // The joined resource name is read again with the row, not left empty.
        QCOMPARE(form->qSpr->FieldByName(QStringLiteral("IDRESOURCE")).AsString(),
                 QStringLiteral("Конференц-зал «Волга»"));
    }
}

void tst_RefBooks::rightsHideCommands_data()
{
    QTest::addColumn<qint64>("user");
    QTest::addColumn<int>("book");
    // Listed in the order edit, add, copy, delete and joined by single blanks; empty means none
    // shown.
    QTest::addColumn<QString>("visible"); // of edit, add, copy, delete
    QTest::newRow("desk1 equipment: edit only") << kDesk1 << kEquipment << QStringLiteral("edit");
    QTest::newRow("admin equipment") << kAdmin << kEquipment << QStringLiteral("edit add copy delete");
    QTest::newRow("desk1 suppliers: nothing") << kDesk1 << kSuppliers << QString();
    QTest::newRow("admin suppliers") << kAdmin << kSuppliers << QStringLiteral("edit add copy delete");
}

void tst_RefBooks::rightsHideCommands()
{
    QFETCH(qint64, user);
    QFETCH(int, book);
    QFETCH(QString, visible);
    useSession(user);
    auto form = openBook(book);
    QStringList shown;
    // Same order as the data column, so the joined string can be compared directly.
    for (const char *key : {"edit", "add", "copy", "delete"})
        if (form->Action(QLatin1String(key))->isVisible())
            shown << QLatin1String(key);
    QCOMPARE(shown.join(u' '), visible);
    // View stays visible in every row, whatever the user's edit rights.
    QVERIFY(form->Action(QStringLiteral("view"))->isVisible());
}

void tst_RefBooks::toolbarKeepsEveryCommandInSight_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("design size") << 996;
    QTest::newRow("narrow tab") << 560;
}

// Every command the bar holds is shown, with its name, inside the form: none hides behind an
// overflow arrow, whatever the width.
void tst_RefBooks::toolbarKeepsEveryCommandInSight()
{
    QFETCH(int, width);
    useSession(kAdmin);
    auto form = openBook(kEquipment);
    form->resize(width, 640);
    form->show();
    // Waits until the window is exposed, so the toolbar has laid out its buttons before their
    // places are read.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    TovCommandBar *bar = form->ToolBar();
    int shown = 0;
    for (QAction *a : bar->actions()) {
        // Hidden commands and separators take no place on the bar and are not counted.
        if (!a->isVisible() || a->isSeparator())
            continue;
        QWidget *w = bar->widgetForAction(a);
        QVERIFY2(w && w->isVisible(), qPrintable(a->text()));
        // The button's rectangle in form coordinates must lie wholly inside the form, which fails
        // for a button pushed outside it.
        const QRect at(w->mapTo(form.get(), QPoint(0, 0)), w->size());
        QVERIFY2(form->rect().contains(at), qPrintable(a->text()));
        // A tool button must show its name, not only an icon; the object name identifies a failing
        // one.
        if (auto *button = qobject_cast<QToolButton *>(w))
            QVERIFY2(!button->text().isEmpty(), qPrintable(a->objectName()));
        ++shown;
    }
    // At least fifteen commands must be on the bar at either width.
    QVERIFY(shown >= 15);
    QVERIFY(form->Action(QStringLiteral("delete"))->isVisible());
    QVERIFY(!form->grd->geometry().intersects(bar->geometry())); // the rows start below the bar
}

void tst_RefBooks::lockHeldElsewhereRefusesEdit()
{
    // Record 1 is locked through the desk1 connection, so for the admin list it is held elsewhere.
    QVERIFY(m_desk1->MainSettings().LockRecord(QStringLiteral("HOTEL_SUPPLIERS"), 1, 0, false));
    int cards = 0;
    // Counts card requests and returns no card; a refused edit must ask for none.
    m_cardFactory = [&cards](TfEntityListForm::TCardRequest &) {
        ++cards;
        return static_cast<TAdvancedForm *>(nullptr);
    };
    auto form = openBook(kSuppliers);
    QVERIFY(form->qSpr->Locate(QStringLiteral("ID"), {1}));
    form->OpenCard(TfEntityListForm::cmEdit);
    QCOMPARE(cards, 0);
    QCOMPARE(m_messages.size(), 1);
    // The single message names the holding user and the workstation set in initTestCase; the text
    // goes into the failure output.
    QVERIFY2(m_messages[0].contains(QStringLiteral("Смирнова Ольга Петровна")) &&
                 m_messages[0].contains(QStringLiteral("WS-DESK1")),
             qPrintable(m_messages[0]));
    // Ctrl+U asks before removing another user's lock, naming him
    m_answer = false;
    form->UnlockCurrent();
    QCOMPARE(m_asked.size(), 1);
    QVERIFY(m_asked[0].contains(QStringLiteral("Смирнова Ольга Петровна")));
    QVERIFY(TovRecordLock::Holder(m_hc->MainSettings(), QStringLiteral("HOTEL_SUPPLIERS"), 1).Locked);
    m_answer = true;
    // Accepted this time: the other user's lock is removed.
    form->UnlockCurrent();
    QVERIFY(!TovRecordLock::Holder(m_hc->MainSettings(), QStringLiteral("HOTEL_SUPPLIERS"), 1).Locked);
}

void tst_RefBooks::cardReleasesOnlyItsOwnLock_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("switchToEdit");
    QTest::addColumn<bool>("lockedWhileShown");
    // Edit takes the lock at once; view takes none unless the card switches to edit by taking the
    // lock itself.
    QTest::newRow("edit") << int(TfEntityListForm::cmEdit) << false << true;
    QTest::newRow("view switched to edit") << int(TfEntityListForm::cmView) << true << true;
    QTest::newRow("view") << int(TfEntityListForm::cmView) << false << false;
}

// Whatever lock the card holds when it returns is released; another user's lock on another record
// stays, and an edited row is read again.
void tst_RefBooks::cardReleasesOnlyItsOwnLock()
{
    QFETCH(int, mode);
    QFETCH(bool, switchToEdit);
    QFETCH(bool, lockedWhileShown);
    // Another user's lock on record 2, which must survive the card's return on record 1.
    QVERIFY(m_desk1->MainSettings().LockRecord(QStringLiteral("HOTEL_SUPPLIERS"), 2, 0, false));
    QPointer<TAdvancedForm> card;
    m_cardFactory = [&](TfEntityListForm::TCardRequest &request) {
        if (switchToEdit)
            request.Lock->Take();
        card = new THostForm;
        return card.data();
    };
    THostForm host;
    // Parented to host, so the stack host deletes the list when the case ends.
    auto *form = new TfAnyTableFiltered(*m_session, &host);
    form->CardFactory = m_cardFactory;
    form->SetIdTypeSpr(kSuppliers);
    form->RefreshData();
    QVERIFY(form->qSpr->Locate(QStringLiteral("ID"), {1}));
    form->OpenCard(mode);
    QVERIFY(card);
    // Whether record 1 is locked while the card is open depends on the mode, as the data rows set.
    QCOMPARE(TovRecordLock::Holder(m_hc->MainSettings(), QStringLiteral("HOTEL_SUPPLIERS"), 1).Locked,
             lockedWhileShown);
    // Changes the row behind the card's back, so the re-read after return can be seen.
    exec(QStringLiteral("UPDATE HOTEL_SUPPLIERS SET NAME = 'Изменено в карточке' WHERE ID = 1"));
    // Returning the card releases record 1's lock in every row, and the row is read again only
    // where the card held a lock.
    card->ModalReturn();
    QVERIFY(!TovRecordLock::Holder(m_hc->MainSettings(), QStringLiteral("HOTEL_SUPPLIERS"), 1).Locked);
    QVERIFY(TovRecordLock::Holder(m_hc->MainSettings(), QStringLiteral("HOTEL_SUPPLIERS"), 2).Locked);
    QVERIFY(form->qSpr->Locate(QStringLiteral("ID"), {1}));
    QCOMPARE(form->qSpr->FieldByName(QStringLiteral("SUP_NAME")).AsString() ==
                 QStringLiteral("Изменено в карточке"),
             lockedWhileShown);
    // Puts the demo name back for later cases.
    exec(QStringLiteral("UPDATE HOTEL_SUPPLIERS SET NAME = 'ООО «Чистый дом»' WHERE ID = 1"));
}

void tst_RefBooks::deleteWithIntegrityCheck_data()
{
    QTest::addColumn<int>("book");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("resource with appointments")
        << kResources << qint64(1) << QStringLiteral("HOTEL_RESOURCES") << false;
    QTest::newRow("supplier nobody refers to")
        << kSuppliers << qint64(5) << QStringLiteral("HOTEL_SUPPLIERS") << true;
}

void tst_RefBooks::deleteWithIntegrityCheck()
{
    QFETCH(int, book);
    QFETCH(qint64, id);
    QFETCH(QString, table);
    QFETCH(bool, deleted);
    if (book == kSuppliers) // the book's filter leaves 5 out; let it in for this test
        exec(QStringLiteral("UPDATE HOTEL_SUPPLIERS SET KIND = 2 WHERE ID = 5"));
    auto form = openBook(book);
    QVERIFY(form->qSpr->Locate(QStringLiteral("ID"), {id}));
    // Where deletion proceeds, one question is asked and answered yes by init; a blocked deletion
    // asks nothing and gives a notice instead.
    form->DeleteCurrent();
    const QString where = QStringLiteral(" WHERE ID = ") + QString::number(id);
    // Counted straight from the table, so the check does not depend on what the list shows.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + where), qint64(deleted ? 0 : 1));
    QCOMPARE(form->qSpr->Locate(QStringLiteral("ID"), {id}), !deleted);
    QCOMPARE(m_asked.size(), deleted ? 1 : 0);
    if (deleted)
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM HOTEL_SUPPLIERDETAILS") + where), qint64(0));
    else
        QVERIFY(m_notices.value(0).contains(QStringLiteral("Имеются связанные записи")));
}

void tst_RefBooks::pickListHandsBackRow()
{
    THostForm host;
    auto *editor = new TovSprPanelCode(*m_session, &host);
    // The book must be set before InitDataSet.
    editor->FIdTypeSpr = kResources;
    editor->InitDataSet();
    int picked = 0;
    editor->OnProcessPanelNewValue = [&picked](TovPanelCode *) { ++picked; };
    // The editor's button opens its book as a pick list, modal on the host form.
    editor->Button(1)->click();
    TfAnyTableFiltered *list = editor->PickList();
    QVERIFY(list);
    QCOMPARE(host.AdvModalForm(), list);
    // The pick list shows Cancel and the search bar; the same book opened as a tab hides Cancel,
    // as favouritesAndSavedState checks.
    QVERIFY(list->CancelButton()->isVisibleTo(list));
    QVERIFY(list->SearchBar()->isVisibleTo(list));
    QCOMPARE(list->windowTitle(), QStringLiteral("Ресурсы")); // named after its book, not "Справочник"
    QVERIFY(list->qSpr->Locate(QStringLiteral("RS_CODE"), {QStringLiteral("SPA2")}));
    // A double click hands the current row back: one new-value callback, then the editor shows
    // SPA2's id, code and name and the modal ends.
    list->grd->OnDblClick(list->grd);
    QCOMPARE(picked, 1);
    QCOMPARE(editor->GetId(), qint64(2));
    QCOMPARE(editor->EditCodeText(), QStringLiteral("SPA2"));
    QCOMPARE(editor->EditNameText(), QStringLiteral("Петров Сергей (остеопат)"));
    QVERIFY(!host.AdvModalForm());
}

void tst_RefBooks::codeLookup_data()
{
    QTest::addColumn<QString>("typed");
    // The editor's id must be one of these; where two rows share the code, either may be the one
    // found.
    QTest::addColumn<QList<qint64>>("ids"); // any of these; empty: none
    QTest::newRow("nothing matches") << QStringLiteral("NOPE") << QList<qint64>{};
    QTest::newRow("quote") << QStringLiteral("O'NEIL") << QList<qint64>{6};
    QTest::newRow("percent is literal") << QStringLiteral("50%") << QList<qint64>{7};
    QTest::newRow("two rows share the code") << QStringLiteral("DUP") << QList<qint64>{9, 10};
    QTest::newRow("outside the book's filter") << QStringLiteral("SUP5") << QList<qint64>{};
}

// Leaving the box looks the code up once; what is shown is the record whose identifier is kept.
void tst_RefBooks::codeLookup()
{
    QFETCH(QString, typed);
    QFETCH(QList<qint64>, ids);
    THostForm host;
    auto *editor = new TovSprPanelCode(*m_session, &host);
    editor->FIdTypeSpr = kSuppliers;
    editor->InitDataSet();
    // Starts from a known record, so a failed lookup has an id, name and code to clear.
    editor->SetIdValue(1);
    const int before = editor->LookupCount();
    // Sends FocusOut straight to the code box, so no real focus change or shown window is needed.
    auto leave = [editor] {
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(editor->CodeEdit(), &out);
    };
    editor->CodeEdit()->setText(typed);
    leave();
    if (ids.isEmpty()) {
        QCOMPARE(editor->GetId(), qint64(0));
        // Nothing found: id 0, the "value undefined" text as the name and an empty code.
        QCOMPARE(editor->EditNameText(), TextByKey(QStringLiteral("sprvalueundefined")));
        QCOMPARE(editor->EditCodeText(), QString());
    } else {
        QVERIFY2(ids.contains(editor->GetId()), qPrintable(QString::number(editor->GetId())));
        QCOMPARE(editor->EditCodeText(), typed);
        // The shown name is read from the table for the kept id, so it belongs to that record and
        // not to another row with the same code.
        QCOMPARE(editor->EditNameText(),
                 textOf(QStringLiteral("SELECT NAME FROM HOTEL_SUPPLIERS WHERE ID = ") +
                        QString::number(editor->GetId())));
    }
    // Exactly one lookup per changed code, found or not.
    QCOMPARE(editor->LookupCount() - before, 1); // the row found by code is the record
    // leaving again with the code unchanged sends nothing
    const int after = editor->LookupCount();
    leave();
    QCOMPARE(editor->LookupCount(), after);
}

void tst_RefBooks::failedLookupKeepsShownAndSavedTheSame()
{
    THostForm host;
    auto *editor = new TovSprPanelCode(*m_session, &host);
    editor->FIdTypeSpr = kSuppliers;
    editor->InitDataSet();
    editor->SetIdValue(2);
    // The custom statement names a column the table lacks, so the lookup by code fails at the
    // server.
    editor->FCustomSQLTextByCode =
        QStringLiteral("SELECT First 1 * FROM HOTEL_SUPPLIERS WHERE NOSUCH = :Code");
    editor->CodeEdit()->setText(QStringLiteral("SUP1"));
    // Runs the lookup directly instead of through a focus change.
    editor->AfterSetCode();
    // The failure leaves id, code and name those of record 2, and one notice names the typed code.
    QCOMPARE(editor->GetId(), qint64(2));
    QCOMPARE(editor->EditCodeText(), QStringLiteral("SUP2"));
    QCOMPARE(editor->EditNameText(), textOf(QStringLiteral("SELECT NAME FROM HOTEL_SUPPLIERS WHERE ID = 2")));
    QCOMPARE(m_notices.size(), 1);
    QVERIFY(m_notices[0].contains(QStringLiteral("SUP1")));
}

void tst_RefBooks::brokenBookLeavesNoTab_data()
{
    QTest::addColumn<int>("book");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing table") << 50 << QStringLiteral("Нет таблицы");
    QTest::newRow("missing column") << 51 << QStringLiteral("Нет столбца");
    // A book id with no definition gives the "not found" text.
    QTest::newRow("no such book") << 99 << TextByKey(QStringLiteral("sprnotfound"));
}

void tst_RefBooks::brokenBookLeavesNoTab()
{
    QFETCH(int, book);
    QFETCH(QString, message);
    QStringList reported;
    TfTabManager window(m_dialogs);
    prepare(window);
    const int tabs = window.TabCount();
    // The failure may come as an exception or as a message box; both are collected, and exactly
    // one of them must appear.
    try {
        window.RunFormSprBySprID(book, message);
    } catch (const std::exception &e) {
        reported << QString::fromUtf8(e.what());
    }
    // A half-built tab removed by deleteLater is gone only after this, before the tabs are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window.TabCount(), tabs);
    const QStringList all = reported + m_messages;
    QCOMPARE(all.size(), 1);
    QVERIFY2(all[0].contains(message), qPrintable(all[0]));
}

void tst_RefBooks::resourceBooks_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("caption");
    QTest::newRow("resources") << QStringLiteral("TfSprResources") << QStringLiteral("HOTEL_RESOURCES")
                               << QStringLiteral("Ресурсы");
    QTest::newRow("groups") << QStringLiteral("TfSprResourceGroups") << QStringLiteral("HOTEL_RESOURCEGROUPS")
                            << QStringLiteral("Группы ресурсов");
    QTest::newRow("days off") << QStringLiteral("TfSprResourceHolidays")
                              << QStringLiteral("HOTEL_RESOURCEHOLIDAYS")
                              << QStringLiteral("Выходные дни ресурсов");
}

// Opened by class name as the welcome page does: a double click opens nothing, the grid offers no
// menu, View still opens the card.
void tst_RefBooks::resourceBooks()
{
    QFETCH(QString, className);
    QFETCH(QString, table);
    QFETCH(QString, caption);
    int cards = 0;
    m_cardFactory = [&cards](TfEntityListForm::TCardRequest &) {
        ++cards;
        return static_cast<TAdvancedForm *>(nullptr);
    };
    TfTabManager window(m_dialogs);
    prepare(window);
    // The window builds the form itself, so the case's card factory is set only once it exists.
    auto *form = qobject_cast<TfResourceFormSpr *>(window.RunFormByClassName(className, false));
    QVERIFY(form);
    form->CardFactory = m_cardFactory;
    // IDTask 30 is the task the print-button data row "admin, resource books" uses.
    QCOMPARE(form->IDTask, 30);
    QCOMPARE(form->windowTitle(), caption);
    QCOMPARE(form->TableName, table);
    QVERIFY(form->qSpr->RecordCount() > 0);
    QVERIFY(form->grd->PopupMenu()->isEmpty());
    // The double click must ask for no card; View asks for one.
    form->grd->OnDblClick(form->grd);
    QCOMPARE(cards, 0);
    form->Action(QStringLiteral("view"))->trigger();
    QCOMPARE(cards, 1);
    // The factory returned no card; the list reports it with a single notice.
    QCOMPARE(m_notices.size(), 1); // the card is not there yet: said so, nothing breaks
}

void tst_RefBooks::favouritesAndSavedState()
{
    TfTabManager window(m_dialogs);
    prepare(window);
    // The cast relies on the window opening this book as a TfAnyTableFiltered.
    auto *form =
        static_cast<TfAnyTableFiltered *>(window.RunFormSprBySprID(kSuppliers, QStringLiteral("Поставщики")));
    // Before anything is added, only the add button shows; after adding, the two swap.
    QVERIFY(!form->FavoriteDelButton()->isVisibleTo(form));
    form->FavoriteAddButton()->click();
    QVERIFY(window.isFavorite(kSuppliers));
    QVERIFY(form->FavoriteDelButton()->isVisibleTo(form) && !form->FavoriteAddButton()->isVisibleTo(form));
    form->FavoriteDelButton()->click();
    QVERIFY(!window.isFavorite(kSuppliers));
    // the saved state brings the same book back under the same caption
    const QDomElement state = form->GetState();
    // The state's root tag is the form's class name, which is what reopens it through
    // RunFormByClassName.
    QCOMPARE(state.tagName(), QStringLiteral("TfAnyTableFiltered"));
    auto *copy = static_cast<TfAnyTableFiltered *>(window.RunFormByClassName(state.tagName(), false));
    // The state carries the book id and caption, so the copy lists the same rows under the same
    // title.
    copy->SetState(state);
    QCOMPARE(copy->IdTypeSpr(), kSuppliers);
    QCOMPARE(copy->windowTitle(), QStringLiteral("Поставщики"));
    QCOMPARE(listedIds(*copy), listedIds(*form));
    // Opened as a tab, not as a pick list, so Cancel stays hidden.
    QVERIFY(!copy->CancelButton()->isVisibleTo(copy));
}

QTEST_MAIN(tst_RefBooks)
#include "tst_refbooks.moc"
