// The engine's user-visible texts come from the program's text table.
#pragma once

#include <QString>

namespace ovrep
{

class ReportTexts
{
public:
    static QString text(const QString &key);
    // Every key the engine asks for (a test checks the text table has them).
    static QStringList keys();
};

} // namespace ovrep
