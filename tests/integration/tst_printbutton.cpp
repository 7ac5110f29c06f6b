// The print button against a real server: its menu by the demo users' rights, a demo report run
// from the button into the preview tab, the design switch, and the grid item's print form.

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/HotelResources.h"
#include "dataaccess/ovQuery.h"
#include "grid/ovDbGrid.h"
#include "reports/core/TfrxOVComponents.h"
#include "reports/core/TFunctions.h"
#include "reports/core/TovReport.h"
#include "reports/engine/ReportDocument.h"
#include "reports/engine/ReportTexts.h"
#include "reports/ReportWindows.h"
#include "reports/TfDxPrintForm.h"
#include "reports/TfReportPreview.h"
#include "reports/TSystemPrintButton.h"
#include "shell/uAdvancedForm.h"
#include "TestServer.h"
#include "TestSession.h"
#include "text/TextLoading.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

namespace
{
// A working form of a given task with the print button and, when asked, a grid to print.
class TPrintTestForm : public TAdvancedForm
{
public:
    // The print button is made here, before Init, and only a form built with a grid gets
    // CurrentGridToPrint; the data rows with grid set to false expect no "Печать таблицы" item.
    TPrintTestForm(TovSession &session, int task, bool withGrid) : TAdvancedForm(session), FTask(task)
    {
        CreatePrintButton(this);
        if (withGrid)
            CurrentGridToPrint = new TovDBGrid(this);
    }
    // IDTask is what the menu's reports depend on: in the data rows the same user gets different
    // items for tasks 23 and 1.
    void InitTask() override { IDTask = FTask; }

private:
    // Held from the constructor until InitTask copies it into IDTask.
    int FTask;
};

// The menu as text: items joined by "|", "-" for separators, shortcuts after a blank, "(off)" for
// disabled items; hidden items and a trailing separator are left out, as the menu shows them.
QString menuText(const QMenu *menu)
{
    QStringList items;
    for (const QAction *a : menu->actions()) {
        // Items hidden by the user's rights are skipped, so the expected strings list only what
        // the user can see.
        if (!a->isVisible())
            continue;
        QString t = a->isSeparator() ? QStringLiteral("-") : a->text();
        // The shortcut is appended after a blank, for example "Брони ресурсов Ctrl+F9".
        if (!a->shortcut().isEmpty())
            t += u' ' + a->shortcut().toString();
        if (!a->isEnabled())
            t += QStringLiteral(" (off)");
        items << t;
    }
    // Separators that stood before hidden items would otherwise leave the string ending in "|-".
    while (!items.isEmpty() && items.last() == QLatin1String("-"))
        items.removeLast();
    return items.join(u'|');
}
} // namespace

// One server serves every case; each login replaces the desk, the report and the installed button
// for that user.
class tst_PrintButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void menuByRights_data();
    void menuByRights();
    void reportIntoPreviewTab();
    void designSwitchAndGridItem();

private:
    // Logs the user in on a fresh desk and builds the report and print button over its session.
    void login(const QString &user);
    TestServer m_server;
    std::unique_ptr<TTestDesk> m_desk;
    std::unique_ptr<TovReport> m_report;
    // Notices the report raised since the last login; a case that expects none checks this list is
    // empty.
    QStringList m_notices;
};

void tst_PrintButton::initTestCase()
{
    // Qt's test mode points the standard paths at test folders, so the run does not touch the
    // user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    // Report functions and components are set up once for the run, before login builds any report.
    TFunctions::Install();
    TfrxOVComponents::RegisterComponents();
    QString error;
    // If the server does not start, the whole case stops with its error text.
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void tst_PrintButton::login(const QString &user)
{
    // The old report is released before the desk it was built from is replaced.
    m_report.reset();
    m_desk = LoggedInDesk(m_server, user);
    m_report = std::make_unique<TovReport>(*m_desk->session);
    // The user's report rights passed here decide which reports the button offers, which is why
    // the menus differ between admin, desk1 and desk2.
    m_report->SetSession(m_desk->hr->UserRightsReports(), &m_desk->hc->Transport(), m_desk->hr->UserID, false,
                         QStringLiteral("demo"));
    InstallReportWindows(*m_report);
    m_notices.clear();
    // Notices are recorded rather than shown, so a case can fail with their text.
    m_report->Notice = [this](const QString &text) { m_notices << text; };
    // Done last, once the report has its session, windows and notice handler.
    TSystemPrintButton::Install(*m_desk->session, m_report.get());
}

void tst_PrintButton::cleanup()
{
    // Same order as in login: the report goes before the desk it was built from.
    m_report.reset();
    m_desk.reset();
}

void tst_PrintButton::menuByRights_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("task");
    QTest::addColumn<bool>("grid");
    QTest::addColumn<QString>("menu");
    // Expected menus are built from these parts; the design part ends only the admin rows, and the
    // grid part appears only where the form has a grid.
    const QString design = QStringLiteral("|-|Режим конструктора отчетов");
    const QString grid = QStringLiteral("|-|Печать таблицы");
    const QString reserves = QStringLiteral("Брони ресурсов Ctrl+F9|Загрузка ресурсов по дням");
    const QString none = QStringLiteral("Нет доступных отчетов (off)");
    QTest::newRow("admin, reservations") << "admin" << 23 << true << reserves + grid + design;
    QTest::newRow("admin, resource books") << "admin" << 30 << false << "Список ресурсов" + design;
    // A task with no reports still gets one entry, shown disabled as "(off)".
    QTest::newRow("admin, no reports") << "admin" << 999 << true << none + grid + design;
    QTest::newRow("desk1, reservations") << "desk1" << 23 << true << reserves + grid;
    QTest::newRow("desk1, appointment book") << "desk1" << 1 << true << "Журнал записи на день" + grid;
    QTest::newRow("desk2, appointment book") << "desk2" << 1 << false << "Журнал записи на день";
    QTest::newRow("desk2, no reports, no target") << "desk2" << 999 << false << none;
}

