// The registered properties of report parameter items.
#include "TFunctions.h"

#include "reports/engine/ReportDefinition.h"

#include <QDateTime>
#include <QLocale>

// Each property name maps to one reading of item.value; names outside the list fall through to the
// integer 0 below, so a script never gets an invalid value back.
QVariant TFunctions::GetProp(const ovrep::ReportParamItem &item, const QString &name)
{
    const QVariant &v = item.value;
    if (name == QLatin1String("IsNull"))
        return !v.isValid() || v.isNull();
    if (name == QLatin1String("Text") || name == QLatin1String("AsString"))
        return v.toString();
    if (name == QLatin1String("AsDateTime")) {
        // Values stored as something other than text are left to QVariant's own conversion to a
        // date and time.
        if (v.typeId() != QMetaType::QString)
            return v.toDateTime();
        // A text converts with the system's settings (day.month.year here).
        const QString text = v.toString().trimmed();
        // The longest format is tried first: a text with hours and minutes but no seconds fails
        // the first format and matches the second.
        for (const QString &format : {QStringLiteral("dd.MM.yyyy hh:mm:ss"),
                                      QStringLiteral("dd.MM.yyyy hh:mm"), QStringLiteral("dd.MM.yyyy")}) {
            const QDateTime dt = QDateTime::fromString(text, format);
            if (dt.isValid())
                return dt;
        }
        // Last resort: when no format matches, the result is an invalid QDateTime.
        return QDateTime::fromString(text, Qt::ISODate);
    }
    // These come back as stored, without conversion, so AsInteger of a value held as text still
    // gives the text.
    static const QStringList unchanged = {QStringLiteral("AsBoolean"), QStringLiteral("AsCurrency"),
                                          QStringLiteral("AsDate"),    QStringLiteral("AsFloat"),
                                          QStringLiteral("AsInteger"), QStringLiteral("AsTime")};
    if (unchanged.contains(name))
        return v;
    return 0; // Bound and any other name
}

// Setting a property also sets the item's dataType from the table; a name not in the table leaves
// the item unchanged.
void TFunctions::SetProp(ovrep::ReportParamItem &item, const QString &name, const QVariant &value)
{
    static const QList<std::pair<QString, QString>> types = {
        {QStringLiteral("AsBoolean"), QStringLiteral("Boolean")},
        {QStringLiteral("AsCurrency"), QStringLiteral("Currency")},
        {QStringLiteral("AsDateTime"), QStringLiteral("DateTime")},
        {QStringLiteral("AsFloat"), QStringLiteral("Float")},
        {QStringLiteral("AsInteger"), QStringLiteral("Integer")},
        {QStringLiteral("AsDate"), QStringLiteral("Date")},
        {QStringLiteral("AsTime"), QStringLiteral("Time")},
        {QStringLiteral("AsString"), QStringLiteral("String")},
        {QStringLiteral("Text"), QStringLiteral("String")}};
    for (const auto &[property, type] : types) {
        if (property != name)
            continue;
        // Only the String properties convert the value; the others store it as given, so the
        // value's type need not match dataType.
        item.value = type == QLatin1String("String") ? QVariant(value.toString()) : value;
        item.dataType = type;
        return;
    }
}
