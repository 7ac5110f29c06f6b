// Texts of report objects: [expressions], aggregates (SUM, COUNT, AVG, MIN, MAX) and value formats.
#include "ReportEngine.h"

#include "net/OvDecimal.h"
#include "ReportScript.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace ovrep
{
double reportNumber(const QVariant &v)
{
    if (v.userType() == qMetaTypeId<ovnet::OvDecimal>())
        return v.value<ovnet::OvDecimal>().toDouble();
    return v.toDouble();
}

namespace
{

// True only for Int, LongLong, Double and the decimal type; strings holding digits do not count
// here.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return true;
    default:
        return v.userType() == qMetaTypeId<ovnet::OvDecimal>();
    }
}

// Index just past the bracket or parenthesis closing the one at `open`, or -1.
int closing(const QString &s, int open, QChar opening, QChar close)
{
    // `open` must hold `opening`; depth counts nesting, so for "[a[b]c]" with open 0 it goes 1, 2,
    // 1, 0 and the result is 7.
    int depth = 0;
    for (int i = open; i < s.size(); ++i) {
        if (s.at(i) == opening)
            ++depth;
        else if (s.at(i) == close && --depth == 0)
            return i + 1;
    }
    return -1;
}

} // namespace

// An explicit "number:N" or "date:..." format applies only when the value fits it; otherwise
// dates, decimals and doubles get the fixed spellings below and anything else its plain text. Null
// or invalid gives an empty string.
QString formatReportValue(const QVariant &value, const QString &format)
{
    if (!value.isValid() || value.isNull())
        return QString();
    static const QLocale ru(QLocale::Russian, QLocale::Russia);
    bool numeric = isNumber(value);
    // A string that parses as a double still takes a "number:" format.
    if (!numeric && value.typeId() == QMetaType::QString)
        value.toString().toDouble(&numeric);
    if (format.startsWith(QLatin1String("number:")) && numeric) {
        // 1234.5 with "number:2" gives "1 234,50", with any non-breaking space in the result made
        // a plain one; a non-number after the colon means 0 decimals.
        const int decimals = format.mid(7).toInt();
        return ru.toString(reportNumber(value), 'f', decimals).replace(QChar(0x00A0), QLatin1Char(' '));
    }
    const bool isDate = value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime;
    if (format.startsWith(QLatin1String("date:")) && isDate)
        return value.toDateTime().toString(format.mid(5));
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        // Exactly 00:00 is shown as a date alone; any other time adds hours and minutes.
        return dt.toString(dt.time() == QTime(0, 0) ? QStringLiteral("dd.MM.yyyy")
                                                    : QStringLiteral("dd.MM.yyyy hh:mm"));
    }
    if (value.userType() == qMetaTypeId<ovnet::OvDecimal>())
        return value.value<ovnet::OvDecimal>().toString().replace(QLatin1Char('.'), QLatin1Char(','));
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        // Whole doubles under 1e15 print as integers, so 3.0 gives "3"; others take six decimals
        // with trailing zeros cut, so 2.5 gives "2,500000" and then "2,5".
        if (d == double(qint64(d)) && qAbs(d) < 1e15)
            return QString::number(qint64(d));
        return ru.toString(d, 'f', 6)
            .remove(QRegularExpression(QStringLiteral("0+$")))
            .replace(QChar(0x00A0), u' ');
    }
    return value.toString();
}

// Avg with nothing added gives 0.0 rather than dividing by zero; Min and Max stay an invalid
// QVariant until a value arrives.
QVariant ReportEngine::Aggregate::value() const
{
    switch (kind) {
    case Count:
        return count;
    case Avg:
        return count ? sum / double(count) : 0.0;
    case Min:
    case Max:
        return extreme;
    default:
        return sum;
    }
}

void ReportEngine::Aggregate::add(const QVariant &v)
{
    // Only Count also counts null and invalid values, so over three rows with one empty COUNT
    // gives 3 while AVG divides by 2.
    if (kind != Count && (v.isNull() || !v.isValid()))
        return;
    ++count;
    sum += reportNumber(v);
    // Numbers are compared and kept as doubles; any other value as its string, so text gets the
    // alphabetically first or last.
    if ((kind == Min || kind == Max) && isNumber(v)) {
        const bool better = !extreme.isValid() ||
                            (kind == Min ? reportNumber(v) < reportNumber(extreme) : reportNumber(v) > reportNumber(extreme));
        if (better)
            extreme = reportNumber(v);
    } else if (kind == Min || kind == Max) {
        const QString s = v.toString();
        if (!extreme.isValid() || (kind == Min ? s < extreme.toString() : s > extreme.toString()))
            extreme = s;
    }
}

