// The record card on the demo database: every editor kind saved and read back, copying a record
// with its listing panel's rows in one transaction, the record lock at every way out, a save the
// server refuses, bad input, the password digest, and cancelling in a listing panel.

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/HotelResources.h"
#include "dataaccess/ovMemTable.h"
#include "dataaccess/ovQuery.h"
#include "grid/ovDbGrid.h"
#include "grid/TovColumn.h"
#include "grid/TovGridModel.h"
#include "net/ovCodePages.h"
#include "refbooks/RefBooks.h"
#include "refbooks/TAnyTableListingPanel.h"
#include "refbooks/TfAnyTableFiltered.h"
#include "refbooks/TfrSprKart.h"
#include "refbooks/TovColorBox.h"
#include "refbooks/TovNumberBox.h"
#include "refbooks/TovPictureBox.h"
#include "refbooks/TovRecordLock.h"
#include "refbooks/TovSprKartForm.h"
#include "refbooks/TovSprPanelCode.h"
#include "shell/TovDateBox.h"
#include "TestServer.h"
#include "TestSession.h"
#include "TestSql.h"
#include "text/TextLoading.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace
{
// Numbers of the books passed to SetIdTypeSpr: suppliers, users and equipment.
constexpr int kSuppliers = 9, kUsers = 5, kEquipment = 7;
// cleanup() puts every field of this supplier back, so each test may edit it freely.
constexpr qint64 kRecord = 8; // a supplier the book's filter lists, with no contacts
// Table name the record-lock lookups use for the supplier book.
const QString kTable = QStringLiteral("HOTEL_SUPPLIERS");

// Top-level window that owns the list and, through it, the card. Replacing or resetting m_host
// destroys both.
class THostForm : public TAdvancedForm
{
public:
    THostForm() { resize(900, 700); }
};

// Types into an editor as a user would.
void TypeInto(QWidget *editor, const QString &text)
{
    // Composite editors are matched first and fed through their own inner edit or value setter. A
    // colour takes the number, a combo that can't be edited takes the text as an index ("2"
    // selects the third item), and a check box is checked only by "1". A widget of any other type
    // is left untouched, so a row naming such an editor fails later, on the saved value.
    if (auto *code = qobject_cast<TovPanelCode *>(editor))
        code->CodeEdit()->setText(text);
    else if (auto *d = qobject_cast<TovDateBox *>(editor))
        d->Edit()->setText(text);
    else if (auto *n = qobject_cast<TovNumberBox *>(editor))
        n->Edit()->setText(text);
    else if (auto *colour = qobject_cast<TovColorBox *>(editor))
        colour->SetValue(text.toLongLong());
    else if (auto *l = qobject_cast<QLineEdit *>(editor))
        l->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(editor))
        c->isEditable() ? c->setCurrentText(text) : c->setCurrentIndex(text.toInt());
    else if (auto *m = qobject_cast<QPlainTextEdit *>(editor))
        m->setPlainText(text);
    else if (auto *b = qobject_cast<QCheckBox *>(editor))
        b->setCheckState(text == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
    else if (auto *s = qobject_cast<QSpinBox *>(editor))
        s->setValue(text.toInt());
}

// The four ways a reference is chosen in a code editor, each naming a different resource.
enum TChoice { ctTyped, ctById, ctPicked, ctCleared };
// The id each way of choosing is expected to leave, indexed by TChoice: typing "SPA2",
// SetIdValue(3) and picking "W1" give 2, 3 and 4, and clearing gives 0.
const qint64 kChosenId[] = {2, 3, 4, 0};
// Row names for the data tables, in TChoice order.
const char *const kChoiceName[] = {"typed", "set by id", "picked", "cleared"};

void Choose(TovSprPanelCode *code, int way)
{
    switch (way) {
    // The code is looked up when the edit loses focus, so a focus-out event is sent after the text
    // as a user's Tab would.
    case ctTyped: {
        code->CodeEdit()->setText(QStringLiteral("SPA2"));
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(code->CodeEdit(), &out);
        break;
    }
    case ctById:
        code->SetIdValue(3);
        break;
    // Button 1 opens the pick list. The row with code W1 is found and double-clicked, which
    // chooses it and closes the list.
    case ctPicked: {
        code->Button(1)->click();
        TfAnyTableFiltered *list = code->PickList();
        QVERIFY(list);
        QVERIFY(list->qSpr->Locate(QStringLiteral("RS_CODE"), {QStringLiteral("W1")}));
        list->grd->OnDblClick(list->grd);
        break;
    }
    // Button 0 empties the reference.
    case ctCleared:
        code->Button(0)->click();
        break;
    }
}

// Reads back the text the user sees, for comparison with what TypeInto put in. Editors of other
// kinds, such as memos, check boxes or colours, give an empty string.
QString TypedIn(QWidget *editor)
{
    if (auto *code = qobject_cast<TovPanelCode *>(editor))
        return code->CodeEdit()->text();
    if (auto *d = qobject_cast<TovDateBox *>(editor))
        return d->Text();
    if (auto *n = qobject_cast<TovNumberBox *>(editor))
        return n->Text();
    if (auto *l = qobject_cast<QLineEdit *>(editor))
        return l->text();
    if (auto *c = qobject_cast<QComboBox *>(editor))
        return c->currentText();
    return QString();
}
} // namespace

class tst_SprKart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void roundTripEveryFieldType_data();
    void roundTripEveryFieldType();
    void copyWritesSubordinateRowsUnderNewParent();
    void lockReleasedAtEveryWayOut_data();
    void lockReleasedAtEveryWayOut();
    void refusedSaveKeepsTypedValues_data();
    void refusedSaveKeepsTypedValues();
    void badInputLosesNothing_data();
    void badInputLosesNothing();
    void passwordDigestKept_data();
    void passwordDigestKept();
    void panelCancelLeavesLocalTable_data();
    void panelCancelLeavesLocalTable();
    void panelRowWrittenWithRecord();
    void panelReadOnlyFollowsCard();
    void panelRowDeletedWithRecord_data();
    void panelRowDeletedWithRecord();
    void codeEditorKeepsLastChoice_data();
    void codeEditorKeepsLastChoice();
    void filterDropsExcludedChoice_data();
    void filterDropsExcludedChoice();
    void viewModeUndoesTypedReference();
    void newRecordWithEveryEditor();
    void panelShowsLookupsAndWritesAddedTable();
    void pictureRefusedKeepsCard_data();
    void pictureRefusedKeepsCard();