void tst_PrintButton::menuByRights()
{
    QFETCH(QString, user);
    QFETCH(int, task);
    QFETCH(bool, grid);
    QFETCH(QString, menu);
    login(user);
    auto *form = new TPrintTestForm(*m_desk->session, task, grid);
    form->Init();
    auto *print = form->findChild<TSystemPrintButton *>();
    QVERIFY(print);
    // The whole visible menu is compared at once, order, shortcuts and disabled marks included.
    QCOMPARE(menuText(print->popup), menu);
    QCOMPARE(print->button->text(), QStringLiteral("Печать"));
    // In this mode a click on the main part runs the default action and the arrow opens the menu.
    QCOMPARE(print->button->popupMode(), QToolButton::MenuButtonPopup);
    delete form;
}

void tst_PrintButton::reportIntoPreviewTab()
{
    login(QStringLiteral("desk1"));
    auto *form = new TPrintTestForm(*m_desk->session, 30, false);
    form->Init();
    // The click runs the report at once, so the preview is already among the form's slaves when
    // click returns.
    form->findChild<TSystemPrintButton *>()->button->click(); // the first report: "Список ресурсов"
    // The notices are joined into the failure message, so a failed run shows why.
    QVERIFY2(m_notices.isEmpty(), qPrintable(m_notices.join(u'\n')));
    QCOMPARE(form->Slaves().size(), 1);
    auto *preview = qobject_cast<TfReportPreview *>(form->Slaves().first());
    QVERIFY(preview);
    QVERIFY(preview->isSlave);
    QCOMPARE(preview->windowTitle(), QStringLiteral("Список ресурсов"));
    // The report must already be prepared, so the page count and status text below are final.
    QVERIFY(!preview->Preparing());
    const int pages = preview->PageCount();
    QVERIFY(pages >= 1);
    QCOMPARE(preview->Panels[0]->text(), QStringLiteral("Страница 1 из %1").arg(pages));
    QStringList zoom;
    for (int i = 0; i < preview->ZoomCB->count(); ++i)
        zoom << preview->ZoomCB->itemText(i);
    // Only the first six zoom entries are checked by text; the last two are only counted.
    QCOMPARE(zoom.mid(0, 6), QStringList({"25%", "50%", "75%", "100%", "150%", "200%"}));
    QCOMPARE(zoom.size(), 8);
    QVERIFY(preview->Button(QStringLiteral("MailPDF"))->isEnabled());
    QVERIFY(!preview->Button(QStringLiteral("DesignerB"))->isVisible()); // desk1 has no designer right
    // The QPointer becomes null once the preview is destroyed; QTRY_VERIFY keeps polling because
    // the destruction may be deferred.
    QPointer<TfReportPreview> alive(preview);
    form->close(); // the preview tab closes with its form
    QTRY_VERIFY(!alive);
}

void tst_PrintButton::designSwitchAndGridItem()
{
    login(QStringLiteral("admin"));
    auto *form = new TPrintTestForm(*m_desk->session, 30, true);
    form->Init();
    auto *print = form->findChild<TSystemPrintButton *>();
    QStringList designed;
    // Recording the file name instead of opening a designer lets the case see which report design
    // mode would edit.
    m_report->OpenDesigner = [&](ovrep::ReportDocument &r) { designed << r.FileName; };
    // With design mode checked, a menu item opens its report's design instead of running it, so no
    // preview appears.
    print->itemDesignMode->setChecked(true);
    QVERIFY(!print->popup->actions().first()->icon().isNull());
    print->popup->actions().first()->trigger();
    QCOMPARE(designed, QStringList{QStringLiteral("Resources.fr3")});
    QVERIFY(form->Slaves().isEmpty());
    // Design mode affects only the menu items: DefaultAction still adds a preview and leaves the
    // designer list unchanged.
    print->DefaultAction(); // the main part still runs the report
    QCOMPARE(designed.size(), 1);
    QCOMPARE(form->Slaves().size(), 1);
    // The grid item opens a print form as a second slave, which, unlike the report preview, is not
    // marked isSlave.
    print->itemPrintGrid->trigger();
    QCOMPARE(form->Slaves().size(), 2);
    auto *printForm = qobject_cast<TfDxPrintForm *>(form->Slaves().last());
    QVERIFY(printForm);
    QVERIFY(!printForm->isSlave);
    QCOMPARE(printForm->PreviewCaption(), QStringLiteral(" "));
    QCOMPARE(printForm->windowTitle(), QStringLiteral("Предварительный просмотр"));
    form->close();
}

QTEST_MAIN(tst_PrintButton)
#include "tst_printbutton.moc"
