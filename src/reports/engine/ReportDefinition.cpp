// Variable look-up of a report definition.
#include "ReportDefinition.h"

namespace ovrep
{

// Returns a pointer into `variables`, matched without regard to case; with duplicate names the
// first one wins. The pointer holds only until the list changes.
const ReportVariable *ReportDefinition::findVariable(const QString &name) const
{
    for (const ReportVariable &v : variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

void ReportDefinition::setVariable(const QString &name, const QVariant &value, const QString &category)
{
    for (ReportVariable &v : variables) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            v.value = value;
            return;
        }
    }
    // Only a new variable takes `category`; an existing one keeps its own category and only gets
    // the value.
    ReportVariable added;
    added.name = name;
    added.category = category;
    added.value = value;
    variables.append(added);
}

} // namespace ovrep
