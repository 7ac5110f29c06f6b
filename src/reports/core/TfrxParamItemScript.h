// A report query's parameter item as a script sees it: the registered properties, read through
// TFunctions::GetProp and written through TFunctions::SetProp.
#pragma once

#include <QObject>
#include <QVariant>

namespace ovrep
{
// Only referenced here, so the header does not need the report definition.
struct ReportParamItem;
}

// The writable properties, in the order they are registered.
#define OV_PARAM_ITEM_PROPERTIES(X)                                                                          \
    X(AsBoolean)                                                                                             \
    X(AsCurrency) X(AsDateTime) X(AsFloat) X(AsInteger) X(AsDate) X(AsTime) X(AsString) X(Bound) X(Text)

// Holds the item by reference: writes land in the report definition, and the wrapper must not
// outlive the item list it came from.
class TfrxParamItemScript : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant AsBoolean READ AsBoolean WRITE SetAsBoolean)
    Q_PROPERTY(QVariant AsCurrency READ AsCurrency WRITE SetAsCurrency)
    Q_PROPERTY(QVariant AsDateTime READ AsDateTime WRITE SetAsDateTime)
    Q_PROPERTY(QVariant AsFloat READ AsFloat WRITE SetAsFloat)
    Q_PROPERTY(QVariant AsInteger READ AsInteger WRITE SetAsInteger)
    Q_PROPERTY(QVariant AsDate READ AsDate WRITE SetAsDate)
    Q_PROPERTY(QVariant AsTime READ AsTime WRITE SetAsTime)
    Q_PROPERTY(QVariant AsString READ AsString WRITE SetAsString)
    Q_PROPERTY(QVariant Bound READ Bound WRITE SetBound)
    Q_PROPERTY(QVariant IsNull READ IsNull)
    Q_PROPERTY(QVariant Text READ Text WRITE SetText)
public:
    TfrxParamItemScript(ovrep::ReportParamItem &item, QObject *parent);

// Declares the same getter and setter pairs the source file's macro defines; the Q_PROPERTY lines
// are written by hand, so a name added to the list also needs its own Q_PROPERTY line to be
// visible to scripts.
#define OV_PARAM_ACCESSORS(name)                                                                             \
    QVariant name() const;                                                                                   \
    void Set##name(const QVariant &value);
    OV_PARAM_ITEM_PROPERTIES(OV_PARAM_ACCESSORS)
#undef OV_PARAM_ACCESSORS
    QVariant IsNull() const;

private:
    ovrep::ReportParamItem &FItem;
};