private:
    TovSprPanelCode *resourceEditor(int mode = TfEntityListForm::cmEdit);
    QString storedResource();
    TovSprKartForm *openCard(int book, qint64 id, int mode);

    // Test database server started in initTestCase; every session and query below goes to it.
    TestServer m_server;
    // Collects error messages and notices so tests can check them. Each test starts with both
    // lists empty.
    TRecordingDialogs m_dialogs; // questions answered yes
    // Connection logged in as admin, whose settings supply the user id and computer name.
    std::unique_ptr<TmHC> m_hc;
    std::unique_ptr<TdHR> m_hr; // the admin's rights: the book may be edited
    // Session the list, the cards and the ExecSql/FirstText helpers all run through.
    std::unique_ptr<TovSession> m_session;
    std::unique_ptr<THostForm> m_host;
    // Owned by m_host as its child, so it becomes invalid whenever m_host is replaced. openCard
    // sets it again each time.
    TfAnyTableFiltered *m_list = nullptr;
    // A QPointer, so it goes null when the card is deleted. Tests check it after a refused save to
    // show the card stayed open.
    QPointer<TovSprKartForm> m_card;
    // Short names for the two lists inside m_dialogs.
    QStringList &m_messages = m_dialogs.messages, &m_notices = m_dialogs.notices;
};

void tst_SprKart::initTestCase()
{
    QString error;
    // The order matters: a running server, then the data folder, then a logged-in connection whose
    // settings the rights and the session are built from.
    QVERIFY2(m_server.start(&error), qPrintable(error));
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    m_hc = LoggedInConnection(m_server, QStringLiteral("admin"), {}, &m_dialogs);
    // Sets the user id and computer name on the connection's settings, which the rights and the
    // session built below read.
    m_hc->MainSettings().UserID = 1;
    m_hc->MainSettings().ComputerName = QStringLiteral("WS-ADMIN");
    // Registers the book forms before any list or card is made.
    RegisterRefBookForms();
    m_hr = std::make_unique<TdHR>(m_hc->MainSettings());
    m_hr->UserID = 1;
    // Loads user 1's rights before the session is given them, so the books open editable.
    m_hr->LoadUserRights();
    m_session = std::make_unique<TovSession>(m_hc->MainSettings(), m_dialogs, m_hr.get());
}

void tst_SprKart::cleanupTestCase()
{
    // Torn down in reverse order of construction, since the session holds the rights and the
    // connection's settings.
    m_session.reset();
    m_hr.reset();
    m_hc.reset();
}

void tst_SprKart::init()
{
    // Cleared per test, so "messages[0]" and "size() == 1" refer only to this test.
    m_messages.clear();
    m_notices.clear();
}

void tst_SprKart::cleanup()
{
    // Destroys the host with its list and cards first. Flushing deferred deletes then removes any
    // card queued with deleteLater before the tables are reset under it.
    m_host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Empties EditedRecord so nothing a failed test left there carries over.
    ExecSql(*m_session, QStringLiteral("DELETE FROM EditedRecord"));
    // Rows with ids above the seed data are ones the tests added. Contact 2's resource and the
    // second contact mail come from panelShowsLookupsAndWritesAddedTable.
    ExecSql(*m_session, QStringLiteral("DELETE FROM HOTEL_SUPPLIERCONTACTS WHERE ID > 3"));
    ExecSql(*m_session, QStringLiteral("DELETE FROM HOTEL_SUPPLIERS WHERE ID > 10"));
    ExecSql(*m_session, QStringLiteral("DELETE FROM HOTEL_EQUIPMENT WHERE ID > 3"));
    ExecSql(*m_session, QStringLiteral("DELETE FROM HOTEL_SUPPLIERCONTACTMAIL WHERE ID > 1"));
    ExecSql(*m_session, QStringLiteral("UPDATE HOTEL_SUPPLIERCONTACTS SET IDRESOURCE = NULL WHERE ID = 2"));
    // Detail row 8 is written by the added-table row of roundTripEveryFieldType; suppliers above
    // 10 are copies.
    ExecSql(*m_session, QStringLiteral("DELETE FROM HOTEL_SUPPLIERDETAILS WHERE ID = 8 OR ID > 10"));
    // Puts supplier 8 back to its seed values and nulls, so each round-trip row starts from the
    // same record.
    ExecSql(*m_session,
            QStringLiteral(
                "UPDATE HOTEL_SUPPLIERS SET CODE = '50X', NAME = 'Цветы и декор', KIND = 1, IDRESOURCE = "
                "NULL, FREECODE = NULL, PRICE = NULL, SINCE = NULL, RATING = NULL, NOTE = NULL, ISACTIVE = "
                "NULL, LASTVISIT = NULL, RECORDCOLOR = NULL WHERE ID = 8"));
}

// Each call builds a new host, which destroys the previous host, list and card. A second call in
// one test therefore replaces the first card. The factory stores every card the list creates in
// m_card. An id of 0 skips the search, for adding. An id the list's filter doesn't show returns
// null.
TovSprKartForm *tst_SprKart::openCard(int book, qint64 id, int mode)
{
    m_host = std::make_unique<THostForm>();
    m_list = new TfAnyTableFiltered(*m_session, m_host.get());
    m_list->CardFactory = [this](TfEntityListForm::TCardRequest &request) {
        TAdvancedForm *card = TovSprKartForm::CreateForList(request);
        m_card = qobject_cast<TovSprKartForm *>(card);
        return card;
    };
    m_list->SetIdTypeSpr(book);
    m_list->RefreshData();
    if (id > 0 && !m_list->qSpr->Locate(QStringLiteral("ID"), {id}))
        return nullptr;
    m_list->OpenCard(mode);
    return m_card;
}

