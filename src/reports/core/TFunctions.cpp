// Registration and dispatchers of the script function library.
#include "TFunctions.h"

#include "dataaccess/ovDateUtils.h"
#include "dataaccess/ovStrUtils.h"
#include "net/ovCodePages.h"
#include "net/OvError.h"
#include "reports/engine/ReportScript.h"

#include <QDateTime>
#include <QJSEngine>

using namespace ovutil;

namespace
{
// The same key adds the module and removes it again.
const QString kModule = QStringLiteral("TFunctions");

// A missing argument is an invalid QVariant and reads as an empty string.
QString arg(const QVariantList &p, int i)
{
    return p.value(i).toString();
}

// The value goes through double and is truncated toward zero: "3.9" gives 3, while a missing or
// non-numeric argument gives 0.
qint64 num(const QVariantList &p, int i)
{
    return qint64(p.value(i).toDouble());
}

// Only the first character serves as the separator argument, and an empty argument stays empty.
QString firstChar(const QVariantList &p, int i)
{
    return arg(p, i).left(1);
}

// Date and date-time values become day numbers, with a QDate taken at midnight. Any other value is
// read as a day number already.
TDateTime dayNumber(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return DateTimeToDayNumber(v.toDateTime());
    return v.toDouble();
}
} // namespace

// The engine is the parent, so the object lives as long as the engine.
TFunctions::TFunctions(ovrep::ReportScript &script) : QObject(&script.engine()), FScript(script)
{
    QJSEngine &engine = script.engine();
    // Each entry is a [group, name] pair, which the installer below reads as e[0] and e[1].
    QJSValue names = engine.newArray();
    quint32 i = 0;
    for (const TRegisteredFunction &f : Registered()) {
        QJSValue entry = engine.newArray(2);
        entry.setProperty(0, int(f.group));
        entry.setProperty(1, f.name);
        names.setProperty(i++, entry);
    }
    // For each pair, a global function of that name forwards to call with its group, the
    // upper-cased name and the arguments as an array. A function registered as PadL, called as
    // PadL("7", 3, "0"), arrives as call(group, "PADL", ["7", 3, "0"]). A name listed twice keeps
    // its last group.
    const QJSValue install = engine.evaluate(
        QStringLiteral("(function (o, list, global) { list.forEach(function (e) { var g = e[0], n = e[1];"
                       " global[n] = function () { return o.call(g, n.toUpperCase(), "
                       "Array.prototype.slice.call(arguments)); };"
                       " }); })"));
    // The object has a parent, so wrapping it keeps the engine from taking ownership, and its
    // invokable call becomes reachable from script.
    install.call({engine.newQObject(this), names, engine.globalObject()});
}

void TFunctions::Install()
{
    // Each new script runs this factory and gets its own instance.
    ovrep::ReportScript::addModule(kModule, [](ovrep::ReportScript &script) { new TFunctions(script); });
}

void TFunctions::Uninstall()
{
    ovrep::ReportScript::removeModule(kModule);
}

void TFunctions::raise(const QString &message)
{
    // Sets a pending exception in the engine, which the script sees once the native call returns.
    FScript.engine().throwError(message);
}

QVariant TFunctions::call(int group, const QString &upperName, const QVariantList &params)
{
    try {
        // Any group other than File or Str goes to the date dispatcher.
        switch (group) {
        case FileGroup:
            return CallFileMethod(upperName, params);
        case StrGroup:
            return CallStrMethod(upperName, params);
        default:
            return CallDateMethod(upperName, params);
        }
    } catch (const ovnet::OvError &e) {
        // OvError from a dispatcher, such as SumWord's, becomes a script exception, and the empty
        // result below is returned with it. Other exception types are not caught here.
        raise(e.message());
    }
    return QVariant();
}

QVariant TFunctions::CallDateMethod(const QString &, const QVariantList &)
{
    return QVariant(); // the date group is registered without handlers
}

