// The main window's title with its clock, the session state of its menus, favourites and skins.
#include "TabManager.h"

#include "advTextLoading.h"
#include "csOpenDialog.h"
#include "dataaccess/ovDateUtils.h"
#include "dataaccess/ovStrUtils.h"
#include "dataaccess/ovSysUtils.h"
#include "GlyphLoading.h"
#include "LoginPanel.h"
#include "MultilineImageComboBox.h"
#include "ovCommonDialogs.h"
#include "text/ErrorTexts.h"
#include "text/TextLoading.h"
#include "TLiveIndicator.h"
#include "uAdvancedForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace
{
// Each favourite button gets a fixed size of 75 + 50 = 125 by 32 pixels.
constexpr int FavoriteDefaultWidth = 75;
constexpr int FavoriteExtraWidth = 50;
constexpr int FavoriteHeight = 32;
// This dynamic property holds a button's reference book id. Buttons whose property is 0 or missing
// do not count as favourites.
const char *const FavoriteTag = "Tag";
} // namespace

// --- title, session, window ---------------------------------------------------------------------

QString TfTabManager::BuildTitle(const QString &appTitle, const QString &captionChain,
                                 const QString &userCaption, const QString &userName,
                                 const QString &dateTimeCaption, const QDateTime &now)
{
    QString title = appTitle;
    // A null chain (no active form) adds nothing, while an empty but non-null chain still adds the
    // arrow.
    if (!captionChain.isNull())
        title += QStringLiteral(" -> ") + captionChain;
    // For example, "Desk", "Rooms", "User", "ann" and "Date" give "Desk -> Rooms   [User: ann
    // Date: <dd.MM.yyyy hh:mm>]". The time is shown to the minute, matching the 60000 ms
    // ClockInterval.
    title += QStringLiteral("   [") + userCaption + QStringLiteral(": ") + userName +
             QStringLiteral("     ") + dateTimeCaption + QStringLiteral(": ") +
             now.toString(QStringLiteral("dd.MM.yyyy hh:mm")) + QStringLiteral("]");
    return title;
}

void TfTabManager::RefreshTitle()
{
    // Before login and after logout the title is the bare application title.
    if (!FLoggedIn) { // the login panel: no form, no user
        setWindowTitle(FAppTitle);
        return;
    }
    TAdvancedForm *form = ActiveForm();
    // The title uses the caption chain of the active tab's form; with no tab it keeps only the
    // user and time part.
    setWindowTitle(BuildTitle(FAppTitle, form ? form->CaptionChain() : QString(), usernamecaption, FUserName,
                              datetimecaption, QDateTime::currentDateTime()));
}

void TfTabManager::SetSessionState(bool loggedIn, const QString &userName)
{
    FLoggedIn = loggedIn;
    FUserName = userName;
    // Each key must already exist in FMenuItems, from when the menus were built, because the value
    // is used without a check.
    FMenuItems.value(QStringLiteral("::logout"))->setEnabled(loggedIn);
    FMenuItems.value(QStringLiteral("::TfHotelWelcome"))->setEnabled(loggedIn);
    FMenuItems.value(QStringLiteral("::changeuserpassword"))->setEnabled(loggedIn);
    // Of these items, the new certificate item is the one enabled only while logged out.
    FMenuItems.value(QStringLiteral("::newusercert"))->setEnabled(!loggedIn);
    // Shown after login only when the user's rights allow it (decided by the welcome page).
    if (!loggedIn)
        FMenuItems.value(QStringLiteral("::admin!usersmanage"))->setVisible(false);
    // The login button stays disabled while a session runs, so a second login cannot start.
    FLoginPanel->bLogin->setEnabled(!loggedIn);
    RefreshTitle();
}

void TfTabManager::PostLogout()
{
    // The emission is queued, so logoutRequested fires from the event loop after the current
    // handler has returned.
    QMetaObject::invokeMethod(this, &TfTabManager::logoutRequested, Qt::QueuedConnection);
}

void TfTabManager::SetHostLabel(const QString &host, int port)
{
    FLoginPanel->SetHostText(host, port);
}

void TfTabManager::WatchLiveUpdates(TovLiveUpdates *live)
{
    // This requires the menu picture's parent to have a horizontal box layout. The indicator is
    // placed just before the tab list button.
    auto *row = static_cast<QHBoxLayout *>(FMenuImage->parentWidget()->layout());
    row->insertWidget(row->indexOf(FTabListButton), new TLiveIndicator(live, FMenuImage->parentWidget()));
}

void TfTabManager::ForceDateFormat()
{
    // Only the short date format is forced; the current long time format is kept.
    ovutil::setFormatSettings({QStringLiteral("dd.MM.yyyy"), ovutil::formatSettings().longTimeFormat});
}