// Rows are named by editor kind and give the value a user types and the text the database holds
// afterwards. The number "1 234,56" is kept as 1234.56, the date 05.06.2025 as 2025-06-05, the
// code SPA1 as the id 1, and a date and time gains a four-digit fraction of a second.
void tst_SprKart::roundTripEveryFieldType_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("0 text") << "NAME"
                            << "Новый поставщик"
                            << "Новый поставщик";
    QTest::newRow("1 free code") << "FREECODE"
                                 << "IN-5"
                                 << "IN-5";
    QTest::newRow("2 code editor") << "IDRESOURCE"
                                   << "SPA1"
                                   << "1";
    QTest::newRow("3 number") << "PRICE"
                              << "1 234,56"
                              << "1234.56";
    QTest::newRow("4 date") << "SINCE"
                            << "05.06.2025"
                            << "2025-06-05";
    QTest::newRow("5 choice") << "RATING"
                              << "Плохо"
                              << "Плохо";
    QTest::newRow("7 memo") << "NOTE"
                            << "Строка 1\nСтрока 2"
                            << "Строка 1\nСтрока 2";
    QTest::newRow("9 check box") << "ISACTIVE"
                                 << "1"
                                 << "1";
    QTest::newRow("10 list index") << "KIND"
                                   << "2"
                                   << "2";
    QTest::newRow("19 date and time") << "LASTVISIT"
                                      << "07.08.2026 10:11:12"
                                      << "2026-08-07 10:11:12.0000";
    QTest::newRow("23 colour") << "RECORDCOLOR"
                               << "65280"
                               << "65280";
    // INN belongs to the added details table joined by ID, so saving the card must also write that
    // table's row for the same record.
    QTest::newRow("0 text of an added table") << "INN"
                                              << "7700000001"
                                              << "7700000001";
}

void tst_SprKart::roundTripEveryFieldType()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TovSprKartForm *card = openCard(kSuppliers, kRecord, TfEntityListForm::cmEdit);
    QVERIFY(card);
    QWidget *editor = card->EditorOf(field);
    QVERIFY2(editor, qPrintable(field));
    TypeInto(editor, typed);
    // An edited editor is marked through its mark target's "edited" property before any save.
    QVERIFY(TovSprKartForm::MarkTarget(editor)->property("edited").toBool()); // marked as edited
    // The dialogs' messages are printed if the save fails.
    QVERIFY2(card->Save(), qPrintable(m_messages.join(u'\n')));
    // The first notice after a good save is the "datasaved" text.
    QCOMPARE(m_notices.value(0), TextByKey(QStringLiteral("datasaved")));
    // The LEFT JOIN lets one query read a column of either table, and the cast gives the server's
    // own text form of the value.
    QCOMPARE(
        FirstText(*m_session, QStringLiteral("SELECT CAST(%1 AS VARCHAR(200)) FROM HOTEL_SUPPLIERS LEFT JOIN "
                                             "HOTEL_SUPPLIERDETAILS D ON D.ID = HOTEL_SUPPLIERS.ID "
                                             "WHERE HOTEL_SUPPLIERS.ID = 8")
                                  .arg(field)),
        stored);
    // and the card shows it again as typed
    card = openCard(kSuppliers, kRecord, TfEntityListForm::cmView);
    QVERIFY(card);
    // Only text-like editors are compared as typed. The number box below is the exception.
    if (qobject_cast<QLineEdit *>(card->EditorOf(field)) ||
        qobject_cast<TovPanelCode *>(card->EditorOf(field)) ||
        qobject_cast<TovDateBox *>(card->EditorOf(field)))
        QCOMPARE(TypedIn(card->EditorOf(field)), typed);
    if (auto *n = qobject_cast<TovNumberBox *>(card->EditorOf(field))) // in the mask's form
        QCOMPARE(n->Text(), QStringLiteral("1") + QChar(0xA0) + QStringLiteral("234,56"));
}

// The copy and its contacts get new identifiers in one request; the original keeps its rows,
// with their time of day, exact amounts and nulls.
void tst_SprKart::copyWritesSubordinateRowsUnderNewParent()
{
    // Copy mode gives the card a new id at once, above 10 since cleanup() removes every supplier
    // past the seed rows.
    TovSprKartForm *card = openCard(kSuppliers, 1, TfEntityListForm::cmCopy);
    QVERIFY(card);
    const qint64 copy = card->IdRecord;
    QVERIFY(copy > 10);
    QCOMPARE(card->ListingPanels().size(), 1);
    // The copy starts with supplier 1's two contacts in the panel's local table.
    QCOMPARE(card->ListingPanels()[0]->LocalTable()->RecordCount(), 2);
    TypeInto(card->EditorOf(QStringLiteral("FREECODE")), QStringLiteral("IN-COPY"));
    // The free code is changed before the save so the copy does not clash with the original on
    // FREECODE.
    QVERIFY2(card->Save(), qPrintable(m_messages.join(u'\n')));
    // the list shows the copy as soon as the card closes, without a refresh
    QTRY_VERIFY(m_list->qSpr->Locate(QStringLiteral("ID"), {copy}));
    // The copy keeps the original's name.
    QCOMPARE(
        FirstText(*m_session, QStringLiteral("SELECT NAME FROM HOTEL_SUPPLIERS WHERE ID = %1").arg(copy)),
        QStringLiteral("ООО «Чистый дом»"));
    // Seed contacts have ids 1 to 3, so two rows above 3 under the copy mean both contacts were
    // written with new ids.
    QCOMPARE(FirstText(*m_session,
                       QStringLiteral(
                           "SELECT COUNT(*) FROM HOTEL_SUPPLIERCONTACTS WHERE IDSUPPLIER = %1 AND ID > 3")
                           .arg(copy)),
             QStringLiteral("2"));
    // The original's own contacts are still 1 and 2, so the copy did not move them.
    QCOMPARE(FirstText(*m_session,
                       QStringLiteral("SELECT LIST(ID) FROM HOTEL_SUPPLIERCONTACTS WHERE IDSUPPLIER = 1")),
             QStringLiteral("1,2"));
    // Reads one column of a copied contact, picked by code, as text.
    const QString copied = QStringLiteral("SELECT CAST(%1 AS VARCHAR(40)) FROM HOTEL_SUPPLIERCONTACTS WHERE "
                                          "IDSUPPLIER = %2 AND CODE = '%3'");
    // A time of day with seconds survives the copy.
    QCOMPARE(
        FirstText(*m_session, copied.arg(QStringLiteral("LASTCALL")).arg(copy).arg(QStringLiteral("C1"))),
        QStringLiteral("2026-10-01 09:15:30.0000"));
    // A decimal amount keeps its exact scale.
    QCOMPARE(FirstText(*m_session, copied.arg(QStringLiteral("AMOUNT")).arg(copy).arg(QStringLiteral("C1"))),
             QStringLiteral("1200.50"));
    // FirstText reports a null as "<null>", so this checks a null amount stayed null.
    QCOMPARE(FirstText(*m_session, copied.arg(QStringLiteral("AMOUNT")).arg(copy).arg(QStringLiteral("C2"))),
             QStringLiteral("<null>"));
    // the contact of the other supplier (the filter's OR) was not pulled in
    QCOMPARE(FirstText(*m_session,
                       QStringLiteral("SELECT COUNT(*) FROM HOTEL_SUPPLIERCONTACTS WHERE IDSUPPLIER = 2")),
             QStringLiteral("1"));
}