// Names are compared in turn and the first match answers. An unknown name yields an empty
// QVariant.
QVariant TFunctions::CallStrMethod(const QString &m, const QVariantList &p)
{
    // Counts and positions are returned as qint64 so the script receives numbers.
    if (m == QLatin1String("WORDCOUNT"))
        return qint64(WordCount(arg(p, 0), firstChar(p, 1)));
    if (m == QLatin1String("WORDPOSITION"))
        return qint64(WordPosition(num(p, 0), arg(p, 1), firstChar(p, 2)));
    if (m == QLatin1String("EXTRACTWORD"))
        return ExtractWord(num(p, 0), arg(p, 1), firstChar(p, 2));
    // The amount keeps its fraction here, unlike the truncating num.
    if (m == QLatin1String("SUMWORD"))
        return SumWord(p.value(0).toDouble());
    if (m == QLatin1String("INTEGERWORD"))
        return IntegerWord(num(p, 0));
    if (m == QLatin1String("UPPER"))
        return Upper(arg(p, 0));
    if (m == QLatin1String("LOWER"))
        return Lower(arg(p, 0));
    if (m == QLatin1String("PRETTY"))
        return Pretty(arg(p, 0));
    if (m == QLatin1String("PRETTYEVERYWORD"))
        return PrettyEveryWord(arg(p, 0));
    if (m == QLatin1String("SUBSTR"))
        return SubStr(arg(p, 0), num(p, 1), num(p, 2));
    if (m == QLatin1String("REPLICATE"))
        return Replicate(arg(p, 0), num(p, 1));
    if (m == QLatin1String("EMPTY"))
        return Empty(arg(p, 0));
    if (m == QLatin1String("PADL"))
        return PadL(arg(p, 0), num(p, 1), arg(p, 2));
    if (m == QLatin1String("PADR"))
        return PadR(arg(p, 0), num(p, 1), arg(p, 2));
    if (m == QLatin1String("PADC"))
        return PadC(arg(p, 0), num(p, 1), arg(p, 2));
    if (m == QLatin1String("STRREPLACE"))
        return StrReplace(arg(p, 0), arg(p, 1), arg(p, 2));
    if (m == QLatin1String("STRREPLICATE"))
        return StrReplicate(arg(p, 0), num(p, 1));
    if (m == QLatin1String("STRRIGHT"))
        return StrRight(arg(p, 0), num(p, 1));
    if (m == QLatin1String("STRLEFT"))
        return StrLeft(arg(p, 0), num(p, 1));
    if (m == QLatin1String("STRPHONE"))
        return StrPhone(arg(p, 0));
    if (m == QLatin1String("STRPHONECODE"))
        return StrPhoneCode(arg(p, 0));
    if (m == QLatin1String("STRPHONENUMBER"))
        return StrPhoneNumber(arg(p, 0));
    if (m == QLatin1String("ISDIGIT"))
        return IsDigit(p.value(0));
    if (m == QLatin1String("ISALPHA"))
        return IsAlpha(arg(p, 0));
    // DTOS accepts either a date or a day number. STOD turns its day number back into a date.
    if (m == QLatin1String("DTOS"))
        return Dtos(dayNumber(p.value(0)));
    if (m == QLatin1String("STOD"))
        return DayNumberToDate(StoD(arg(p, 0)));
    if (m == QLatin1String("STRNOW"))
        return StrNow();
    if (m == QLatin1String("STRTRAN"))
        return StrTran(arg(p, 0), arg(p, 1), arg(p, 2));
    // Each UTF-8 byte becomes one Latin-1 character, so a two-byte character turns into two
    // characters.
    if (m == QLatin1String("ANSITOUTF8"))
        return QString::fromLatin1(arg(p, 0).toUtf8());
    // The text's cp1251 bytes are decoded as UTF-8.
    if (m == QLatin1String("UTF8TOANSI"))
        return QString::fromUtf8(ToCp1251(arg(p, 0)));
    if (m == QLatin1String("STRTRANWORD"))
        return StrTranWord(arg(p, 0), arg(p, 1), arg(p, 2));
    if (m == QLatin1String("STRTRANWORDNOUPPER"))
        return StrTranWordNoUpper(arg(p, 0), arg(p, 1), arg(p, 2));
    // The third argument, a start position, is truncated like every other num argument.
    if (m == QLatin1String("POSAT"))
        return qint64(PosAt(arg(p, 0), arg(p, 1), num(p, 2)));
    if (m == QLatin1String("AT"))
        return qint64(At(arg(p, 0), arg(p, 1)));
    if (m == QLatin1String("OCCURS"))
        return qint64(Occurs(arg(p, 0), arg(p, 1)));
    if (m == QLatin1String("ANSITOOEMSTR"))
        return AnsiToOemStr(arg(p, 0));
    if (m == QLatin1String("OEMTOANSISTR"))
        return OemToAnsiStr(arg(p, 0));
    return QVariant();
}
