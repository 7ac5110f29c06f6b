// The record card on the demo database: every editor kind saved and read back, copying a record
// with its listing panel's rows in one transaction, the record lock at every way out, a save the
// server refuses, bad input, the password digest, and cancelling in a listing panel.

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/HotelResources.h"
#include "dataaccess/ovMemTable.h"
#include "dataaccess/ovQuery.h"
#include "net/ovCodePages.h"
#include "refbooks/RefBooks.h"
#include "refbooks/TAnyTableListingPanel.h"
#include "refbooks/TfAnyTableFiltered.h"
#include "refbooks/TfrSprKart.h"
#include "refbooks/TovRecordLock.h"
#include "refbooks/TovSprKartForm.h"
#include "refbooks/TovSprPanelCode.h"
#include "TestServer.h"
#include "TestSession.h"
#include "TestSql.h"
#include "text/TextLoading.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

namespace
{
constexpr int kSuppliers = 9, kUsers = 5;
constexpr qint64 kRecord = 8; // a supplier the book's filter lists, with no contacts
const QString kTable = QStringLiteral("HOTEL_SUPPLIERS");

class THostForm : public TAdvancedForm
{
public:
    THostForm() { resize(900, 700); }
};

// Types into an editor as a user would.
void TypeInto(QWidget *editor, const QString &text)
{
    if (auto *code = qobject_cast<TovPanelCode *>(editor))
        code->CodeEdit()->setText(text);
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

QString TypedIn(QWidget *editor)
{
    if (auto *code = qobject_cast<TovPanelCode *>(editor))
        return code->CodeEdit()->text();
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

private:
    TovSprKartForm *openCard(int book, qint64 id, int mode);

    TestServer m_server;
    TRecordingDialogs m_dialogs; // questions answered yes
    std::unique_ptr<TmHC> m_hc;
    std::unique_ptr<TdHR> m_hr; // the admin's rights: the book may be edited
    std::unique_ptr<TovSession> m_session;
    std::unique_ptr<THostForm> m_host;
    TfAnyTableFiltered *m_list = nullptr;
    QPointer<TovSprKartForm> m_card;
    QStringList &m_messages = m_dialogs.messages, &m_notices = m_dialogs.notices;
};

void tst_SprKart::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    m_hc = LoggedInConnection(m_server, QStringLiteral("admin"), {}, &m_dialogs);
    m_hc->MainSettings().UserID = 1;
    m_hc->MainSettings().ComputerName = QStringLiteral("WS-ADMIN");
    RegisterRefBookForms();
    m_hr = std::make_unique<TdHR>(m_hc->MainSettings());
    m_hr->UserID = 1;
    m_hr->LoadUserRights();
    m_session = std::make_unique<TovSession>(m_hc->MainSettings(), m_dialogs, m_hr.get());
}

void tst_SprKart::cleanupTestCase()
{
    m_session.reset();
    m_hr.reset();
    m_hc.reset();
}

void tst_SprKart::init()
{
    m_messages.clear();
    m_notices.clear();
}

void tst_SprKart::cleanup()
{
    m_host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ExecSql(*m_session, QStringLiteral("DELETE FROM EditedRecord"));
    ExecSql(*m_session, QStringLiteral("DELETE FROM HOTEL_SUPPLIERCONTACTS WHERE ID > 3"));
    ExecSql(*m_session, QStringLiteral("DELETE FROM HOTEL_SUPPLIERS WHERE ID > 10"));
    ExecSql(*m_session, QStringLiteral("DELETE FROM HOTEL_SUPPLIERDETAILS WHERE ID = 8 OR ID > 10"));
    ExecSql(*m_session,
            QStringLiteral(
                "UPDATE HOTEL_SUPPLIERS SET CODE = '50X', NAME = 'Цветы и декор', KIND = 1, IDRESOURCE = "
                "NULL, FREECODE = NULL, PRICE = NULL, SINCE = NULL, RATING = NULL, NOTE = NULL, ISACTIVE = "
                "NULL, LASTVISIT = NULL, RECORDCOLOR = NULL WHERE ID = 8"));
}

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
    auto *code = qobject_cast<TovPanelCode *>(editor);
    QVERIFY((code ? code->CodeEdit() : editor)->property("edited").toBool()); // marked as edited
    QVERIFY2(card->Save(), qPrintable(m_messages.join(u'\n')));
    QCOMPARE(m_notices.value(0), TextByKey(QStringLiteral("datasaved")));
    QCOMPARE(
        FirstText(*m_session, QStringLiteral("SELECT CAST(%1 AS VARCHAR(200)) FROM HOTEL_SUPPLIERS LEFT JOIN "
                                             "HOTEL_SUPPLIERDETAILS D ON D.ID = HOTEL_SUPPLIERS.ID "
                                             "WHERE HOTEL_SUPPLIERS.ID = 8")
                                  .arg(field)),
        stored);
    // and the card shows it again as typed
    card = openCard(kSuppliers, kRecord, TfEntityListForm::cmView);
    QVERIFY(card);
    if (qobject_cast<QLineEdit *>(card->EditorOf(field)) ||
        qobject_cast<TovPanelCode *>(card->EditorOf(field)))
        QCOMPARE(TypedIn(card->EditorOf(field)), typed);
}

