/*
 * Checks three things: caption translation over a widget tree, glyph loading, and form and menu
 * icon loading. initTestCase writes a small strings table into a temporary folder, points the data
 * folder there and runs TranslateCaptions once over a TfCaptionForm. captions_data then only
 * samples the already translated widgets, so the captions rows depend on initTestCase having run
 * first. The glyph and icon tests point the data folder at the repository's data directory and set
 * it back to the temporary folder at their end. cleanupTestCase deletes the form and clears the
 * data folder and text table.
 */
#include "shell/advTextLoading.h"
#include "shell/GlyphLoading.h"
#include "text/TextLoading.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace
{

// Resolves two levels above the directory of this source file as recorded by __FILE__ at build
// time. For example, /src/tests/unit/tst_advtextloading.cpp gives /src/tests/unit/../.., which the
// file system resolves to /src. The path is only right while the tests are built from the
// tests/unit layout.
QString RepoRoot()
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../.."));
}

} // namespace

// A form as the designer would leave it: captions written as keys.
class TfCaptionForm : public QWidget
{
    Q_OBJECT

public:
    // Every caption starting with "::" is a key. The case is varied on purpose: "::CANCEL" and
    // "::фио" must match the table's "::cancel" and "::ФИО". The title and tooltip also hold keys
    // but are expected to stay as written. "Сервер ::host" has its key after other text, and
    // "::nosuchkey" is absent from the table.
    TfCaptionForm()
    {
        setWindowTitle(QStringLiteral("::login"));
        label = new QLabel(QStringLiteral("::login"), this);
        label->setToolTip(QStringLiteral("::login"));
        button = new QPushButton(QStringLiteral("::save"), this);
        check = new QCheckBox(QStringLiteral("::donotrestoresession"), this);
        radio = new QRadioButton(QStringLiteral("::CANCEL"), this);
        group = new QGroupBox(QStringLiteral("::appearance"), this);
        inGroup = new QLabel(QStringLiteral("::фио"), group);
        notAKey = new QLabel(QStringLiteral("Сервер ::host"), this);
        missing = new QLabel(QStringLiteral("::nosuchkey"), this);
        tabs = new QTabWidget(this);
        tabs->addTab(new QWidget, QStringLiteral("::users"));
        tabs->addTab(new QWidget, QStringLiteral("plain"));
        auto *bar = new QMenuBar(this);
        menu = bar->addMenu(QStringLiteral("::skin"));
        menuAction = menu->addAction(QStringLiteral("::refresh"));
        auto *tools = new QToolBar(this);
        toolAction = tools->addAction(QStringLiteral("::add"));
        model = new QStandardItemModel(0, 2, this);
        model->setHorizontalHeaderLabels({QStringLiteral("::Фио"), QStringLiteral("ID")});
        table = new QTableView(this);
        table->setModel(model);
        tree = new QTreeWidget(this);
        tree->setHeaderLabels({QStringLiteral("::date")});
        frame = new QWidget(this);
        // A frame carrying this property is expected to keep its children's keys: inFrame still
        // reads "::login" after translation.
        frame->setProperty("translatesOwnCaptions", true);
        inFrame = new QLabel(QStringLiteral("::login"), frame);
        // A plain QObject, not a widget, with a dynamic "caption" property; the test expects that
        // property itself to be rewritten to "Порт".
        column = new QObject(this);
        column->setProperty("caption", QStringLiteral("::port"));
    }

    // Public so that captions_data can read each translated caption directly.
    QLabel *label, *inGroup, *notAKey, *missing, *inFrame;
    QPushButton *button;
    QCheckBox *check;
    QRadioButton *radio;
    QGroupBox *group;
    QTabWidget *tabs;
    QMenu *menu;
    QAction *menuAction, *toolAction;
    QStandardItemModel *model;
    QTableView *table;
    QTreeWidget *tree;
    QWidget *frame;
    QObject *column;
};

class TestAdvTextLoading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void captions_data();
    void captions();
    void glyphs_data();
    void glyphs();
    void missingGlyphLeavesBitmap();
    void formIcon();
    void mainMenuIcons();

