// Every form the desk can open, logged in as the administrator with English chosen: no word in
// Russian on any caption, button, label, menu item, tool tip or header unless the server's data holds
// it (book and column names, resources, reports). The data's words are read from the demo database's
// own scripts.

#include "admin/AdminUserManage.h"
#include "admin/PasswordChangeForm.h"
#include "app/LoginSession.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/TovSession.h"
#include "grid/TfGridDemo.h"
#include "grid/TovGridSetting.h"
#include "refbooks/RefBooks.h"
#include "reports/engine/ReportDocument.h"
#include "reports/TfReportMail.h"
#include "reports/TfReportVariables.h"
#include "reports/TfrmReportDesigner.h"
#include "reports/TfSelectReport.h"
#include "scheduling/TfAppointment.h"
#include "scheduling/TfAppointmentEventEditor.h"
#include "scheduling/TfCalendarExport.h"
#include "scheduling/TfCalendarFeeds.h"
#include "scheduling/TfReserves.h"
#include "scheduling/TfSeriesCollisions.h"
#include "scheduling/TSeriesRuleEditor.h"
#include "shell/FormRegistry.h"
#include "shell/HotelWelcome.h"
#include "shell/LoginPanel.h"
#include "shell/TabManager.h"
#include "shell/TWidgetDialogs.h"
#include "shell/uAdvancedForm.h"
#include "TestServer.h"
#include "text/TextLoading.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QtTest>

// Tours the desk with English text loaded, logged in as admin through the login panel. It fails if
// any visible text holds a Russian word that the server's own SQL scripts do not contain.
// initTestCase gathers those allowed words once, lowercased, into m_dataWords, then starts the
// server, registers the forms and logs in. texts collects captions, tool tips, labels, menu
// actions and header titles from every widget in the application, and foreign keeps the texts with
// an unknown Cyrillic word. Each test collects its findings, prefixes them with the form or dialog
// class, prints them all and then fails once.
class tst_LanguageTour : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyFormSpeaksEnglish();
    void dialogsSpeakEnglish();

private:
    QStringList texts() const; // of every widget and action there is now
    QStringList foreign(const QStringList &texts) const;

    TestServer m_server;
    TovLogDialogs m_dialogs;
    std::unique_ptr<TmHC> m_hc;
    std::unique_ptr<TfTabManager> m_window;
    std::unique_ptr<TLoginSession> m_session;
    QSet<QString> m_dataWords;
};

namespace
{
// Each match is one unbroken run of characters from the Unicode Cyrillic block, so a phrase of two
// Russian words gives two matches and each word is checked alone.
const QRegularExpression kCyrillicWord(QStringLiteral("[\\x{0400}-\\x{04FF}]+"));
}