// Each way of leaving a card must release the lock. The last row starts in view, where no lock is
// taken until the card switches to editing.
void tst_SprKart::lockReleasedAtEveryWayOut_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("way");
    QTest::newRow("edit, saved") << int(TfEntityListForm::cmEdit) << "save";
    QTest::newRow("edit, cancelled") << int(TfEntityListForm::cmEdit) << "cancel";
    QTest::newRow("edit, tab closed") << int(TfEntityListForm::cmEdit) << "close";
    QTest::newRow("view switched to edit, cancelled") << int(TfEntityListForm::cmView) << "cancel";
}

void tst_SprKart::lockReleasedAtEveryWayOut()
{
    QFETCH(int, mode);
    QFETCH(QString, way);
    TovSprKartForm *card = openCard(kSuppliers, kRecord, mode);
    QVERIFY(card);
    if (mode == TfEntityListForm::cmView) {
        // Viewing alone takes no lock.
        QVERIFY(!TovRecordLock::Holder(m_hc->MainSettings(), kTable, kRecord).Locked);
        card->Button(QStringLiteral("changing"))->click();
        // Switching to editing can be refused; the messages say why.
        QVERIFY2(card->RecordMode() == ovEditRecordMode, qPrintable(m_messages.join(u'\n')));
    }
    // By now every row is editing and must hold the lock.
    QVERIFY(TovRecordLock::Holder(m_hc->MainSettings(), kTable, kRecord).Locked);
    if (way == QLatin1String("save"))
        QVERIFY(card->Save());
    else if (way == QLatin1String("cancel"))
        card->Button(QStringLiteral("cancel"))->click();
    else
        m_list->close(); // the tab's form closing, as at logout
    // Whatever the way out, the record is free again.
    QVERIFY(!TovRecordLock::Holder(m_hc->MainSettings(), kTable, kRecord).Locked);
}

// A value the server refuses, with the constraint name its error must carry.
void tst_SprKart::refusedSaveKeepsTypedValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("serverSays");
    QTest::newRow("check constraint") << "PRICE"
                                      << "2000000"
                                      << "HOTEL_SUPPLIERS_PRICE";
    QTest::newRow("duplicate code") << "FREECODE"
                                    << "IN-1"
                                    << "HOTEL_SUPPLIERS_FREECODE";
}

// A save the server refuses must keep the card open with everything typed and write nothing. The
// card is then mended and saved again. The value 77 passes both the price check and the free
// code's uniqueness.
void tst_SprKart::refusedSaveKeepsTypedValues()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, serverSays);
    TovSprKartForm *card = openCard(kSuppliers, kRecord, TfEntityListForm::cmEdit);
    QVERIFY(card);
    TypeInto(card->EditorOf(QStringLiteral("NAME")), QStringLiteral("Имя при отказе"));
    TypeInto(card->EditorOf(field), typed);
    QVERIFY(!card->Save());
    QVERIFY(m_card);
    // The server's refusal is reported as one message.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].contains(serverSays), qPrintable(m_messages[0]));
    QCOMPARE(TypedIn(card->EditorOf(QStringLiteral("NAME"))), QStringLiteral("Имя при отказе"));
    QCOMPARE(TypedIn(card->EditorOf(field)), typed);
    // The name typed with the bad value was not written either, so the refused save wrote nothing.
    QCOMPARE(FirstText(*m_session, QStringLiteral("SELECT NAME FROM HOTEL_SUPPLIERS WHERE ID = 8")),
             QStringLiteral("Цветы и декор"));
    // mended, the same card saves
    TypeInto(card->EditorOf(field), QStringLiteral("77"));
    // The same card, not a reopened one, now saves both the name and the mended field.
    QVERIFY2(card->Save(), qPrintable(m_messages.join(u'\n')));
    QCOMPARE(FirstText(*m_session, QStringLiteral("SELECT NAME FROM HOTEL_SUPPLIERS WHERE ID = 8")),
             QStringLiteral("Имя при отказе"));
}

// Input the card rejects itself. The "says" text is a fragment the message must contain.
void tst_SprKart::badInputLosesNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("says");
    QTest::newRow("text into a number") << "PRICE"
                                        << "двести"
                                        << "не число";
    QTest::newRow("text into a date") << "SINCE"
                                      << "32.13.2025"
                                      << "не дата";
    QTest::newRow("text into a date and time") << "LASTVISIT"
                                               << "вчера"
                                               << "не дата";
    QTest::newRow("code of a missing record") << "IDRESOURCE"
                                              << "NOSUCH"
                                              << "не найдена";
    // 25 characters, longer than the RATING column.
    QTest::newRow("longer than the column") << "RATING" << QString(25, u'щ') << "больше допустимой";
    QTest::newRow("negative where the mask forbids it") << "PRICE"
                                                        << "-5"
                                                        << "не может быть отрицательным";
}

// As with a server refusal, bad input keeps the card open and all typed values, and writes
// nothing.
void tst_SprKart::badInputLosesNothing()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, says);
    TovSprKartForm *card = openCard(kSuppliers, kRecord, TfEntityListForm::cmEdit);
    QVERIFY(card);
    TypeInto(card->EditorOf(QStringLiteral("NAME")), QStringLiteral("Набрано"));
    TypeInto(card->EditorOf(field), typed);
    QVERIFY(!card->Save());
    QVERIFY(m_card);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].contains(says), qPrintable(m_messages[0]));
    QCOMPARE(TypedIn(card->EditorOf(field)), typed);
    QCOMPARE(TypedIn(card->EditorOf(QStringLiteral("NAME"))), QStringLiteral("Набрано"));
    QCOMPARE(FirstText(*m_session, QStringLiteral("SELECT NAME FROM HOTEL_SUPPLIERS WHERE ID = 8")),
             QStringLiteral("Цветы и декор"));
}

