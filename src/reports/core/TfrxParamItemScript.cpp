// Script access to report parameter items.
#include "TfrxParamItemScript.h"

#include "reports/engine/ReportDefinition.h"
#include "TFunctions.h"

TfrxParamItemScript::TfrxParamItemScript(ovrep::ReportParamItem &item, QObject *parent)
    : QObject(parent), FItem(item)
{
}

// Builds a getter and setter from a property name, which is also the name passed to TFunctions, so
// AsString reads GetProp(item, "AsString").
#define OV_PARAM_PROPERTY(name)                                                                              \
    QVariant TfrxParamItemScript::name() const                                                               \
    {                                                                                                        \
        return TFunctions::GetProp(FItem, QStringLiteral(#name));                                            \
    }                                                                                                        \
    void TfrxParamItemScript::Set##name(const QVariant &value)                                               \
    {                                                                                                        \
        TFunctions::SetProp(FItem, QStringLiteral(#name), value);                                            \
    }
// Expands once for each of the ten names in the list, giving a getter and setter for every
// writable property.
OV_PARAM_ITEM_PROPERTIES(OV_PARAM_PROPERTY)
#undef OV_PARAM_PROPERTY

QVariant TfrxParamItemScript::IsNull() const
{
    // IsNull goes through the same lookup but has no setter.
    return TFunctions::GetProp(FItem, QStringLiteral("IsNull"));
}
