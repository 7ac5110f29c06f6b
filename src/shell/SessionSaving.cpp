/*
 * Saves the user's working environment as an XML document in HOTEL_USERS.USERBLOB and restores it
 * after login. Saving builds a Hotel root with Skin, an optional Forms, Favorites and
 * WelcomePageTab children, encodes the text with TovSessionBlob and writes it through the shared
 * scratch query. Restoring reads and decodes the blob the same way, then applies skin, forms,
 * favourites and welcome tab in that order, stopping at the first missing piece. Both directions
 * borrow FScratch and close it when they are done. ConfirmEndSession decides whether a logout or
 * exit may go ahead, and it saves on every path.
 */
#include "SessionSaving.h"

#include "dataaccess/TovDialogs.h"
#include "net/OvError.h"

#include "AnyDialog.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/ovSessionBlob.h"
#include "HotelWelcome.h"
#include "LoginPanel.h"
#include "TabManager.h"
#include "text/TextLoading.h"
#include "TransparentMessage.h"
#include "uAdvancedForm.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabBar>

#include <stdexcept>

namespace
{
// Saving and restoring share these names, so changing one side alone leaves stored blobs
// unreadable by the other.
const QString kHotel = QStringLiteral("Hotel");
const QString kSkin = QStringLiteral("Skin");
const QString kSkinName = QStringLiteral("SkinName");
const QString kForms = QStringLiteral("Forms");
const QString kActivePageIndex = QStringLiteral("ActivePageIndex");
const QString kFavorites = QStringLiteral("Favorites");
const QString kButton = QStringLiteral("Button");
const QString kIDSpr = QStringLiteral("IDSpr");
const QString kCaption = QStringLiteral("Caption");
const QString kWelcomePageTab = QStringLiteral("WelcomePageTab");
const QString kTabName = QStringLiteral("TabName");
// Spaces per nesting level when the document is turned into text.
constexpr int kIndent = 2;

// Restoring stops at the first missing piece; what was applied stays.
struct TRestoreStopped : ovnet::OvError {
    TRestoreStopped() : ovnet::OvError(QStringLiteral("session restore stopped")) {}
};

// A null form is never savable; otherwise the form must be flagged neither necessary nor
// unimportant.
bool isSavable(const TAdvancedForm *form)
{
    return form && !form->isNecessary && !form->isUnimportant;
}
} // namespace

// The window and query are held by reference and must outlive this object. FUserId is called on
// each save or load, so the id is read at that moment and not at construction.
TSessionSaving::TSessionSaving(TfTabManager &window, TovQuery &scratch, std::function<qint64()> userId)
    : Ask(&AskChoice), FWindow(window), FScratch(scratch), FUserId(std::move(userId))
{
}

// ---- saving -------------------------------------------------------------------------------------

QDomDocument TSessionSaving::BuildDocument(bool withTabs) const
{
    QDomDocument document;
    // The XML declaration is appended before the root element so that the text opens with the
    // version and UTF-8 encoding line.
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    QDomElement root = document.createElement(kHotel);
    document.appendChild(root);
    QDomElement skin = document.createElement(kSkin);
    skin.setAttribute(kSkinName, FWindow.CurrentSkinName());
    root.appendChild(skin);
    // Without tabs there is no Forms element at all, and ApplyDocument then reopens nothing.
    if (withTabs)
        AddForms(document, root);
    AddFavorites(document, root);
    QDomElement welcomeTab = document.createElement(kWelcomePageTab);
    welcomeTab.setAttribute(kTabName, WelcomeTabName());
    root.appendChild(welcomeTab);
    return document;
}

void TSessionSaving::AddForms(QDomDocument &document, QDomElement &root) const
{
    QDomElement forms = document.createElement(kForms);
    root.appendChild(forms);
    // Tab 0 is never written. Each savable form's state element belongs to another document, so it
    // is imported deeply before being appended.
    for (int i = 1; i < FWindow.TabCount(); ++i) {
        TAdvancedForm *form = FWindow.TabForm(i);
        if (isSavable(form))
            forms.appendChild(document.importNode(form->GetState(), true));
    }
    // This is the active index in the whole strip, and unsaved tabs count toward it.
    forms.setAttribute(kActivePageIndex, FWindow.ActiveTabIndex());
}

void TSessionSaving::AddFavorites(QDomDocument &document, QDomElement &root) const
{
    QDomElement favorites = document.createElement(kFavorites);
    root.appendChild(favorites);
    // One Button per favourite, in the window's order. toInt gives 0 when the "Tag" property is
    // missing.
    for (QPushButton *button : FWindow.FavoriteButtons()) {
        QDomElement element = document.createElement(kButton);
        element.setAttribute(kIDSpr, button->property("Tag").toInt());
        element.setAttribute(kCaption, button->text());
        favorites.appendChild(element);
    }
}

