// Keys of the engine's messages.
#include "ReportTexts.h"

#include <QStringList>

namespace ovrep
{

std::function<QString(const QString &key)> ReportTexts::Lookup;

QStringList ReportTexts::keys()
{
    return {QStringLiteral("reperrfile"),    QStringLiteral("reperrscript"), QStringLiteral("reperrfield"),
            QStringLiteral("reperrquery"),   QStringLiteral("reperrline"),   QStringLiteral("reperrdataset"),
            QStringLiteral("reperrclass"),   QStringLiteral("reperrwrite"),  QStringLiteral("reperrexpr"),
            QStringLiteral("reperrpicture"), QStringLiteral("repcancelled")};
}

} // namespace ovrep