// An empty box keeps the stored digest of "admin"; a typed password replaces it with its own
// digest.
void tst_SprKart::passwordDigestKept_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("digestOf");
    QTest::newRow("empty box keeps the digest") << ""
                                                << "admin";
    QTest::newRow("typed password stored as digest") << "Пароль1"
                                                     << "Пароль1";
}

// The stored value is the upper-case hex MD5 of the password's CP1251 bytes. The box opens empty,
// so the digest is never shown. The admin digest is written back afterwards, so later tests and
// runs find the seed value.
void tst_SprKart::passwordDigestKept()
{
    QFETCH(QString, typed);
    QFETCH(QString, digestOf);
    TovSprKartForm *card = openCard(kUsers, 1, TfEntityListForm::cmEdit);
    QVERIFY(card);
    QCOMPARE(TypedIn(card->EditorOf(QStringLiteral("USERPASSWORD"))), QString());
    TypeInto(card->EditorOf(QStringLiteral("USERPASSWORD")), typed);
    QVERIFY2(card->Save(), qPrintable(m_messages.join(u'\n')));
    const QString stored =
        FirstText(*m_session, QStringLiteral("SELECT USERPASSWORD FROM HOTEL_USERS WHERE ID = 1"));
    QCOMPARE(
        stored,
        QString::fromLatin1(
            QCryptographicHash::hash(ovutil::ToCp1251(digestOf), QCryptographicHash::Md5).toHex().toUpper()));
    ExecSql(*m_session,
            QStringLiteral("UPDATE HOTEL_USERS SET USERPASSWORD = '%1' WHERE ID = 1")
                .arg(QString::fromLatin1(QCryptographicHash::hash(ovutil::ToCp1251(QStringLiteral("admin")),
                                                                  QCryptographicHash::Md5)
                                             .toHex()
                                             .toUpper())));
}

// The mode the panel's row card is opened in. Cancelling it must remove a new or copied row and
// restore an edited one.
void tst_SprKart::panelCancelLeavesLocalTable_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("new row removed") << int(ovNewRecordMode);
    QTest::newRow("copied row removed") << int(ovCopyRecordMode);
    QTest::newRow("edited row restored") << int(ovEditRecordMode);
}

// The row card's cancel must leave the local table as it was: two rows, the first with its old
// name. Saving the supplier then still leaves two contacts on the server.
void tst_SprKart::panelCancelLeavesLocalTable()
{
    QFETCH(int, mode);
    TovSprKartForm *card = openCard(kSuppliers, 1, TfEntityListForm::cmEdit);
    QVERIFY(card);
    TAnyTableListingPanel *panel = card->ListingPanels().value(0);
    QVERIFY(panel);
    TovMemTable *local = panel->LocalTable();
    local->First();
    const QString name = local->FieldByName(QStringLiteral("SCT_NAME")).AsString();
    panel->OpenCard(mode);
    // A QPointer, so the test does not hold a dangling pointer if cancelling deletes the row card.
    QPointer<TovSprKartForm> row = qobject_cast<TovSprKartForm *>(panel->OpenedCard.data());
    QVERIFY(row);
    TypeInto(row->EditorOf(QStringLiteral("NAME")), QStringLiteral("Не сохранять"));
    row->CancelCard(false);
    QCOMPARE(local->RecordCount(), 2);
    local->First();
    QCOMPARE(local->FieldByName(QStringLiteral("SCT_NAME")).AsString(), name);
    QVERIFY(card->Save());
    QCOMPARE(FirstText(*m_session,
                       QStringLiteral("SELECT COUNT(*) FROM HOTEL_SUPPLIERCONTACTS WHERE IDSUPPLIER = 1")),
             QStringLiteral("2"));
}

// A row added in the panel goes to the server only with the record's save, under the record.
void tst_SprKart::panelRowWrittenWithRecord()
{
    TovSprKartForm *card = openCard(kSuppliers, 1, TfEntityListForm::cmEdit);
    QVERIFY(card);
    TAnyTableListingPanel *panel = card->ListingPanels().value(0);
    QVERIFY(panel);
    panel->OpenCard(ovNewRecordMode);
    QPointer<TovSprKartForm> row = qobject_cast<TovSprKartForm *>(panel->OpenedCard.data());
    QVERIFY(row);
    TypeInto(row->EditorOf(QStringLiteral("NAME")), QStringLiteral("Новый контакт"));
    TypeInto(row->EditorOf(QStringLiteral("AMOUNT")), QStringLiteral("10,5"));
    // Saving the row card writes only to the panel's local table: three rows there, still two on
    // the server.
    QVERIFY2(row->Save(), qPrintable(m_messages.join(u'\n')));
    QCOMPARE(panel->LocalTable()->RecordCount(), 3);
    QCOMPARE(FirstText(*m_session,
                       QStringLiteral("SELECT COUNT(*) FROM HOTEL_SUPPLIERCONTACTS WHERE IDSUPPLIER = 1")),
             QStringLiteral("2"));
    // The supplier's save writes the new contact, and "10,5" is stored as 10.50.
    QVERIFY(card->Save());
    QCOMPARE(FirstText(*m_session,
                       QStringLiteral("SELECT CAST(AMOUNT AS VARCHAR(20)) FROM HOTEL_SUPPLIERCONTACTS WHERE "
                                      "IDSUPPLIER = 1 AND NAME = 'Новый контакт'")),
             QStringLiteral("10.50"));
}

// Viewing leaves only moving and viewing in the panel; editing opens adding, copying and editing.
void tst_SprKart::panelReadOnlyFollowsCard()
{
    TovSprKartForm *card = openCard(kSuppliers, 1, TfEntityListForm::cmView);
    QVERIFY(card);
    TAnyTableListingPanel *panel = card->ListingPanels().value(0);
    QVERIFY(panel);
    // Lists the enabled actions among the five keys, in that fixed order and joined by spaces, so
    // the state compares as one string.
    auto enabled = [panel] {
        QStringList on;
        for (const char *key : {"next", "add", "copy", "view", "edit"})
            if (panel->frame->Action(QLatin1String(key))->isEnabled())
                on << QLatin1String(key);
        return on.join(u' ');
    };
    QVERIFY(panel->GetReadOnly());
    // In view only moving and viewing are on.
    QCOMPARE(enabled(), QStringLiteral("next view"));
    card->Button(QStringLiteral("changing"))->click();
    QVERIFY(!panel->GetReadOnly());
    // In edit adding, copying and editing come on, and viewing goes off.
    QCOMPARE(enabled(), QStringLiteral("next add copy edit"));
    // Cancelling releases the lock taken on switching to edit.
    card->CancelCard(false);
}