private:
    // Holds Text/strings.txt for the whole run; QTemporaryDir removes the folder when the test
    // object is destroyed.
    QTemporaryDir FDir;
    TfCaptionForm *FForm = nullptr;
};

void TestAdvTextLoading::initTestCase()
{
    QDir(FDir.path()).mkpath(QStringLiteral("Text"));
    QFile file(FDir.filePath(QStringLiteral("Text/strings.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A UTF-8 byte order mark precedes the first entry, so "::login" only resolves to "Войти" if
    // the loader copes with it.
    file.write("\xEF\xBB\xBF");
    file.write(
        QStringLiteral("::login=Войти\n::save=Сохранить\n::donotrestoresession=Не восстанавливать\n"
                       "::cancel=Отмена\n::appearance=Вид\n::ФИО=Ф. И. О.\n::host=Сервер\n::users=Люди\n"
                       "::skin=Оформление\n::refresh=Обновить\n::add=Добавить\n::date=Дата\n::port=Порт\n")
            .toUtf8());
    file.close();
    // The table is unloaded after the folder changes so the next lookup reads the temporary file
    // rather than a table kept from before.
    SetDataFolder(FDir.path());
    UnloadTextTable();
    FForm = new TfCaptionForm;
    // Translation runs once here; every captions row reads its result later.
    TranslateCaptions(FForm);
}

void TestAdvTextLoading::cleanupTestCase()
{
    delete FForm;
    SetDataFolder(QString());
    UnloadTextTable();
}

// clang-format off
void TestAdvTextLoading::captions_data()
{
    // Values are captured when the rows are built. captions itself only compares the pairs.
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    TfCaptionForm *f = FForm;
    QTest::newRow("label") << f->label->text() << "Войти";
    QTest::newRow("hint untouched") << f->label->toolTip() << "::login";
    QTest::newRow("form title left to the form") << f->windowTitle() << "::login";
    QTest::newRow("push button") << f->button->text() << "Сохранить";
    QTest::newRow("check box") << f->check->text() << "Не восстанавливать";
    QTest::newRow("radio, key case ignored") << f->radio->text() << "Отмена";
    QTest::newRow("group box") << f->group->title() << "Вид";
    QTest::newRow("inside group, cyrillic case") << f->inGroup->text() << "Ф. И. О.";
    // Only a caption that is a key from its first character is looked up; a key later in the text
    // is left alone.
    QTest::newRow("key not at start") << f->notAKey->text() << "Сервер ::host";
    // An unknown key is not blanked; the caption keeps showing the key.
    QTest::newRow("missing key shows key") << f->missing->text() << "::nosuchkey";
    QTest::newRow("tab") << f->tabs->tabText(0) << "Люди";
    QTest::newRow("plain tab") << f->tabs->tabText(1) << "plain";
    QTest::newRow("menu title") << f->menu->title() << "Оформление";
    QTest::newRow("menu item") << f->menuAction->text() << "Обновить";
    QTest::newRow("tool bar item") << f->toolAction->text() << "Добавить";
    // The header key "::Фио" differs in case from both the table's "::ФИО" and the label's
    // "::фио", yet gets the same text.
    QTest::newRow("table header") << f->model->headerData(0, Qt::Horizontal).toString() << "Ф. И. О.";
    QTest::newRow("plain header") << f->model->headerData(1, Qt::Horizontal).toString() << "ID";
    QTest::newRow("tree header") << f->tree->headerItem()->text(0) << "Дата";
    QTest::newRow("frame keeps its own") << f->inFrame->text() << "::login";
    QTest::newRow("caption property") << f->column->property("caption").toString() << "Порт";
}
// clang-format on

void TestAdvTextLoading::captions()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// clang-format off
void TestAdvTextLoading::glyphs_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("Buttons") << "Buttons" << QStringList{
        "GoToWelcome", "ExitApplication", "CopyPageFast", "CopyPage", "ModalBack", "ChangePassword", "Logout",
        "NewUser", "AdminUserManage", "Login", "New", "Copy", "Edit", "View", "Delete", "Printer", "Preview",
        "ExportToXLS", "ReloadDB", "Filter", "FilterOff", "RecordFirst", "RecordPrev", "RecordNext", "RecordLast",
        "GreenUp", "GreenDown", "RedDown", "Done", "CheckAll", "UnCheckAll", "Save", "FavoriteAdd", "FavoriteDel",
        "AddRent", "DelRent", "DesignMode"};
    QTest::newRow("DialogButtons") << "DialogButtons"
                                   << QStringList{"Save", "Cancel", "Back", "Exit", "Ok", "Info", "Save2"};
    QTest::newRow("Glyphs") << "Glyphs" << QStringList{"ExpandGroupButton", "Blank", "Checked", "RoomStateBusy",
        "RoomStatusDirty", "CleanKind0", "CleanKind1", "CleanKind2", "CleanKind3", "DesignMode"};
    QTest::newRow("WelcomeButtons") << "WelcomeButtons" << QStringList{"TfAppointment", "TfSprResources",
        "TfSprResourceGroups", "TfSprResourceHolidays"};
}
// clang-format on

// Every glyph the program asks for is shipped and reads as a picture with transparency.
void TestAdvTextLoading::glyphs()
{
    // Each row is one glyph group, and every name in it must load from the repository's data
    // folder.
    QFETCH(QString, group);
    QFETCH(QStringList, names);
    SetDataFolder(RepoRoot() + QStringLiteral("/data"));
    for (const QString &name : names) {
        QPixmap pixmap;
        // The failure message names the group and glyph, so a missing file is identified among the
        // dozens checked.
        QVERIFY2(LoadGlyph(group, name, pixmap), qPrintable(group + u'/' + name));
        QVERIFY(pixmap.hasAlphaChannel());
    }
    // Restores the temporary folder so later tests again see the test table and no shipped images.
    SetDataFolder(FDir.path());
}

void TestAdvTextLoading::missingGlyphLeavesBitmap()
{
    // The pixmap is pre-filled with a known size and colour. After a failed load, both its size
    // and its centre pixel must be unchanged, showing that LoadGlyph leaves the caller's pixmap as
    // it was.
    QPixmap pixmap(5, 5);
    pixmap.fill(Qt::red);
    QVERIFY(!LoadGlyph(QStringLiteral("Buttons"), QStringLiteral("NoSuchGlyph"), pixmap));
    QCOMPARE(pixmap.size(), QSize(5, 5));
    QCOMPARE(pixmap.toImage().pixelColor(2, 2), QColor(Qt::red));
}

// An empty subclass whose only purpose is its meta-object class name. The test expects
// FormClassName to return "TfHotelWelcome" and a shipped icon to exist under that name.
class TfHotelWelcome : public QWidget
{
    Q_OBJECT
};

void TestAdvTextLoading::formIcon()
{
    SetDataFolder(RepoRoot() + QStringLiteral("/data"));
    TfHotelWelcome shipped;
    QVERIFY(LoadFormIcon(&shipped));
    QVERIFY(!shipped.windowIcon().pixmap(32, 32).isNull());
    QCOMPARE(FormClassName(&shipped), QStringLiteral("TfHotelWelcome"));

    // A class without an icon file keeps its design-time icon.
    QPixmap red(16, 16);
    red.fill(Qt::red);
    // TfCaptionForm has no icon in the data folder, so LoadFormIcon returns false and the red icon
    // set beforehand must survive.
    TfCaptionForm plain;
    plain.setWindowIcon(QIcon(red));
    QVERIFY(!LoadFormIcon(&plain));
    QCOMPARE(plain.windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    SetDataFolder(FDir.path());
}

void TestAdvTextLoading::mainMenuIcons()
{
    SetDataFolder(RepoRoot() + QStringLiteral("/data"));
    const QList<QIcon> icons = LoadMainMenuIcons();
    // With the shipped data, exactly two icons come back and both are non-null.
    QCOMPARE(icons.size(), 2);
    QVERIFY(!icons[0].isNull() && !icons[1].isNull());
    SetDataFolder(FDir.path());
    // With the temporary folder, the first icon is null but the list is still not empty, as
    // constFirst requires.
    QVERIFY(LoadMainMenuIcons().constFirst().isNull());
}

// QTEST_MAIN builds the application and runs the private slots in declaration order, with
// initTestCase before them and cleanupTestCase after.
QTEST_MAIN(TestAdvTextLoading)
#include "tst_advtextloading.moc"
