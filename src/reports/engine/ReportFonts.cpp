// Report font families: stored Windows names to the metric-compatible families install-deps.sh installs.
#include "ReportFonts.h"

#include "ReportDefinition.h"

#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QtDebug>

namespace ovrep
{
namespace
{
const QString kDefaultFamily = QStringLiteral("Liberation Sans");

struct Mapping {
    const char *stored;
    const char *installed;
};

// Same advance widths as the stored family, full Cyrillic (Debian: fonts-liberation2,
// fonts-crosextra-carlito). The first four are what the designer offers.
constexpr Mapping kMappings[] = {
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Calibri", "Carlito"},
    {"Arial Cyr", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Times New Roman Cyr", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Courier New Cyr", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
};
constexpr int kOffered = 4;

QString mapped(const QString &stored)
{
    for (const Mapping &m : kMappings)
        if (stored.compare(QLatin1String(m.stored), Qt::CaseInsensitive) == 0)
            return QLatin1String(m.installed);
    return {};
}
} // namespace

QStringList ReportFonts::offered()
{
    QStringList names;
    for (int i = 0; i < kOffered; ++i)
        names << QLatin1String(kMappings[i].stored);
    return names;
}

QString ReportFonts::installedFamily(const QString &stored)
{
    static QMutex mutex;
    static QHash<QString, QString> resolved;
    const QMutexLocker lock(&mutex);
    const auto it = resolved.constFind(stored);
    if (it != resolved.constEnd())
        return *it;
    QString family = mapped(stored);
    if (family.isEmpty())
        family = stored.trimmed();
    if (family.isEmpty() || !QFontDatabase::hasFamily(family)) {
        qWarning().noquote() << QStringLiteral("report font \"%1\" is not installed; using \"%2\"")
                                    .arg(stored, kDefaultFamily);
        family = kDefaultFamily;
    }
    resolved.insert(stored, family);
    return family;
}

QFont ReportFonts::font(const QString &stored, double pointSize, bool bold, bool italic)
{
    QFont f(installedFamily(stored));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    // Hinting follows the machine's font settings and would move line breaks between desks.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont ReportFonts::font(const ReportObject &o)
{
    return font(o.fontFamily, o.fontSize, o.bold, o.italic);
}

} // namespace ovrep