void tst_SprKart::panelRowDeletedWithRecord_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("left");
    // With the save the stored row 4 is deleted on the server.
    QTest::newRow("stored row, card saved") << "stored" << true << "1,2";
    // Cancelling the card keeps row 4 on the server.
    QTest::newRow("stored row, card cancelled") << "stored" << false << "1,2,4";
    // A row added and then deleted before any save never reaches the server, so only the seed rows
    // 1, 2 and 4 remain.
    QTest::newRow("row added in the card, saved") << "added" << true << "1,2,4";
}

// A deleted row leaves the server with the record's save, and only then; one never written is dropped.
void tst_SprKart::panelRowDeletedWithRecord()
{
    QFETCH(QString, row);
    QFETCH(bool, save);
    QFETCH(QString, left);
    // Contact 4 is added for each row; cleanup() removes contacts above 3.
    ExecSql(*m_session,
            QStringLiteral("INSERT INTO HOTEL_SUPPLIERCONTACTS (ID, IDSUPPLIER, CODE, NAME, STATUS) "
                           "VALUES (4, 1, 'C4', 'Удаляемый контакт', 0)"));
    TovSprKartForm *card = openCard(kSuppliers, 1, TfEntityListForm::cmEdit);
    QVERIFY(card);
    TAnyTableListingPanel *panel = card->ListingPanels().value(0);
    QVERIFY(panel);
    // The new row's card saves into the local table only; Last() then selects that row for the
    // delete.
    if (row == QLatin1String("added")) {
        panel->OpenCard(ovNewRecordMode);
        QPointer<TovSprKartForm> added = qobject_cast<TovSprKartForm *>(panel->OpenedCard.data());
        QVERIFY(added);
        TypeInto(added->EditorOf(QStringLiteral("NAME")), QStringLiteral("Передумали"));
        QVERIFY2(added->Save(), qPrintable(m_messages.join(u'\n')));
        panel->LocalTable()->Last();
    } else {
        QVERIFY(panel->LocalTable()->Locate(QStringLiteral("ID"), {4}));
    }
    panel->frame->Action(QLatin1String("delete"))->trigger();
    // The added row leaves three rows (1, 2, 4) and a stored row leaves two.
    QCOMPARE(panel->LocalTable()->RecordCount(), row == QLatin1String("added") ? 3 : 2);
    // A deletion alone counts as an edit of the card.
    QVERIFY(card->HasEdits());
    if (save)
        QVERIFY2(card->Save(), qPrintable(m_messages.join(u'\n')));
    else
        card->CancelCard(false);
    // Ordered inside a subquery so LIST gives the ids in a fixed order.
    QCOMPARE(
        FirstText(*m_session, QStringLiteral("SELECT LIST(ID) FROM (SELECT ID FROM HOTEL_SUPPLIERCONTACTS "
                                             "WHERE IDSUPPLIER = 1 ORDER BY ID)")),
        left);
}

// Sets supplier 8's resource to 5 before opening, so each code-editor test starts from a known
// choice shown as W2. Returns null if the card doesn't open or the editor is not a
// TovSprPanelCode.
TovSprPanelCode *tst_SprKart::resourceEditor(int mode)
{
    ExecSql(*m_session, QStringLiteral("UPDATE HOTEL_SUPPLIERS SET IDRESOURCE = 5 WHERE ID = 8"));
    TovSprKartForm *card = openCard(kSuppliers, kRecord, mode);
    return card ? qobject_cast<TovSprPanelCode *>(card->EditorOf(QStringLiteral("IDRESOURCE"))) : nullptr;
}

// COALESCE turns a null reference into 0, matching kChosenId for a cleared editor.
QString tst_SprKart::storedResource()
{
    return FirstText(*m_session,
                     QStringLiteral("SELECT COALESCE(IDRESOURCE, 0) FROM HOTEL_SUPPLIERS WHERE ID = 8"));
}

// All 16 pairs of ways, so every way is checked to override every other.
void tst_SprKart::codeEditorKeepsLastChoice_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("then");
    for (int first = ctTyped; first <= ctCleared; ++first)
        for (int then = ctTyped; then <= ctCleared; ++then)
            QTest::addRow("%s, then %s", kChoiceName[first], kChoiceName[then]) << first << then;
}

// Whatever way came last decides what is shown and what is saved.
void tst_SprKart::codeEditorKeepsLastChoice()
{
    QFETCH(int, first);
    QFETCH(int, then);
    TovSprPanelCode *code = resourceEditor();
    QVERIFY(code);
    Choose(code, first);
    // The first choice must take effect before the second replaces it.
    QCOMPARE(code->GetId(), kChosenId[first]);
    Choose(code, then);
    QCOMPARE(code->GetId(), kChosenId[then]);
    // The code shown must be the chosen resource's own code, or empty after clearing.
    const QString shownCode = then == ctCleared
                                  ? QString()
                                  : FirstText(*m_session, QStringLiteral("SELECT CODE FROM "
                                                                         "HOTEL_RESOURCES WHERE ID = %1")
                                                              .arg(kChosenId[then]));
    QCOMPARE(code->EditCodeText(), shownCode);
    // The card comes from m_card, since resourceEditor returns only the editor.
    QVERIFY2(m_card->Save(), qPrintable(m_messages.join(u'\n')));
    QCOMPARE(storedResource(), QString::number(kChosenId[then]));
}

// Each way except clearing, plus -1 for the value as loaded, which is id 5.
void tst_SprKart::filterDropsExcludedChoice_data()
{
    QTest::addColumn<int>("way");
    for (int way = ctTyped; way < ctCleared; ++way)
        QTest::addRow("%s", kChoiceName[way]) << way;
    QTest::addRow("as loaded") << -1;
}

