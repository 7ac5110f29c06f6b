#pragma once

#include <QDomDocument>
#include <QList>
#include <QString>

#include <functional>

class TfTabManager;
class TovQuery;

// The user's working environment kept in HOTEL_USERS.USERBLOB: skin, open tabs with their states,
// favourites and the welcome page's inner tab. Written at every end of session, read after login.
class TSessionSaving
{
public:
    // Same shape as AskChoice; tests replace it so that nothing waits for a click.
    using TAskChoice = std::function<int(const QString &caption, const QString &message, int imageNumber,
                                         const QList<int> &buttonImages, const QString &buttonTexts)>;
    TAskChoice Ask;

    static constexpr int QuestionImage = 4;
    static constexpr const char *FallbackSkin = "iMaginary";

    // The scratch query and the user's identifier come from the login session.
    TSessionSaving(TfTabManager &window, TovQuery &scratch, std::function<qint64()> userId);

    void SaveSession(bool withTabs);
    void LoadSession();
    // Always saves; true when the session may end.
    // The question is captioned as the command that ends the session (logout or leaving the program).
    bool ConfirmEndSession(const QString &captionKey = QStringLiteral("::exitapp"));

    QDomDocument BuildDocument(bool withTabs) const;
    void ApplyDocument(const QDomDocument &document);

private:
    void AddForms(QDomDocument &document, QDomElement &root) const;
    void AddFavorites(QDomDocument &document, QDomElement &root) const;
    QString WelcomeTabName() const;
    void StoreBlob(const QByteArray &blob);
    QDomDocument ReadDocument();
    void ApplySkin(const QDomElement &root);
    void ApplyForms(const QDomElement &forms);
    void ApplyFavorites(const QDomElement &favorites);
    void ApplyWelcomeTab(const QDomElement &root);
    int BlockingTab() const;
    int SavableTabCount() const;

    TfTabManager &FWindow;
    TovQuery &FScratch;
    std::function<qint64()> FUserId;
};