// The copy and its contacts get new identifiers in one request; the original keeps its rows,
// with their time of day, exact amounts and nulls.
void tst_SprKart::copyWritesSubordinateRowsUnderNewParent()
{
    TovSprKartForm *card = openCard(kSuppliers, 1, TfEntityListForm::cmCopy);
    QVERIFY(card);
    const qint64 copy = card->IdRecord;
    QVERIFY(copy > 10);
    QCOMPARE(card->ListingPanels().size(), 1);
    QCOMPARE(card->ListingPanels()[0]->LocalTable()->RecordCount(), 2);
    TypeInto(card->EditorOf(QStringLiteral("FREECODE")), QStringLiteral("IN-COPY"));
    QVERIFY2(card->Save(), qPrintable(m_messages.join(u'\n')));
    // the list shows the copy as soon as the card closes, without a refresh
    QTRY_VERIFY(m_list->qSpr->Locate(QStringLiteral("ID"), {copy}));
    QCOMPARE(
        FirstText(*m_session, QStringLiteral("SELECT NAME FROM HOTEL_SUPPLIERS WHERE ID = %1").arg(copy)),
        QStringLiteral("ООО «Чистый дом»"));
    QCOMPARE(FirstText(*m_session,
                       QStringLiteral(
                           "SELECT COUNT(*) FROM HOTEL_SUPPLIERCONTACTS WHERE IDSUPPLIER = %1 AND ID > 3")
                           .arg(copy)),
             QStringLiteral("2"));
    QCOMPARE(FirstText(*m_session,
                       QStringLiteral("SELECT LIST(ID) FROM HOTEL_SUPPLIERCONTACTS WHERE IDSUPPLIER = 1")),
             QStringLiteral("1,2"));
    const QString copied = QStringLiteral("SELECT CAST(%1 AS VARCHAR(40)) FROM HOTEL_SUPPLIERCONTACTS WHERE "
                                          "IDSUPPLIER = %2 AND CODE = '%3'");
    QCOMPARE(
        FirstText(*m_session, copied.arg(QStringLiteral("LASTCALL")).arg(copy).arg(QStringLiteral("C1"))),
        QStringLiteral("2026-10-01 09:15:30.0000"));
    QCOMPARE(FirstText(*m_session, copied.arg(QStringLiteral("AMOUNT")).arg(copy).arg(QStringLiteral("C1"))),
             QStringLiteral("1200.50"));
    QCOMPARE(FirstText(*m_session, copied.arg(QStringLiteral("AMOUNT")).arg(copy).arg(QStringLiteral("C2"))),
             QStringLiteral("<null>"));
    // the contact of the other supplier (the filter's OR) was not pulled in
    QCOMPARE(FirstText(*m_session,
                       QStringLiteral("SELECT COUNT(*) FROM HOTEL_SUPPLIERCONTACTS WHERE IDSUPPLIER = 2")),
             QStringLiteral("1"));
}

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
        QVERIFY(!TovRecordLock::Holder(m_hc->MainSettings(), kTable, kRecord).Locked);
        card->Button(QStringLiteral("changing"))->click();
        QVERIFY2(card->RecordMode() == ovEditRecordMode, qPrintable(m_messages.join(u'\n')));
    }
    QVERIFY(TovRecordLock::Holder(m_hc->MainSettings(), kTable, kRecord).Locked);
    if (way == QLatin1String("save"))
        QVERIFY(card->Save());
    else if (way == QLatin1String("cancel"))
        card->Button(QStringLiteral("cancel"))->click();
    else
        m_list->close(); // the tab's form closing, as at logout
    QVERIFY(!TovRecordLock::Holder(m_hc->MainSettings(), kTable, kRecord).Locked);
}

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
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].contains(serverSays), qPrintable(m_messages[0]));
    QCOMPARE(TypedIn(card->EditorOf(QStringLiteral("NAME"))), QStringLiteral("Имя при отказе"));
    QCOMPARE(TypedIn(card->EditorOf(field)), typed);
    QCOMPARE(FirstText(*m_session, QStringLiteral("SELECT NAME FROM HOTEL_SUPPLIERS WHERE ID = 8")),
             QStringLiteral("Цветы и декор"));
    // mended, the same card saves
    TypeInto(card->EditorOf(field), QStringLiteral("77"));
    QVERIFY2(card->Save(), qPrintable(m_messages.join(u'\n')));
    QCOMPARE(FirstText(*m_session, QStringLiteral("SELECT NAME FROM HOTEL_SUPPLIERS WHERE ID = 8")),
             QStringLiteral("Имя при отказе"));
}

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
    QTest::newRow("longer than the column") << "RATING" << QString(25, u'щ') << "больше допустимой";
}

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