// A filter that leaves the chosen record out drops it, however it was chosen.
void tst_SprKart::filterDropsExcludedChoice()
{
    QFETCH(int, way);
    TovSprPanelCode *code = resourceEditor();
    QVERIFY(code);
    if (way >= 0)
        Choose(code, way);
    const qint64 chosen = way >= 0 ? kChosenId[way] : 5;
    QCOMPARE(code->GetId(), chosen);
    // A filter that leaves out the current id makes the editor drop it: the id becomes 0, the name
    // shows the undefined text and 0 is saved.
    code->PanelCodeDbProp().SetFilterText(QStringLiteral("ID <> %1").arg(chosen));
    QCOMPARE(code->GetId(), qint64(0));
    QCOMPARE(code->EditNameText(), TovPanelCode::UndefinedText());
    QVERIFY2(m_card->Save(), qPrintable(m_messages.join(u'\n')));
    QCOMPARE(storedResource(), QStringLiteral("0"));
}

// Edit, type another reference, back to view: the typed one is gone like any other edit.
void tst_SprKart::viewModeUndoesTypedReference()
{
    TovSprPanelCode *code = resourceEditor();
    QVERIFY(code);
    Choose(code, ctTyped);
    QCOMPARE(code->GetId(), qint64(2));
    // Going back to view undoes the typed reference, and the loaded id 5 and code W2 come back.
    m_card->Button(QStringLiteral("prosmotr"))->click();
    QCOMPARE(code->GetId(), qint64(5));
    QCOMPARE(code->EditCodeText(), QStringLiteral("W2"));
    // Editing again and saving writes the loaded 5, not the typed 2.
    m_card->Button(QStringLiteral("changing"))->click();
    QVERIFY2(m_card->Save(), qPrintable(m_messages.join(u'\n')));
    QCOMPARE(storedResource(), QStringLiteral("5"));
}

// A new equipment record through every kind of editor of its card, read back by a fresh query.
void tst_SprKart::newRecordWithEveryEditor()
{
    // Add mode with id 0 skips the search and gives the card its new id at once.
    TovSprKartForm *card = openCard(kEquipment, 0, TfEntityListForm::cmAdd);
    QVERIFY(card);
    const qint64 id = card->IdRecord;
    // A small solid PNG on disk, loaded as a user would pick a file. LoadFile returns an empty
    // string on success.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("photo.png"));
    QVERIFY(image.save(png));
    auto *photo = qobject_cast<TovPictureBox *>(card->EditorOf(QStringLiteral("PHOTO")));
    QVERIFY(photo);
    QCOMPARE(photo->LoadFile(png), QString());
    // One value per editor kind of the equipment card. The price uses the grouped and comma form,
    // CONDITIONSTATE is a list index and LABELCOLOR a number.
    const QList<std::pair<QString, QString>> typed{{"CODE", "INV-9001"},
                                                   {"NAME", "Кушетка"},
                                                   {"CATEGORY", "Мебель"},
                                                   {"IDRESOURCE", "SPA1"},
                                                   {"PRICE", "12 345,6"},
                                                   {"PURCHASEDATE", "01.02.2026"},
                                                   {"CONDITIONSTATE", "2"},
                                                   {"ISPORTABLE", "1"},
                                                   {"LABELCOLOR", "255"},
                                                   {"LASTCHECK", "03.04.2026 05:06:07"},
                                                   {"NOTES", "Две строки\nописания"}};
    for (const auto &[field, text] : typed) {
        QVERIFY2(card->EditorOf(field), qPrintable(field));
        TypeInto(card->EditorOf(field), text);
    }
    QVERIFY2(card->Save(), qPrintable(m_messages.join(u'\n')));
    QTRY_VERIFY(m_list->qSpr->Locate(QStringLiteral("ID"), {id})); // listed at once
    QCOMPARE(m_list->CurrentId(), id);
    // All columns in one concatenated string, so one comparison shows every stored form, such as
    // 12345.60 and the four-digit fraction.
    QCOMPARE(
        FirstText(*m_session,
                  QStringLiteral("SELECT CODE || '|' || NAME || '|' || CATEGORY || '|' || IDRESOURCE || "
                                 "'|' || PRICE || '|' || PURCHASEDATE || '|' || CONDITIONSTATE || '|' || "
                                 "ISPORTABLE || '|' || LABELCOLOR || '|' || LASTCHECK || '|' || NOTES "
                                 "FROM HOTEL_EQUIPMENT WHERE ID = %1")
                      .arg(id)),
        QStringLiteral("INV-9001|Кушетка|Мебель|1|12345.60|2026-02-01|2|1|255|2026-04-03 05:06:07.0000|Две "
                       "строки\nописания"));
    // The photo is binary, so it is read through a query and compared byte for byte with the PNG
    // file. The picture is stored exactly as loaded.
    std::unique_ptr<TovQuery> read(CreateQuery(*m_session, nullptr));
    read->SetSQLText(QStringLiteral("SELECT PHOTO FROM HOTEL_EQUIPMENT WHERE ID = %1").arg(id));
    read->Open();
    QFile file(png);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(read->FieldByName(QStringLiteral("PHOTO")).Value().toByteArray(), file.readAll());
    // opened again, the card shows the picture and the date and time
    card = openCard(kEquipment, id, TfEntityListForm::cmView);
    QVERIFY(card);
    photo = qobject_cast<TovPictureBox *>(card->EditorOf(QStringLiteral("PHOTO")));
    QVERIFY(!photo->View()->pixmap().isNull());
    QCOMPARE(TypedIn(card->EditorOf(QStringLiteral("LASTCHECK"))), QStringLiteral("03.04.2026 05:06:07"));
    QCOMPARE(qobject_cast<TovColorBox *>(card->EditorOf(QStringLiteral("LABELCOLOR")))->Value(), 255);
}

void tst_SprKart::pictureRefusedKeepsCard_data()
{
    // The first bytes of the file written for the row.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("size"); // grown to this size when above the bytes
    QTest::addColumn<QString>("says");
    QTest::newRow("a text file") << QByteArray("not a picture") << qint64(0) << "не является изображением";
    // The PNG signature followed by zeros.
    QTest::newRow("a damaged PNG") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0") << qint64(0)
                                   << "не является изображением";
    // Begins like a PNG but is grown one byte past the limit.
    QTest::newRow("too large") << QByteArray("\x89PNG") << TovPictureBox::kMaxBytes + 1 << "слишком велик";
}

