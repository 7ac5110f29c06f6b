#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

class TAdvancedForm;

// The forms that can be opened by class name: each registers a factory at program start.
using TFormFactory = std::function<TAdvancedForm *()>;

// Raised when a class name is not registered; the text is "Class <name> not found".
class TFormClassNotFound : public std::runtime_error
{
public:
    explicit TFormClassNotFound(const QString &className);
    const QString &message() const { return FMessage; }

private:
    QString FMessage;
};

// Names compare without regard to case; a second registration of a name replaces the first.
void RegisterFormClass(const QString &className, const TFormFactory &factory);
void UnregisterFormClass(const QString &className);
bool IsFormClassRegistered(const QString &className);
QStringList RegisteredFormClasses();
// A new instance without parent; throws TFormClassNotFound.
TAdvancedForm *CreateFormByClassName(const QString &className);

// "ns::TfForm" gives "TfForm".
QString UnqualifiedClassName(const char *className);

// Registers T under its class name (namespace qualifiers dropped).
template <class T> void RegisterFormClass()
{
    RegisterFormClass(UnqualifiedClassName(T::staticMetaObject.className()),
                      [] { return static_cast<TAdvancedForm *>(new T); });
}