void TfTabManager::ApplicationStateChanged(Qt::ApplicationState state)
{
    // Only activation does anything: the date format is forced again and a shown file dialog is
    // raised.
    if (state != Qt::ApplicationActive)
        return;
    ForceDateFormat();
    TcsFileDialog::RaiseShownDialog();
}

void TfTabManager::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Before login the focus goes to the login field so the user can type at once.
    if (!FLoggedIn)
        FLoginPanel->edLogin->setFocus();
}

void TfTabManager::closeEvent(QCloseEvent *event)
{
    // With no user logged in, or no query set, the window always closes; otherwise the query may
    // veto the close.
    if (FLoggedIn && FCloseQuery && !FCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
}

// --- favourites -------------------------------------------------------------------------------------

void TfTabManager::SetFavoritesContainer(QWidget *container)
{
    FFavoritesContainer = container;
}

QList<QPushButton *> TfTabManager::FavoriteButtons() const
{
    QList<QPushButton *> buttons;
    // Falls back to the holder when no container was set or the set container has been destroyed,
    // which turns the QPointer null.
    QWidget *container = FFavoritesContainer ? FFavoritesContainer.data() : FFavoritesHolder;
    // Only direct children count, so buttons nested deeper are ignored.
    for (QPushButton *button : container->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
        if (button->property(FavoriteTag).toInt() != 0)
            buttons << button;
    }
    return buttons;
}

bool TfTabManager::isFavorite(int idSpr) const
{
    for (QPushButton *button : FavoriteButtons()) {
        if (button->property(FavoriteTag).toInt() == idSpr)
            return true;
    }
    return false;
}

void TfTabManager::FavoriteAdd(int idSpr, const QString &caption)
{
    // A repeated id is ignored, so each reference book has at most one button.
    if (isFavorite(idSpr))
        return;
    QString text = caption;
    // A caption that starts with this six-character prefix loses it before it goes on the button.
    if (text.startsWith(QStringLiteral("Отель.")))
        text.remove(0, 6);
    QWidget *container = FFavoritesContainer ? FFavoritesContainer.data() : FFavoritesHolder;
    auto *button = new QPushButton(text, container);
    button->setProperty(FavoriteTag, idSpr);
    button->setFixedSize(FavoriteDefaultWidth + FavoriteExtraWidth, FavoriteHeight);
    // A container without a layout leaves the button at its default position.
    if (container->layout())
        container->layout()->addWidget(button);
    // The id and caption are read from the button at click time, so the lambda holds only the
    // button. An error from opening the form is reported instead of escaping the slot.
    connect(button, &QPushButton::clicked, this, [this, button] {
        try {
            RunFormSprBySprID(button->property(FavoriteTag).toInt(), button->text());
        } catch (const std::exception &error) {
            ReportError(QString::fromStdString(error.what()));
        }
    });
}

void TfTabManager::FavoriteDel(int idSpr)
{
    // The loop walks a separate list, so deleting a button does not disturb it, and every button
    // with the id is removed.
    for (QPushButton *button : FavoriteButtons()) {
        if (button->property(FavoriteTag).toInt() == idSpr)
            delete button;
    }
}

// --- skins ---------------------------------------------------------------------------------------

void TfTabManager::AddSkin(const QString &name, const QIcon &preview, const QString &styleSheet,
                           const QString &description)
{
    // Adding a skin selects none: the saved skin is selected later.
    const QSignalBlocker blocker(icb48);
    // Signals are blocked, so no index change during adding ever applies a skin.
    const int selected = icb48->currentIndex();
    icb48->addItem(preview, name, styleSheet);
    icb48->setItemData(icb48->count() - 1, description, TMultilineImageComboBox::DescriptionRole);
    // Adding the first item to an empty box would make it current. Restoring the old index, which
    // is -1 when the box was empty, leaves the selection as it was.
    icb48->setCurrentIndex(selected);
    // sSkinNames follows the combo box order, with one name per item.
    sSkinNames << name;
}

bool TfTabManager::SelectSkin(const QString &name)
{
    for (int i = 0; i < icb48->count(); ++i) {
        // For example, "dark" matches an item named "Dark", and the first match wins.
        if (icb48->itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
            icb48->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

QString TfTabManager::CurrentSkinName() const
{
    // An index of -1 means no skin is selected yet, and an empty name is returned.
    return icb48->currentIndex() < 0 ? QString() : icb48->currentText();
}

void TfTabManager::SkinIndexChanged(int index)
{
    // A cleared selection (-1) applies nothing; otherwise the item's data holds the style sheet.
    if (index >= 0)
        ApplySkin(icb48->itemText(index), icb48->itemData(index).toString());
}

void TfTabManager::ApplySkin(const QString &name, const QString &styleSheet)
{
    // The sheet is set on the whole application, so every window, dialogs included, takes it.
    qApp->setStyleSheet(styleSheet);
    emit skinApplied(name);
}
