#pragma once

#include "uAdvancedForm.h"

#include <QList>
#include <QToolButton>

class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TfTabManager;
class TovCustomQuery;
class TovDataSet;

// A large start-page button: picture above a word-wrapped caption. Its tag (the "tag" property)
// is the task that grants it, its hint the class name of the form it opens.
class TWelcomeButton : public QToolButton
{
    Q_OBJECT

public:
    TWelcomeButton(const QString &className, int task, QWidget *parent);
    int Task() const;
    QString ClassName() const { return toolTip(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// The first tab after login: who works where, the hotel's logo and name, and the buttons that open
// the main forms by the user's rights. It also holds the (hidden) favourites of the main window.
class TfHotelWelcome : public TAdvancedForm
{
    Q_OBJECT

public:
    static constexpr int LogoutMessage = 1025; // UMLOGOUT, WM_USER + 1
    static constexpr int AutoOpenFunction = 6;
    static constexpr int AdminTask = 777;

    explicit TfHotelWelcome(TovSession &session, QWidget *parent = nullptr);

    // Login, step by step: open the page as the welcome tab, show the hotel from the system
    // settings row (closing it), show the user and his roles, then (after the saved session is
    // restored) apply the role rights.
    static TfHotelWelcome *OpenWelcomePage(TfTabManager &manager);
    void ShowHotel(TovDataSet &settings);
    void ShowUserInfo(const QString &userName, qint64 userId, const QString &host, int port,
                      TovCustomQuery &scratch);
    void ApplyRoleRights();
    // Keyboard focus on the first enabled big button (after login, when the page is shown again).
    void FocusFirstButton();

    // What the saved session keeps: the selected inner tab by its component name, and the
    // container of the favourite buttons.
    QString SelectedTabName() const;
    bool SelectTabByName(const QString &name);
    QWidget *FavoritesContainer() const { return layFavorites; }

    QList<TWelcomeButton *> Buttons() const { return FButtons; }
    bool InfoExpanded() const;

    QGroupBox *gbInfo = nullptr;
    QLabel *lUser = nullptr;
    QLabel *lRoles = nullptr;
    QLabel *lHost = nullptr;
    QLabel *lBuild = nullptr;
    QPushButton *btLogout = nullptr;
    QLabel *imgLogo = nullptr;
    QLabel *lblDatabaseName = nullptr;
    QTabWidget *pcWelcomeTabs = nullptr;
    QWidget *layFavorites = nullptr;

protected:
    void HookKey(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildInfoGroup();
    void BuildLogo();
    void BuildTabs();
    QWidget *BuildGuestsTab();
    void BuildFavorites();
    void LoadTabPictures();
    void ButtonClick(TWelcomeButton *button);
    void OpenAutomaticForm(const QString &className);
    void ShowAdminMenuItem();
    bool StepInnerTab(int step);
    void ArrangeControls();
    void SetInfoExpanded(bool expanded);

    QWidget *FInfoBody = nullptr;
    QSize FInfoExpandedSize;
    QList<TWelcomeButton *> FButtons;
};

// Makes the page known to the form registry.
void RegisterHotelWelcome();
