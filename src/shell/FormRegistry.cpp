/*
 * Keeps a program-wide table that maps a lowercased class name to the name as registered and to a
 * factory that makes the form for a session. The register and unregister functions edit the table,
 * and CreateFormByClassName looks a name up and calls its factory or throws. The table starts with
 * the two form bases and is built on first use.
 */
#include "FormRegistry.h"

#include "uAdvancedTunableForm.h"

#include <QMap>

TFormClassNotFound::TFormClassNotFound(const QString &className)
    : ovnet::OvError(QStringLiteral("Class %1 not found").arg(className))
{
}

namespace
{

// The key is lowercased, but the entry keeps the original spelling for RegisteredFormClasses.
struct TRegistryEntry {
    QString name;
    TFormFactory factory;
};

// Because the table is a function-local static, registrations made before main do not depend on
// the order in which files are initialized.
QMap<QString, TRegistryEntry> &Registry()
{
    // The form bases are registered as the ancestors of every registered form.
    static QMap<QString, TRegistryEntry> registry{
        {QStringLiteral("tadvancedform"),
         {QStringLiteral("TAdvancedForm"), [](TovSession &s) { return new TAdvancedForm(s); }}},
        {QStringLiteral("tadvancedtunableform"),
         {QStringLiteral("TAdvancedTunableForm"),
          [](TovSession &s) { return static_cast<TAdvancedForm *>(new TAdvancedTunableForm(s)); }}},
    };
    return registry;
}

} // namespace

QString UnqualifiedClassName(const char *className)
{
    const QString name = QString::fromLatin1(className);
    // For "ns::TfForm" the last "::" is at 2, so mid(4) gives "TfForm"; a name without "::" comes
    // back unchanged.
    const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
    return scope < 0 ? name : name.mid(scope + 2);
}

void RegisterFormClass(const QString &className, const TFormFactory &factory)
{
    // Inserting under an existing key replaces both the stored spelling and the factory.
    Registry().insert(className.toLower(), {className, factory});
}

void UnregisterFormClass(const QString &className)
{
    Registry().remove(className.toLower());
}

bool IsFormClassRegistered(const QString &className)
{
    return Registry().contains(className.toLower());
}

QStringList RegisteredFormClasses()
{
    QStringList names;
    // A QMap iterates in sorted key order, so names come out ordered by their lowercased form.
    for (const TRegistryEntry &entry : std::as_const(Registry()))
        names << entry.name;
    return names;
}

TAdvancedForm *CreateFormByClassName(const QString &className, TovSession &session)
{
    const auto it = Registry().constFind(className.toLower());
    // An entry whose factory is empty is treated like a missing name.
    if (it == Registry().constEnd() || !it->factory)
        throw TFormClassNotFound(className);
    return it->factory(session);
}