QString TSessionSaving::WelcomeTabName() const
{
    auto *welcome = qobject_cast<TfHotelWelcome *>(FWindow.WelcomePage());
    // Empty when there is no welcome page or it is not a TfHotelWelcome.
    return welcome ? welcome->SelectedTabName() : QString();
}

void TSessionSaving::SaveSession(bool withTabs)
{
    const QByteArray blob = TovSessionBlob::Encode(BuildDocument(withTabs).toString(kIndent));
    try {
        // Only std::exception failures are caught, and they are reported as an auto-hiding
        // "errsave" notice; the caller sees no failure.
        StoreBlob(blob);
    } catch (const std::exception &) {
        FWindow.Dialogs().Notice(TextByKey(QStringLiteral("errsave")), true);
    }
    // If storing failed after Edit, the row is still being edited; cancelling before Close drops
    // the unposted change.
    if (FScratch.state() == TovDataSet::State::Edit)
        FScratch.Cancel();
    FScratch.Close();
}

void TSessionSaving::StoreBlob(const QByteArray &blob)
{
    // Closing first lets the new SQL text and parameter replace whatever an earlier caller left
    // open.
    FScratch.Close();
    FScratch.SetSQLText(QStringLiteral("SELECT ID, USERBLOB FROM HOTEL_USERS u WHERE u.ID = :ID"));
    FScratch.ParamByName(QStringLiteral("ID")).SetAsInteger(FUserId());
    FScratch.Open();
    // When the user has no row, or the row's ID is zero or negative, nothing is stored and no
    // error is raised.
    if (FScratch.IsEmpty() || FScratch.FieldByName(QStringLiteral("ID")).AsInteger() <= 0)
        return;
    FScratch.Edit();
    FScratch.FieldByName(QStringLiteral("USERBLOB")).SetValue(blob);
    FScratch.Post();
    // The scratch query serves everyone: it writes back to HOTEL_USERS for this one call only.
    const QString tableName = FScratch.TableName();
    const QString keyFields = FScratch.KeyFields();
    FScratch.SetTableName(QStringLiteral("HOTEL_USERS"));
    FScratch.SetKeyFields(QStringLiteral("ID"));
    try {
        FScratch.Resolve();
    } catch (...) {
        // The query's own table and key settings come back before the rethrow, so a failed write
        // leaves them as they were; the same restore runs after success.
        FScratch.SetTableName(tableName);
        FScratch.SetKeyFields(keyFields);
        throw;
    }
    FScratch.SetTableName(tableName);
    FScratch.SetKeyFields(keyFields);
}

// ---- restoring ----------------------------------------------------------------------------------

void TSessionSaving::LoadSession()
{
    try {
        // A stop inside ApplyDocument leaves every piece applied before it in place.
        ApplyDocument(ReadDocument());
    } catch (const std::exception &) {
        // An empty or damaged session restores nothing more, silently.
    }
}

QDomDocument TSessionSaving::ReadDocument()
{
    FScratch.Close();
    // Reads the same row StoreBlob writes, using its own parameter name.
    FScratch.SetSQLText(QStringLiteral("SELECT ID, USERBLOB FROM HOTEL_USERS u WHERE u.id = :IDUSER"));
    FScratch.ParamByName(QStringLiteral("IDUSER")).SetAsInteger(FUserId());
    FScratch.Open();
    const QByteArray blob = FScratch.IsEmpty()
                                ? QByteArray()
                                : FScratch.FieldByName(QStringLiteral("USERBLOB")).Value().toByteArray();
    // The query is closed before decoding, so it is free again whether or not the text proves
    // usable.
    FScratch.Close();
    const std::optional<QString> text = TovSessionBlob::Decode(blob);
    QDomDocument document;
    // A failed decode and text that is not well-formed XML both stop the restore.
    if (!text || !document.setContent(*text))
        throw TRestoreStopped();
    return document;
}

void TSessionSaving::ApplyDocument(const QDomDocument &document)
{
    const QDomElement root = document.documentElement();
    // A document with no root element stops before anything is applied.
    if (root.isNull())
        throw TRestoreStopped();
    ApplySkin(root);
    const QDomElement forms = root.firstChildElement(kForms);
    // Forms are skipped when the login panel's do-not-restore box is checked or the blob was saved
    // without tabs. Skin and favourites are applied either way.
    if (!FWindow.LoginPanel()->cbDoNotRestoreSession->isChecked() && !forms.isNull())
        ApplyForms(forms);
    const QDomElement favorites = root.firstChildElement(kFavorites);
    if (!favorites.isNull())
        ApplyFavorites(favorites);
    // This runs last, so its stop on a missing WelcomePageTab leaves everything before it applied.
    ApplyWelcomeTab(root);
}

