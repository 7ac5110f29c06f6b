#pragma once

#include <QString>
#include <QStringList>

#include "net/OvError.h"

#include <functional>

class TAdvancedForm;
class TovSession;

// The forms that can be opened by class name: each registers a factory at program start; a form is
// always made for the login session it will work in.
using TFormFactory = std::function<TAdvancedForm *(TovSession &session)>;

// Raised when a class name is not registered; the text is "Class <name> not found".
class TFormClassNotFound : public ovnet::OvError
{
public:
    explicit TFormClassNotFound(const QString &className);
};

// Names compare without regard to case; a second registration of a name replaces the first.
void RegisterFormClass(const QString &className, const TFormFactory &factory);
void UnregisterFormClass(const QString &className);
bool IsFormClassRegistered(const QString &className);
QStringList RegisteredFormClasses();
// A new instance without parent, working in the session; throws TFormClassNotFound.
TAdvancedForm *CreateFormByClassName(const QString &className, TovSession &session);

// "ns::TfForm" gives "TfForm".
QString UnqualifiedClassName(const char *className);

// Registers T under its class name (namespace qualifiers dropped).
template <class T> void RegisterFormClass()
{
    RegisterFormClass(UnqualifiedClassName(T::staticMetaObject.className()),
                      [](TovSession &session) { return static_cast<TAdvancedForm *>(new T(session)); });
}
