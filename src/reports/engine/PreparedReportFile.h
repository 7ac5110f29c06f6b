// The prepared report's own file (".orp"): the laid-out pages, to be opened again without the data.
// Layout in FORMAT.md; the reader refuses anything damaged, truncated or newer than it knows.
#pragma once

#include "PreparedReport.h"

namespace ovrep
{

class PreparedReportFile
{
public:
    static constexpr quint16 Version = 1;
    static QByteArray save(const PreparedReport &report, const QString &title);
    // Throws ReportError ("repprepareddamaged" or "reppreparednewer"); `title` gets the report's name.
    static PreparedReport load(const QByteArray &bytes, QString *title = nullptr);

    static void saveToFile(const PreparedReport &report, const QString &title, const QString &fileName);
    static PreparedReport loadFromFile(const QString &fileName, QString *title = nullptr);
};

} // namespace ovrep
