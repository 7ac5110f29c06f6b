// The registry of report query components.
#include "ReportQuery.h"

#include <QMap>

namespace ovrep
{
namespace
{
// A function-local static is built on first use, so registration from any static initialiser finds
// the map ready; QMap keeps classNames sorted by name.
QMap<QString, ReportQuery::Factory> &registry()
{
    static QMap<QString, ReportQuery::Factory> classes;
    return classes;
}
} // namespace

void ReportQuery::registerClass(const QString &className, const Factory &factory)
{
    // A second registration under the same name replaces the earlier factory.
    registry().insert(className, factory);
}

void ReportQuery::unregisterClass(const QString &className)
{
    registry().remove(className);
}

QStringList ReportQuery::classNames()
{
    return registry().keys();
}

std::unique_ptr<ReportQuery> ReportQuery::create(const QString &className)
{
    const auto it = registry().constFind(className);
    return it == registry().constEnd() ? nullptr : (*it)();
}

} // namespace ovrep
