#pragma once

// What the program plugs in for the reference books: the form classes the registry creates, the
// main window's book forms and the main menu's list of books.

class TfTabManager;
class TAdvancedForm;
class TovSession;

// The form classes; with a window, also its book forms (RunFormSprBySprID).
void RegisterRefBookForms();
void RegisterRefBookForms(TfTabManager &window);
// The book form for RunFormSprBySprID; throws with the user's message for an unknown book.
TAdvancedForm *CreateSprForm(TovSession &session, int idSpr);
// Opens the list once the tab exists; a list that cannot open is explained and its tab closed.
void RefreshSprForm(TAdvancedForm *form);
// Every book of the server in a submenu of the main menu, read when the menu opens.
void AddRefBooksMenu(TfTabManager &window);
