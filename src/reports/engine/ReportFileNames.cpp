// Kind and alignment names of report files.
#include "ReportFileNames.h"

namespace ovrep
{

// The position of each name is the numeric value of its BandKind, so a new kind must go in at the
// same position as in the enum, or both naming and parsing shift.
const QStringList &bandKindNames()
{
    // Same order as BandKind.
    static const QStringList names = {QStringLiteral("ReportTitle"), QStringLiteral("ReportSummary"),
                                      QStringLiteral("PageHeader"),  QStringLiteral("PageFooter"),
                                      QStringLiteral("MasterData"),  QStringLiteral("GroupHeader"),
                                      QStringLiteral("GroupFooter"), QStringLiteral("Child")};
    return names;
}

QString bandKindName(BandKind kind)
{
    return bandKindNames().at(int(kind));
}

namespace
{
// indexOf gives -1 for a name not in the list; then *ok (when given) becomes false and the
// caller's fallback comes back, e.g. "Footer" yields MasterData from bandKindOf. Matching is exact
// and case-sensitive.
template <typename Kind> Kind kindOf(const QStringList &names, const QString &name, bool *ok, Kind otherwise)
{
    const int i = int(names.indexOf(name));
    if (ok)
        *ok = i >= 0;
    return i >= 0 ? Kind(i) : otherwise;
}

// Indexed by ObjectKind in the same way that band names are indexed by BandKind.
const QStringList &objectKindNames()
{
    static const QStringList names = {
        QStringLiteral("Text"),     QStringLiteral("Line"),    QStringLiteral("Rect"),
        QStringLiteral("Picture"),  QStringLiteral("Barcode"), QStringLiteral("CheckBox"),
        QStringLiteral("RichText"), QStringLiteral("Chart"),   QStringLiteral("CrossTab")};
    return names;
}
} // namespace

QString objectKindName(ObjectKind kind)
{
    return objectKindNames().at(int(kind));
}

BandKind bandKindOf(const QString &name, bool *ok)
{
    return kindOf(bandKindNames(), name, ok, BandKind::MasterData);
}

ObjectKind objectKindOf(const QString &name, bool *ok)
{
    return kindOf(objectKindNames(), name, ok, ObjectKind::Text);
}

// Unrecognised or empty names fall back to left and top, so ("Right", "") gives AlignRight |
// AlignTop.
Qt::Alignment alignmentOf(const QString &horizontal, const QString &vertical)
{
    Qt::Alignment a = Qt::AlignLeft;
    if (horizontal == QLatin1String("Center"))
        a = Qt::AlignHCenter;
    else if (horizontal == QLatin1String("Right"))
        a = Qt::AlignRight;
    if (vertical == QLatin1String("Center"))
        return a | Qt::AlignVCenter;
    if (vertical == QLatin1String("Bottom"))
        return a | Qt::AlignBottom;
    return a | Qt::AlignTop;
}

QString hAlignName(Qt::Alignment align)
{
    // The centre bit is tested first, so an alignment that carries both the centre and right bits
    // is named Center.
    if (align & Qt::AlignHCenter)
        return QStringLiteral("Center");
    return (align & Qt::AlignRight) ? QStringLiteral("Right") : QStringLiteral("Left");
}

QString vAlignName(Qt::Alignment align)
{
    if (align & Qt::AlignVCenter)
        return QStringLiteral("Center");
    return (align & Qt::AlignBottom) ? QStringLiteral("Bottom") : QStringLiteral("Top");
}

} // namespace ovrep
