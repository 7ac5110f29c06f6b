// Keys of the engine's messages.
#include "ReportTexts.h"

#include "text/TextLoading.h"

#include <QStringList>

namespace ovrep
{

QString ReportTexts::text(const QString &key)
{
    // Returns whatever the program's text table holds for the key.
    return TextByKey(key);
}

QStringList ReportTexts::keys()
{
    // The fixed list a test checks against the text table; a message key newly used by the engine,
    // like reperrscript or reperrfield in ReportScript, belongs here so that check covers it.
    return {QStringLiteral("reperrfile"),       QStringLiteral("reperrscript"),
            QStringLiteral("reperrfield"),      QStringLiteral("reperrquery"),
            QStringLiteral("reperrline"),       QStringLiteral("reperrdataset"),
            QStringLiteral("reperrclass"),      QStringLiteral("reperrwrite"),
            QStringLiteral("reperrexpr"),       QStringLiteral("reperrpicture"),
            QStringLiteral("repcancelled"),     QStringLiteral("reperrnosession"),
            QStringLiteral("repunknownformat"), QStringLiteral("repprepareddamaged"),
            QStringLiteral("reppreparednewer"), QStringLiteral("repcantopen"),
            QStringLiteral("reperrbarcode"),    QStringLiteral("repcrosstotal")};
}

} // namespace ovrep
