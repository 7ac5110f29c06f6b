/*
 * Builds a bar of three text buttons above the inherited list and ties them to the tab manager
 * that hosts the form: adding the book to favourites, removing it, and leaving a modal pick. Of
 * the two favourite buttons exactly one shows, and the choice is made again after each toggle,
 * each show and each state restore. In modal use a double click on a real row sets isOK and
 * returns, while the cancel button returns without setting it. GetState and SetState keep the book
 * identifier and caption in an AnySpr element, and SetState reads the list again afterwards.
 */
#include "TfAnyTableFiltered.h"

#include "shell/GlyphLoading.h"
#include "shell/TabManager.h"
#include "text/TextLoading.h"

#include <QHBoxLayout>
#include <QToolBar>
#include <QToolButton>

namespace
{
// Adds the button to the bar's layout, so the bar must already have its layout when this is
// called.
QToolButton *barButton(QWidget *bar, const QString &name, const QString &textKey)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(TextByKey(textKey));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->layout()->addWidget(b);
    return b;
}
} // namespace

TfAnyTableFiltered::TfAnyTableFiltered(TovSession &session, QWidget *parent)
    : TfEntityListForm(session, parent)
{
    setObjectName(QStringLiteral("fAnyTableFiltered"));
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("layBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    FAddFavorite = barButton(bar, QStringLiteral("btAddFavorite"), QStringLiteral("::addfavorite"));
    FDelFavorite = barButton(bar, QStringLiteral("btDelFavorite"), QStringLiteral("::delfavorite"));
    FCancel = barButton(bar, QStringLiteral("btCancel"), QStringLiteral("::goexit"));
    row->addStretch(1);
    // Hidden at first; showEvent shows it again only when the form is modal.
    FCancel->hide();
    // Index 0 puts the bar above the inherited command bar, search bar and grid.
    MainLayout()->insertWidget(0, bar);
    connect(FAddFavorite, &QToolButton::clicked, this, &TfAnyTableFiltered::ToggleFavorite);
    connect(FDelFavorite, &QToolButton::clicked, this, &TfAnyTableFiltered::ToggleFavorite);
    connect(FCancel, &QToolButton::clicked, this, [this] { ModalReturn(); });
    UpdateFavoriteButtons();
}

void TfAnyTableFiltered::LoadGlyphs()
{
    FAddFavorite->setIcon(GlyphIcon(QStringLiteral("Buttons"), QStringLiteral("FavoriteAdd")));
    FDelFavorite->setIcon(GlyphIcon(QStringLiteral("Buttons"), QStringLiteral("FavoriteDel")));
    FCancel->setIcon(GlyphIcon(QStringLiteral("Buttons"), QStringLiteral("ModalBack")));
}

// Null when something other than the tab manager hosts the form, and then the favourite functions
// do nothing.
TfTabManager *TfAnyTableFiltered::MainWindow() const
{
    return dynamic_cast<TfTabManager *>(TabHost());
}

void TfAnyTableFiltered::ToggleFavorite()
{
    TfTabManager *window = MainWindow();
    // A book identifier of 0 means no book is set yet, so there is nothing to add or remove.
    if (!window || IdTypeSpr() == 0)
        return;
    if (window->isFavorite(IdTypeSpr()))
        window->FavoriteDel(IdTypeSpr());
    else
        window->FavoriteAdd(IdTypeSpr(), windowTitle());
    UpdateFavoriteButtons();
}

void TfAnyTableFiltered::UpdateFavoriteButtons()
{
    TfTabManager *window = MainWindow();
    // Without a tab manager the add button is the one that shows.
    const bool favorite = window && window->isFavorite(IdTypeSpr());
    FAddFavorite->setVisible(!favorite);
    FDelFavorite->setVisible(favorite);
}

void TfAnyTableFiltered::showEvent(QShowEvent *event)
{
    TfEntityListForm::showEvent(event);
    FCancel->setVisible(isModal);
    UpdateFavoriteButtons();
}

// In a pick list a double click chooses the row; in a tab it opens the card.
void TfAnyTableFiltered::GridDblClick()
{
    if (!isModal) {
        TfEntityListForm::GridDblClick();
        return;
    }
    // CurrentId gives 0 for an empty list or a row without an identifier, so the pick stays open.
    if (CurrentId() <= 0)
        return;
    isOK = true;
    ModalReturn();
}

QDomElement TfAnyTableFiltered::GetState()
{
    QDomElement state = NewStateElement();
    QDomElement spr = state.ownerDocument().createElement(QStringLiteral("AnySpr"));
    spr.setAttribute(QStringLiteral("IDSpr"), IdTypeSpr());
    spr.setAttribute(QStringLiteral("Caption"), windowTitle());
    state.appendChild(spr);
    return state;
}

void TfAnyTableFiltered::SetState(const QDomElement &state)
{
    const QDomElement spr = state.firstChildElement(QStringLiteral("AnySpr"));
    bool ok = false;
    // A missing or non-numeric IDSpr fails toInt and stops the restore, carrying the attribute's
    // text.
    const int id = spr.attribute(QStringLiteral("IDSpr")).toInt(&ok);
    if (!ok)
        throw TovStateError(spr.attribute(QStringLiteral("IDSpr")));
    // SetIdTypeSpr ignores 0, negatives and the current book, so definitions are reloaded only for
    // a new positive identifier.
    SetIdTypeSpr(id);
    const QString caption = spr.attribute(QStringLiteral("Caption"));
    setWindowTitle(caption);
    if (OnCaptionChanged)
        OnCaptionChanged(this, caption);
    // Hidden here; the next showEvent decides again from isModal.
    FCancel->hide();
    UpdateFavoriteButtons();
    // Reads the rows of the restored book; RefreshData returns at once while no book is set.
    RefreshData();
}