void tst_LanguageTour::initTestCase()
{
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    // The language and text table are set before any widget is created, so every caption built
    // later is taken in English.
    SetTextLanguage(QStringLiteral("en"));
    LoadTextTable();
    InstallToolkitTranslation();
    for (const QString &dir : {QStringLiteral("schema"), QStringLiteral("migrations")}) {
        const QDir scripts(QStringLiteral(ORVANTA_DATA_DIR "/../server/") + dir);
        for (const QString &name : scripts.entryList({QStringLiteral("*.sql")})) {
            QFile f(scripts.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            for (auto it = kCyrillicWord.globalMatch(text); it.hasNext();)
                m_dataWords.insert(it.next().captured().toLower());
        }
    }
    // A wrong path gives an empty listing and no error. An empty word set would then report data
    // words as well, so this count guards against the scripts not being found.
    QVERIFY(m_dataWords.size() > 50);

    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_hc = std::make_unique<TmHC>(m_dialogs);
    m_hc->SetHost(QStringLiteral("127.0.0.1"), m_server.port());
    RegisterHotelWelcome();
    RegisterGridDemo();
    RegisterAppointmentBook();
    RegisterReserves();
    RegisterAdminUserManage();
    m_window = std::make_unique<TfTabManager>(m_dialogs);
    RegisterRefBookForms(*m_window);
    AddRefBooksMenu(*m_window);
    m_session = std::make_unique<TLoginSession>(*m_hc, *m_window);
    m_window->resize(1280, 800);
    m_window->show();
    m_window->LoginPanel()->edLogin->setText(QStringLiteral("admin"));
    m_window->LoginPanel()->edPassword->setText(QStringLiteral("admin"));
    // The login goes through the panel's button, the path a user takes, and the session must
    // report success before any form is toured.
    QTest::mouseClick(m_window->LoginPanel()->bLogin, Qt::LeftButton);
    QVERIFY(m_session->IsLoggedIn());
}

void tst_LanguageTour::cleanupTestCase()
{
    // Each open tab's CanModalBack and DoNotClose flags are cleared first, and only when logged
    // in. Teardown then runs in the reverse order of creation: session, window, connection.
    if (m_session && m_session->IsLoggedIn()) {
        for (int i = 0; i < m_window->TabCount(); ++i) {
            m_window->TabForm(i)->CanModalBack = false;
            m_window->TabForm(i)->DoNotClose = false;
        }
    }
    m_session.reset();
    m_window.reset();
    m_hc.reset();
}

QStringList tst_LanguageTour::texts() const
{
    QStringList out;
    QSet<const QAction *> seen;
    // std::function lets the lambda call itself for submenus. The seen set keeps an action shared
    // by several widgets or menus from being listed twice, and it ends the recursion if menus
    // reach each other in a loop.
    std::function<void(const QAction *)> action = [&](const QAction *a) {
        if (seen.contains(a))
            return;
        seen.insert(a);
        out << a->text() << a->toolTip();
        if (a->menu())
            for (const QAction *sub : a->menu()->actions())
                action(sub);
    };
    for (const QWidget *w : QApplication::allWidgets()) {
        // Actions are read before the visibility check because menus stay hidden until opened, yet
        // their items are text a user will see.
        for (const QAction *a : w->actions())
            action(a);
        if (!w->isVisible())
            continue;
        out << w->toolTip();
        if (w->isWindow())
            out << w->windowTitle();
        if (const auto *b = qobject_cast<const QAbstractButton *>(w))
            out << b->text();
        if (const auto *l = qobject_cast<const QLabel *>(w))
            out << l->text();
        if (const auto *g = qobject_cast<const QGroupBox *>(w))
            out << g->title();
        if (const auto *e = qobject_cast<const QLineEdit *>(w))
            out << e->placeholderText();
        if (const auto *t = qobject_cast<const QTabBar *>(w))
            for (int i = 0; i < t->count(); ++i)
                out << t->tabText(i) << t->tabToolTip(i);
        // Header titles come from the model's headerData, which is the text the header shows, and
        // are read only when a model is attached.
        if (const auto *h = qobject_cast<const QHeaderView *>(w); h && h->model())
            for (int i = 0; i < h->count(); ++i)
                out << h->model()->headerData(i, h->orientation()).toString();
    }
    out.removeAll(QString());
    return out;
}

// Texts with a Russian word the data does not hold.
QStringList tst_LanguageTour::foreign(const QStringList &texts) const
{
    QStringList out;
    // Words are lowercased as the script words were, so a capitalised word still matches. At the
    // first unknown word the text is added and the inner loop stops, so the text is listed once.
    for (const QString &t : texts)
        for (auto it = kCyrillicWord.globalMatch(t); it.hasNext();)
            if (!m_dataWords.contains(it.next().captured().toLower())) {
                out << t;
                break;
            }
    out.removeDuplicates();
    return out;
}

void tst_LanguageTour::everyFormSpeaksEnglish()
{
    QStringList found = foreign(texts());
    for (QString &t : found)
        t.prepend(QStringLiteral("main window: "));
    QStringList classes = RegisteredFormClasses();
    classes.sort();
    // Nothing closes a form after its scan, so each later scan also covers the forms opened before
    // it; duplicates are removed before reporting.
    for (const QString &name : std::as_const(classes)) {
        if (name.compare(QLatin1String("TfAnyTableFiltered"), Qt::CaseInsensitive) == 0)
            continue; // needs a book id; the books below are its instances
        TAdvancedForm *form = nullptr;
        try {
            // A form that throws while opening is recorded as a finding, and the tour goes on with
            // the next class.
            form = m_window->RunFormByClassName(name, false);
        } catch (const std::exception &e) {
            found << name + QStringLiteral(": did not open: ") + QString::fromUtf8(e.what());
            continue;
        }
        QTest::qWait(50);
        for (const QString &t : foreign(texts()))
            found << name + QStringLiteral(": ") + t;
        Q_UNUSED(form);
    }
    found.removeDuplicates();
    for (const QString &t : std::as_const(found))
        qWarning("%s", qPrintable(t));
    QVERIFY2(found.isEmpty(), "Russian outside the data, listed above");
}

void tst_LanguageTour::dialogsSpeakEnglish()
{
    // The report is declared before the dialog list, so it is destroyed after the designer and
    // variables dialogs that are given it.
    ovrep::ReportDocument report;
    std::vector<std::unique_ptr<QWidget>> dialogs;
    // The repeat box is checked and repeating is allowed so that the repeat controls are shown and
    // scanned too. From the emplace_back onward the list owns the editor.
    auto *editor = new TfAppointmentEventEditor(m_dialogs);
    editor->SetTimes({}, QDateTime(QDate(2031, 1, 6), QTime(10, 0)), 20, false);
    editor->SetRepeatAllowed(true);
    editor->gbRepeat->setChecked(true);
    dialogs.emplace_back(editor);
    const QDateTime at(QDate(2031, 1, 13), QTime(10, 0));
    dialogs.emplace_back(
        new TfSeriesCollisions({{at, at.addSecs(1200), QStringLiteral("Guest"), at, at}}, 10));
    dialogs.emplace_back(new TfCalendarExport(m_session->Session()->Client(), m_dialogs, 1,
                                              QStringLiteral("All"), {{1, QStringLiteral("Room")}}, 0,
                                              QDate(2031, 1, 1)));
    dialogs.emplace_back(new TfCalendarFeeds(m_session->Session()->Client(), m_dialogs, 1,
                                             QStringLiteral("All"), {{1, QStringLiteral("Room")}}, 0));
    dialogs.emplace_back(new TfPasswordChange(*m_session->Session()));
    dialogs.emplace_back(new TovGridSetting);
    dialogs.emplace_back(new TfSelectReport({}));
    dialogs.emplace_back(new TfrmReportDesigner(report));
    dialogs.emplace_back(new TfReportMail);
    dialogs.emplace_back(new TfReportVariables(report));
    QStringList found;
    for (const auto &d : dialogs) {
        d->show();
        QTest::qWait(20);
        for (const QString &t : foreign(texts()))
            found << QString::fromLatin1(d->metaObject()->className()) + QStringLiteral(": ") + t;
        // Hiding each dialog keeps its widgets out of the next dialog's findings. Its actions are
        // still read, since texts takes actions regardless of visibility.
        d->hide();
    }
    found.removeDuplicates();
    for (const QString &t : std::as_const(found))
        qWarning("%s", qPrintable(t));
    QVERIFY2(found.isEmpty(), "Russian outside the data, listed above");
}

QTEST_MAIN(tst_LanguageTour)
#include "tst_languagetour.moc"
