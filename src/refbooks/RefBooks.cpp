/*
 * Registers the reference-book form classes with the form registry, each created with the record
 * card as its card factory. It gives the main window two callbacks for opening a book by its
 * identifier: CreateSprForm builds a filtered any-table form for a known book, and RefreshSprForm
 * reads that form's data once its tab exists. AddRefBooksMenu inserts a submenu that is cleared
 * and refilled from the server's book list each time it is about to show.
 */
#include "RefBooks.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovMemTable.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"
#include "net/OvError.h"
#include "shell/FormRegistry.h"
#include "shell/TabManager.h"
#include "text/ErrorTexts.h"
#include "text/TextLoading.h"
#include "TfAnyTableFiltered.h"
#include "TfSprResourceGroups.h"
#include "TfSprResourceHolidays.h"
#include "TfSprResources.h"
#include "TovSprKartForm.h"

#include <QMenu>

namespace
{
// A book form whose records open in the record card.
template <class T> void registerWithCard()
{
    // The registry key is the class name without its namespace. The factory returns the new form
    // as its TAdvancedForm base, with the record card already set as its card factory.
    RegisterFormClass(UnqualifiedClassName(T::staticMetaObject.className()), [](TovSession &session) {
        auto *form = new T(session);
        form->CardFactory = &TovSprKartForm::CreateForList;
        return static_cast<TAdvancedForm *>(form);
    });
}
} // namespace

void RegisterRefBookForms()
{
    registerWithCard<TfSprResources>();
    registerWithCard<TfSprResourceGroups>();
    registerWithCard<TfSprResourceHolidays>();
    // Restoring a saved session and copying a tab create the book form by its class name.
    registerWithCard<TfAnyTableFiltered>();
}

void RegisterRefBookForms(TfTabManager &window)
{
    // The class registrations run before the window receives its book-form callbacks.
    RegisterRefBookForms();
    window.SetSprForms(&CreateSprForm, &RefreshSprForm);
}

TAdvancedForm *CreateSprForm(TovSession &session, int idSpr)
{
    // An identifier of zero or below, or one without a definition in the settings, is rejected
    // before any form is built.
    if (idSpr <= 0 || session.Settings().GetSprDefinition(idSpr).IsEmpty())
        throw ovnet::OvError(TextByKey(QStringLiteral("sprnotfound")));
    // The unique_ptr frees the form if SetIdTypeSpr throws; the caller becomes the owner only when
    // the form is returned.
    auto form = std::make_unique<TfAnyTableFiltered>(session);
    form->CardFactory = &TovSprKartForm::CreateForList;
    form->SetIdTypeSpr(idSpr);
    return form.release();
}

void RefreshSprForm(TAdvancedForm *form)
{
    // Forms that are not entity lists have nothing to read and are left as they are.
    auto *list = qobject_cast<TfEntityListForm *>(form);
    if (!list)
        return;
    try {
        list->RefreshData();
    } catch (const std::exception &e) {
        // A failed read is shown with the tab's title and the error's user text, and the tab is
        // then closed instead of staying open without data.
        list->Session()->Dialogs().Message(
            TextByKey(QStringLiteral("sprcannotopen"))
                .arg(list->windowTitle(), UserErrorText(QString::fromUtf8(e.what()))));
        list->close();
    }
}

namespace
{
void fillBooks(QMenu *menu, TfTabManager &window)
{
    // Clearing first makes every opening of the menu rebuild it; while logged out the menu stays
    // empty.
    menu->clear();
    TovSession *session = window.Session();
    if (!window.IsLoggedIn() || !session)
        return;
    try {
        std::unique_ptr<TovQuery> q(CreateQuery(*session, nullptr));
        q->SetSQLText(
            QStringLiteral("SELECT ID, NAME FROM DefineSprInAnyTable WHERE Status >= 0 ORDER BY NAME"));
        q->Open();
        for (q->First(); !q->Eof(); q->Next()) {
            const int id = int(q->FieldByName(QStringLiteral("ID")).AsInteger());
            const QString caption = q->FieldByName(QStringLiteral("NAME")).AsString().trimmed();
            // The window is captured by reference, and the identifier and caption by value. Errors
            // from opening the book go to the window's error report instead of leaving the signal
            // handler.
            QObject::connect(menu->addAction(caption), &QAction::triggered, &window, [&window, id, caption] {
                try {
                    window.RunFormSprBySprID(id, caption);
                } catch (const std::exception &e) {
                    window.ReportError(QString::fromUtf8(e.what()));
                }
            });
        }
    } catch (const std::exception &e) {
        // A failed query leaves one disabled item carrying the error text in place of the book
        // list.
        menu->addAction(UserErrorText(QString::fromUtf8(e.what())))->setEnabled(false);
    }
}
} // namespace

void AddRefBooksMenu(TfTabManager &window)
{
    QMenu *main = window.MainPopup();
    auto *books = new QMenu(TextByKey(QStringLiteral("::refbooks")), main);
    books->setObjectName(QStringLiteral("mnuRefBooks"));
    // value(1) is the main menu's second action, or null when it has fewer than two, in which case
    // insertMenu adds the submenu at the end.
    main->insertMenu(main->actions().value(1), books);
    QObject::connect(books, &QMenu::aboutToShow, books, [books, &window] { fillBooks(books, window); });
}
