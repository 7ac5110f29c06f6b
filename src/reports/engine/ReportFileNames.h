// The names report files use for kinds of bands and objects and for alignments.
#pragma once

#include "ReportDefinition.h"

namespace ovrep
{

const QStringList &bandKindNames();
QString bandKindName(BandKind kind);
BandKind bandKindOf(const QString &name, bool *ok = nullptr);
QString objectKindName(ObjectKind kind);
ObjectKind objectKindOf(const QString &name, bool *ok = nullptr);
Qt::Alignment alignmentOf(const QString &horizontal, const QString &vertical);
QString hAlignName(Qt::Alignment align);
QString vAlignName(Qt::Alignment align);

} // namespace ovrep
