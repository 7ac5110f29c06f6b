// The inspector's property tables.
#include "ReportProperties.h"

#include "reports/engine/ReportFileNames.h"

namespace ReportProperties
{
namespace
{
// At most 10 significant digits in the shortest form: 12.5 gives "12.5", 100 gives "100", 1e12
// gives "1e+12".
QString num(double v)
{
    return QString::number(v, 'g', 10);
}

// The "1"/"0" form that setFlag reads back as true/false.
QString flag(bool v)
{
    return v ? QStringLiteral("1") : QStringLiteral("0");
}

// The target changes only when the text parses and is at least min; "-3" with min 0 or "abc"
// returns false and leaves it untouched.
bool setNumber(double &target, const QString &value, double min = 0)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (ok && v >= min)
        target = v;
    return ok && v >= min;
}

// "1" or "true" in any case gives true; anything else, "yes" and "" included, gives false, and no
// value is ever rejected.
bool setFlag(bool &target, const QString &value)
{
    target = value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return true;
}
} // namespace

// Every name listed here is one Set accepts for an object, in the inspector's fixed order.
List Of(const ovrep::ReportObject &o)
{
    return {{"Name", o.name},
            {"Left", num(o.rect.left())},
            {"Top", num(o.rect.top())},
            {"Width", num(o.rect.width())},
            {"Height", num(o.rect.height())},
            {"Text", o.text},
            {"Font", o.fontFamily},
            {"FontSize", num(o.fontSize)},
            {"Bold", flag(o.bold)},
            {"Italic", flag(o.italic)},
            {"HAlign", ovrep::hAlignName(o.align)},
            {"VAlign", ovrep::vAlignName(o.align)},
            {"Stretch", flag(o.stretch)},
            {"Frame", flag(o.frame)},
            {"Format", o.format},
            {"Tag", o.tag}};
}

// Names match case-sensitively. Text properties take any value. HAlign and VAlign share one
// alignment, so setting either rebuilds it from the new name plus the current name of the other.
bool Set(ovrep::ReportObject &o, const QString &name, const QString &value)
{
    QRectF &r = o.rect;
    // Geometry is parsed into this scratch value first; the comma expressions then move or resize
    // the rectangle only on success, where moveLeft/moveTop keep the size and setWidth/setHeight
    // keep the top-left corner.
    double v = 0;
    if (name == QLatin1String("Name"))
        o.name = value;
    else if (name == QLatin1String("Left"))
        return setNumber(v, value) && (r.moveLeft(v), true);
    else if (name == QLatin1String("Top"))
        return setNumber(v, value) && (r.moveTop(v), true);
    else if (name == QLatin1String("Width"))
        return setNumber(v, value) && (r.setWidth(v), true);
    else if (name == QLatin1String("Height"))
        return setNumber(v, value) && (r.setHeight(v), true);
    else if (name == QLatin1String("Text"))
        o.text = value;
    else if (name == QLatin1String("Font"))
        o.fontFamily = value;
    else if (name == QLatin1String("FontSize"))
        return setNumber(o.fontSize, value, 1);
    else if (name == QLatin1String("Bold"))
        return setFlag(o.bold, value);
    else if (name == QLatin1String("Italic"))
        return setFlag(o.italic, value);
    else if (name == QLatin1String("HAlign"))
        o.align = ovrep::alignmentOf(value, ovrep::vAlignName(o.align));
    else if (name == QLatin1String("VAlign"))
        o.align = ovrep::alignmentOf(ovrep::hAlignName(o.align), value);
    else if (name == QLatin1String("Stretch"))
        return setFlag(o.stretch, value);
    else if (name == QLatin1String("Frame"))
        return setFlag(o.frame, value);
    else if (name == QLatin1String("Format"))
        o.format = value;
    else if (name == QLatin1String("Tag"))
        o.tag = value;
    else
        return false;
    // Reached only by the plain text and alignment branches.
    return true;
}

List Of(const ovrep::ReportBand &b)
{
    // Type is shown by its kind name and read back through bandKindOf in Set.
    return {{"Name", b.name},
            {"Type", ovrep::bandKindName(b.kind)},
            {"Height", num(b.height)},
            {"Dataset", b.dataset},
            {"Condition", b.condition},
            {"Child", b.child},
            {"OnBeforePrint", b.onBeforePrint},
            {"KeepTogether", flag(b.keepTogether)},
            {"StartNewPage", flag(b.startNewPage)}};
}

bool Set(ovrep::ReportBand &b, const QString &name, const QString &value)
{
    // Filled by bandKindOf for the Type row; it stays true for every other name.
    bool known = true;
    if (name == QLatin1String("Name"))
        b.name = value;
    else if (name == QLatin1String("Type")) {
        // An unknown type name leaves the band's kind as it was and returns false.
        const ovrep::BandKind kind = ovrep::bandKindOf(value, &known);
        if (known)
            b.kind = kind;
        return known;
    } else if (name == QLatin1String("Height"))
        return setNumber(b.height, value);
    else if (name == QLatin1String("Dataset"))
        b.dataset = value;
    else if (name == QLatin1String("Condition"))
        b.condition = value;
    else if (name == QLatin1String("Child"))
        b.child = value;
    else if (name == QLatin1String("OnBeforePrint"))
        b.onBeforePrint = value;
    else if (name == QLatin1String("KeepTogether"))
        return setFlag(b.keepTogether, value);
    else if (name == QLatin1String("StartNewPage"))
        return setFlag(b.startNewPage, value);
    else
        return false;
    return true;
}

List Of(const ovrep::ReportPage &p)
{
    // Landscape is a flag of its own; the paper sizes are shown as stored.
    return {{"Name", p.name},
            {"PaperWidth", num(p.paperWidth)},
            {"PaperHeight", num(p.paperHeight)},
            {"Landscape", flag(p.landscape)},
            {"LeftMargin", num(p.leftMargin)},
            {"TopMargin", num(p.topMargin)},
            {"RightMargin", num(p.rightMargin)},
            {"BottomMargin", num(p.bottomMargin)}};
}

// Paper width and height must be at least 10 and margins at least 0; setting Landscape does not
// swap the paper sizes here.
bool Set(ovrep::ReportPage &p, const QString &name, const QString &value)
{
    if (name == QLatin1String("Name"))
        p.name = value;
    else if (name == QLatin1String("PaperWidth"))
        return setNumber(p.paperWidth, value, 10);
    else if (name == QLatin1String("PaperHeight"))
        return setNumber(p.paperHeight, value, 10);
    else if (name == QLatin1String("Landscape"))
        return setFlag(p.landscape, value);
    else if (name == QLatin1String("LeftMargin"))
        return setNumber(p.leftMargin, value);
    else if (name == QLatin1String("TopMargin"))
        return setNumber(p.topMargin, value);
    else if (name == QLatin1String("RightMargin"))
        return setNumber(p.rightMargin, value);
    else if (name == QLatin1String("BottomMargin"))
        return setNumber(p.bottomMargin, value);
    else
        return false;
    return true;
}

} // namespace ReportProperties