// A refused file leaves the picture and everything typed as it was.
void tst_SprKart::pictureRefusedKeepsCard()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, size);
    QFETCH(QString, says);
    // Equipment record 1 must already have a picture, so an unchanged value can be told from an
    // empty one.
    TovSprKartForm *card = openCard(kEquipment, 1, TfEntityListForm::cmEdit);
    QVERIFY(card);
    auto *photo = qobject_cast<TovPictureBox *>(card->EditorOf(QStringLiteral("PHOTO")));
    QVERIFY(photo);
    const QByteArray before = photo->Value();
    QVERIFY(!before.isEmpty());
    TypeInto(card->EditorOf(QStringLiteral("NAME")), QStringLiteral("Набрано"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // QFile::resize pads with zero bytes up to the wanted size.
    if (size > bytes.size())
        QVERIFY(file.resize(size));
    file.close();
    // LoadFile returns the refusal text instead of showing it.
    const QString message = photo->LoadFile(path);
    QVERIFY2(message.contains(says), qPrintable(message));
    // The refused file must not replace the picture or what was typed.
    QCOMPARE(photo->Value(), before);
    QCOMPARE(TypedIn(card->EditorOf(QStringLiteral("NAME"))), QStringLiteral("Набрано"));
}

// The contacts panel shows names for references and look-ups, list texts, the printed mark and
// the added table's e-mail; a nested card's choice and e-mail, packet input and the Delete key are
// written with the supplier's save and read back by fresh queries.
void tst_SprKart::panelShowsLookupsAndWritesAddedTable()
{
    TovSprKartForm *card = openCard(kSuppliers, 1, TfEntityListForm::cmEdit);
    QVERIFY(card);
    TAnyTableListingPanel *panel = card->ListingPanels().value(0);
    QVERIFY(panel);
    TovDBGrid *grid = panel->Grid();
    // The first column is the STATUS image combo, 16 pixels wide; the printed mark is shown as an
    // image combo too.
    QCOMPARE(grid->Columns(0)->FieldName(), QStringLiteral("STATUS"));
    QCOMPARE(grid->Columns(0)->Width(), 16);
    QVERIFY(grid->Columns(0)->isImageComboBox());
    QVERIFY(grid->ColumnByField(QStringLiteral("SCT_WASPRINTED"))->isImageComboBox());
    QVERIFY(panel->LocalTable()->Locate(QStringLiteral("ID"), {1}));
    // RecNo counts from 1 and the model's rows from 0.
    const int row = panel->LocalTable()->RecNo() - 1;
    auto cell = [&](const QString &field) {
        const TovColumn *c = grid->ColumnByField(field);
        return c ? grid->GridModel()->index(row, c->Index()).data().toString() : QStringLiteral("<none>");
    };
    QCOMPARE(cell(QStringLiteral("SCT_IDRESOURCE_N")), QStringLiteral("Иванова Анна (массаж)"));
    QCOMPARE(cell(QStringLiteral("SCT_RESOURCEPHONE_N")), QStringLiteral("201"));
    QCOMPARE(cell(QStringLiteral("SCT_CHANNEL")), QStringLiteral("Телефон"));
    QCOMPARE(cell(QStringLiteral("HOTEL_SUPPLIERCONTACTMAIL_EMAIL")), QStringLiteral("sokolova@example.ru"));
    // The footer totals the amounts with a no-break space as the group separator.
    QVERIFY2(panel->FooterText().contains(QStringLiteral("Сумма: 1") + QChar(0xA0) + QStringLiteral("200,5")),
             qPrintable(panel->FooterText()));

    QVERIFY(panel->LocalTable()->Locate(QStringLiteral("ID"), {2}));
    panel->OpenCard(ovEditRecordMode);
    QPointer<TovSprKartForm> row2 = qobject_cast<TovSprKartForm *>(panel->OpenedCard.data());
    QVERIFY(row2);
    // The nested card edits contact 2's e-mail in the added mail table and its resource by code.
    // Only the local table changes until the supplier is saved.
    TypeInto(row2->EditorOf(QStringLiteral("EMAIL")), QStringLiteral("buh@example.ru"));
    TypeInto(row2->EditorOf(QStringLiteral("IDRESOURCE")), QStringLiteral("W1"));
    QVERIFY2(row2->Save(), qPrintable(m_messages.join(u'\n')));
    QVERIFY(panel->PacketInputAction()->isVisible());
    // The blank entry of the packet is skipped, so two rows are added.
    QCOMPARE(panel->AddPacket({QStringLiteral("Пакет А"), QStringLiteral("  "), QStringLiteral("Пакет Б")}),
             2);
    // One save of the supplier writes the nested edits and the packet rows together.
    QVERIFY2(card->Save(), qPrintable(m_messages.join(u'\n')));
    QCOMPARE(
        FirstText(*m_session, QStringLiteral("SELECT IDRESOURCE FROM HOTEL_SUPPLIERCONTACTS WHERE ID = 2")),
        QStringLiteral("4"));
    QCOMPARE(FirstText(*m_session,
                       QStringLiteral(
                           "SELECT LIST(ID || '=' || EMAIL) FROM (SELECT * FROM HOTEL_SUPPLIERCONTACTMAIL "
                           "ORDER BY ID)")),
             QStringLiteral("1=sokolova@example.ru,2=buh@example.ru"));
    QCOMPARE(FirstText(*m_session,
                       QStringLiteral("SELECT LIST(NAME) FROM (SELECT NAME FROM HOTEL_SUPPLIERCONTACTS "
                                      "WHERE IDSUPPLIER = 1 AND ID > 3 ORDER BY NAME)")),
             QStringLiteral("Пакет А,Пакет Б"));

    // the Delete key on the panel's grid, then the save
    card = openCard(kSuppliers, 1, TfEntityListForm::cmEdit);
    panel = card->ListingPanels().value(0);
    QVERIFY(panel->LocalTable()->Locate(QStringLiteral("SCT_NAME"), {QStringLiteral("Пакет А")}));
    // Delete on the grid's view removes the current local row, and the save then deletes it on the
    // server.
    QTest::keyClick(panel->Grid()->View(), Qt::Key_Delete);
    QVERIFY2(card->Save(), qPrintable(m_messages.join(u'\n')));
    QCOMPARE(FirstText(*m_session,
                       QStringLiteral("SELECT LIST(NAME) FROM HOTEL_SUPPLIERCONTACTS WHERE IDSUPPLIER = 1 "
                                      "AND ID > 3")),
             QStringLiteral("Пакет Б"));
}

QTEST_MAIN(tst_SprKart)
#include "tst_sprkart.moc"
