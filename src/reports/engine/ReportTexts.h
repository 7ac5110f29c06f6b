// The engine's user-visible texts come from the program's text table through a hook, so the
// engine needs no part of the client's shell.
#pragma once

#include <functional>
#include <QString>

namespace ovrep
{

class ReportTexts
{
public:
    // Installed by the program; without it a key stands for itself.
    static std::function<QString(const QString &key)> Lookup;
    static QString text(const QString &key) { return Lookup ? Lookup(key) : key; }
    // Every key the engine asks for (a test checks the text table has them).
    static QStringList keys();
};

} // namespace ovrep