void tst_SprKart::passwordDigestKept_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("digestOf");
    QTest::newRow("empty box keeps the digest") << ""
                                                << "admin";
    QTest::newRow("typed password stored as digest") << "Пароль1"
                                                     << "Пароль1";
}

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

void tst_SprKart::panelCancelLeavesLocalTable_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("new row removed") << int(ovNewRecordMode);
    QTest::newRow("copied row removed") << int(ovCopyRecordMode);
    QTest::newRow("edited row restored") << int(ovEditRecordMode);
}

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
    QVERIFY2(row->Save(), qPrintable(m_messages.join(u'\n')));
    QCOMPARE(panel->LocalTable()->RecordCount(), 3);
    QCOMPARE(FirstText(*m_session,
                       QStringLiteral("SELECT COUNT(*) FROM HOTEL_SUPPLIERCONTACTS WHERE IDSUPPLIER = 1")),
             QStringLiteral("2"));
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
    auto enabled = [panel] {
        QStringList on;
        for (const char *key : {"next", "add", "copy", "view", "edit"})
            if (panel->frame->Action(QLatin1String(key))->isEnabled())
                on << QLatin1String(key);
        return on.join(u' ');
    };
    QVERIFY(panel->GetReadOnly());
    QCOMPARE(enabled(), QStringLiteral("next view"));
    card->Button(QStringLiteral("changing"))->click();
    QVERIFY(!panel->GetReadOnly());
    QCOMPARE(enabled(), QStringLiteral("next add copy edit"));
    card->CancelCard(false);
}

void tst_SprKart::panelRowDeletedWithRecord_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("left");
    QTest::newRow("stored row, card saved") << "stored" << true << "1,2";
    QTest::newRow("stored row, card cancelled") << "stored" << false << "1,2,4";
    QTest::newRow("row added in the card, saved") << "added" << true << "1,2,4";
}

// A deleted row leaves the server with the record's save, and only then; one never written is dropped.
void tst_SprKart::panelRowDeletedWithRecord()
{
    QFETCH(QString, row);
    QFETCH(bool, save);
    QFETCH(QString, left);
    ExecSql(*m_session,
            QStringLiteral("INSERT INTO HOTEL_SUPPLIERCONTACTS (ID, IDSUPPLIER, CODE, NAME, STATUS) "
                           "VALUES (4, 1, 'C4', 'Удаляемый контакт', 0)"));
    TovSprKartForm *card = openCard(kSuppliers, 1, TfEntityListForm::cmEdit);
    QVERIFY(card);
    TAnyTableListingPanel *panel = card->ListingPanels().value(0);
    QVERIFY(panel);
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
    QCOMPARE(panel->LocalTable()->RecordCount(), row == QLatin1String("added") ? 3 : 2);
    QVERIFY(card->HasEdits());
    if (save)
        QVERIFY2(card->Save(), qPrintable(m_messages.join(u'\n')));
    else
        card->CancelCard(false);
    QCOMPARE(
        FirstText(*m_session, QStringLiteral("SELECT LIST(ID) FROM (SELECT ID FROM HOTEL_SUPPLIERCONTACTS "
                                             "WHERE IDSUPPLIER = 1 ORDER BY ID)")),
        left);
}

QTEST_MAIN(tst_SprKart)
#include "tst_sprkart.moc"
