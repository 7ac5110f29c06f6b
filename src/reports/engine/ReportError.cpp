// Message building of report errors.
#include "ReportError.h"

#include "ReportTexts.h"

namespace ovrep
{

// Each piece is optional: an empty object, a line of 0 or less, or an empty detail is left out, so
// at(key, file, 0, {}) gives the key's text, ": " and the file name.
ReportError ReportError::at(const QString &whatKey, const QString &object, int line, const QString &detail)
{
    QString text = ReportTexts::text(whatKey);
    if (!object.isEmpty())
        text += QStringLiteral(": ") + object;
    if (line > 0)
        text += QStringLiteral(", %1 %2").arg(ReportTexts::text(QStringLiteral("reperrline"))).arg(line);
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return ReportError(text);
}

} // namespace ovrep
