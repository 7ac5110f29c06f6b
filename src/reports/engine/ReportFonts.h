// Which installed font a family named in a report file is drawn and measured with. Reports name
// Windows families; each maps to a metric-compatible free family the project installs, so a report
// paginates the same on every desk whatever else the machine has.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace ovrep
{

struct ReportObject;

class ReportFonts
{
public:
    // The families the designer offers, as report files store them.
    static QStringList offered();
    // Installed family for a stored name; an unknown family that is not installed falls back to
    // the default (the family of "Arial"), logged once per name.
    static QString installedFamily(const QString &stored);
    // The object's font at its point size, unhinted so text measures alike at every resolution.
    static QFont font(const ReportObject &o);
    static QFont font(const QString &stored, double pointSize, bool bold, bool italic);
};

} // namespace ovrep