void TSessionSaving::ApplySkin(const QDomElement &root)
{
    const QDomElement skin = root.firstChildElement(kSkin);
    // A Skin element whose name SelectSkin rejects falls back to FallbackSkin. Otherwise, with or
    // without the element, the fallback is used only while the window has no current skin name.
    // Example: no Skin element and an unskinned window end with FallbackSkin.
    if (!skin.isNull() && !FWindow.SelectSkin(skin.attribute(kSkinName)))
        FWindow.SelectSkin(QLatin1String(FallbackSkin));
    else if (FWindow.CurrentSkinName().isEmpty())
        FWindow.SelectSkin(QLatin1String(FallbackSkin));
}

void TSessionSaving::ApplyForms(const QDomElement &forms)
{
    // Each child's tag is taken as a form class name; the form is run as not necessary and then
    // given its saved element.
    for (QDomElement state = forms.firstChildElement(); !state.isNull(); state = state.nextSiblingElement()) {
        try {
            FWindow.RunFormByClassName(state.tagName(), false)->SetState(state);
        } catch (const std::exception &) {
            // One tab that cannot come back does not keep the others away.
        }
    }
    bool ok = false;
    // The index must parse and lie within the strip as it is after reopening; otherwise the active
    // tab is left unchanged.
    const int index = forms.attribute(kActivePageIndex).toInt(&ok);
    if (ok && index >= 0 && index < FWindow.TabCount())
        FWindow.ActivateTabIndex(index);
}

void TSessionSaving::ApplyFavorites(const QDomElement &favorites)
{
    for (QDomElement button = favorites.firstChildElement(); !button.isNull();
         button = button.nextSiblingElement()) {
        bool ok = false;
        const int idSpr = button.attribute(kIDSpr).toInt(&ok);
        // An element whose IDSpr is missing or not an integer is skipped; the caption may be
        // empty.
        if (!button.hasAttribute(kIDSpr) || !ok)
            continue;
        try {
            // If FavoriteAdd fails with a std::exception, only that button is dropped.
            FWindow.FavoriteAdd(idSpr, button.attribute(kCaption));
        } catch (const std::exception &) {
        }
    }
}

void TSessionSaving::ApplyWelcomeTab(const QDomElement &root)
{
    const QDomElement welcomeTab = root.firstChildElement(kWelcomePageTab);
    if (welcomeTab.isNull())
        throw TRestoreStopped();
    // A missing or foreign welcome page selects nothing, but the restore does not stop.
    if (auto *welcome = qobject_cast<TfHotelWelcome *>(FWindow.WelcomePage()))
        welcome->SelectTabByName(welcomeTab.attribute(kTabName));
}

// ---- end of session -----------------------------------------------------------------------------

int TSessionSaving::BlockingTab() const
{
    // Scans from tab 0 and returns the first tab whose form is marked DoNotClose or CanModalBack;
    // -1 when there is none.
    for (int i = 0; i < FWindow.TabCount(); ++i) {
        const TAdvancedForm *form = FWindow.TabForm(i);
        if (form && (form->DoNotClose || form->CanModalBack))
            return i;
    }
    return -1;
}

int TSessionSaving::SavableTabCount() const
{
    int count = 0;
    // Counts from tab 0, whereas AddForms starts at 1.
    for (int i = 0; i < FWindow.TabCount(); ++i)
        count += isSavable(FWindow.TabForm(i)) ? 1 : 0;
    return count;
}

bool TSessionSaving::ConfirmEndSession(const QString &captionKey)
{
    const int blocking = BlockingTab();
    if (blocking >= 0) {
        // The blocking tab is brought forward and named in an auto-hiding notice; the session is
        // saved without tabs and the end is refused.
        FWindow.ActivateTabIndex(blocking);
        FWindow.Dialogs().Notice(TextByKey(QStringLiteral("closeforms")) + QStringLiteral("\n\r") +
                                     FWindow.TabControl()->tabText(blocking),
                                 true);
        SaveSession(false);
        return false;
    }
    // With fewer than two savable tabs nothing is asked: the session is saved without tabs and may
    // end.
    if (SavableTabCount() < 2) {
        SaveSession(false);
        return true;
    }
    // Choice 1 saves with tabs and returns true, 2 saves without tabs and returns true, and 3
    // saves without tabs and returns false.
    const int choice = Ask(TextByKey(captionKey), TextByKey(QStringLiteral("savepages")), QuestionImage,
                           {1, 2, 3}, TextByKey(QStringLiteral("savenosavecont")));
    SaveSession(choice == 1);
    return choice == 1 || choice == 2;
}