// Kind, group and handle are kept, only the running state clears.
void ReportEngine::Aggregate::reset()
{
    sum = 0;
    count = 0;
    extreme = QVariant();
}

// Each SUM, COUNT, AVG, MIN or MAX call becomes "__aggv[i]", i being the new entry's index in
// m_aggregates, which is also recorded in the text for expand; "SUM(price) * 2" becomes "__aggv[5]
// * 2" when five aggregates exist.
QString ReportEngine::compileExpression(QString expression, int group, CompiledText &text,
                                        const ReportObject &o)
{
    static const QRegularExpression call(QStringLiteral("\\b(SUM|COUNT|AVG|MIN|MAX)\\s*\\("));
    static const QStringList kinds = {QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("AVG"),
                                      QStringLiteral("MIN"), QStringLiteral("MAX")};
    // The search resumes at the inserted "__aggv[", which the pattern cannot match, so the next
    // call to the right is found next.
    for (auto m = call.match(expression); m.hasMatch(); m = call.match(expression, m.capturedStart())) {
        const int open = int(m.capturedEnd()) - 1;
        const int end = closing(expression, open, u'(', u')');
        if (end < 0)
            break;
        Aggregate a;
        // The kind is the name's position in `kinds`: SUM 0, COUNT 1, AVG 2, MIN 3, MAX 4.
        a.kind = Aggregate::Kind(kinds.indexOf(m.captured(1)));
        a.group = group;
        // `end` is past the closing parenthesis, hence minus two; an empty argument, as in
        // COUNT(), compiles nothing.
        const QString inner = expression.mid(open + 1, end - open - 2).trimmed();
        if (!inner.isEmpty())
            a.handle = m_script.compile(inner, o.name, o.line);
        m_aggregates.push_back(a);
        const int index = int(m_aggregates.size()) - 1;
        text.aggregates << index;
        expression.replace(m.capturedStart(), end - m.capturedStart(),
                           QStringLiteral("__aggv[%1]").arg(index));
    }
    return expression;
}

// "Total: [SUM(x)] items" gives the literal "Total: ", an aggregate part and the literal " items";
// the result is stored under the object's address.
void ReportEngine::compile(const ReportObject &o, int group)
{
    CompiledText text;
    const QString &s = o.text;
    static const QRegularExpression pureAggregate(QStringLiteral("^__aggv\\[(\\d+)\\]$"));
    int pos = 0;
    while (pos < s.size()) {
        const int open = int(s.indexOf(u'[', pos));
        const int end = open < 0 ? -1 : closing(s, open, u'[', u']');
        // No further '[' or one never closed: the rest, brackets included, stays literal.
        if (end < 0) {
            text.parts.append({s.mid(pos), -1, -1, {}});
            break;
        }
        if (open > pos)
            text.parts.append({s.mid(pos, open - pos), -1, -1, {}});
        const QString expression = s.mid(open + 1, end - open - 2);
        // Once any expression names TotalPages the text stays deferred.
        text.deferred = text.deferred || expression.contains(QLatin1String("TotalPages"));
        const QString rewritten = compileExpression(expression, group, text, o).trimmed();
        Part part{{}, -1, -1, o.format};
        const auto pure = pureAggregate.match(rewritten);
        // A lone aggregate is read directly, skipping the script and keeping the value's own type
        // for formatting.
        if (pure.hasMatch())
            part.aggregate = pure.captured(1).toInt();
        else
            part.handle = m_script.compile(rewritten, o.name, o.line);
        text.parts.append(part);
        pos = end;
    }
    m_compiled.insert(&o, text);
}

// The text's aggregates are copied into the script's global __aggv first, because rewritten
// expressions read them there.
QString ReportEngine::expand(const CompiledText &text, QVariant *single)
{
    if (!text.aggregates.isEmpty()) {
        QJSValue values = m_script.engine().globalObject().property(QStringLiteral("__aggv"));
        for (int i : text.aggregates)
            values.setProperty(quint32(i), m_script.toScript(m_aggregates.at(size_t(i)).value()));
    }
    QString out;
    QVariant last;
    for (const Part &p : text.parts) {
        if (p.handle < 0 && p.aggregate < 0) {
            out += p.literal;
            continue;
        }
        // `last` holds the latest computed value; for a one-part text it goes back through
        // `single`, which must not be null, and a lone literal leaves it invalid.
        last = p.aggregate >= 0 ? m_aggregates.at(size_t(p.aggregate)).value() : m_script.evaluate(p.handle);
        out += formatReportValue(last, p.format);
    }
    *single = text.parts.size() == 1 ? last : QVariant();
    return out;
}

} // namespace ovrep
