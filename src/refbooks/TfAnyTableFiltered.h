#pragma once

// The entity list form the main window opens for a book chosen by identifier: a tab that is saved
// with the session, can be a favourite, and serves the code editor as its pick list.

#include "TfEntityListForm.h"

class QToolButton;

class TfAnyTableFiltered : public TfEntityListForm
{
    Q_OBJECT

public:
    explicit TfAnyTableFiltered(TovSession &session, QWidget *parent = nullptr);

    bool isOK = false; // a row was chosen when the form returned
    QToolButton *FavoriteAddButton() const { return FAddFavorite; }
    QToolButton *FavoriteDelButton() const { return FDelFavorite; }
    QToolButton *CancelButton() const { return FCancel; }

    void ToggleFavorite();
    void UpdateFavoriteButtons();
    QDomElement GetState() override;
    void SetState(const QDomElement &state) override;
    void LoadGlyphs() override;

protected:
    void GridDblClick() override;
    void showEvent(QShowEvent *event) override;

private:
    class TfTabManager *MainWindow() const;
    QToolButton *FAddFavorite = nullptr;
    QToolButton *FDelFavorite = nullptr;
    QToolButton *FCancel = nullptr;
};
