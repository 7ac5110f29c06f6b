// Choosing an export by the file's extension, writing it beside the target and renaming it at the end,
// and the picture exports.
#include "ReportExport.h"

#include "PageRenderer.h"
#include "PreparedReportFile.h"
#include "ReportError.h"
#include "ReportTexts.h"

#include <cstdio>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMutex>
#include <QSaveFile>
#include <QThreadPool>

namespace ovrep
{

const QList<ReportExport::Filter> &ReportExport::filters()
{
    static const QList<Filter> all = {
        {QStringLiteral("pdf"), QStringLiteral("repfilterpdf")},
        {QStringLiteral("xlsx"), QStringLiteral("repfilterxlsx")},
        {QStringLiteral("ods"), QStringLiteral("repfilterods")},
        {QStringLiteral("odt"), QStringLiteral("repfilterodt")},
        {QStringLiteral("csv"), QStringLiteral("repfiltercsv")},
        {QStringLiteral("html"), QStringLiteral("repfilterhtml")},
        {QStringLiteral("txt"), QStringLiteral("repfiltertxt")},
        {QStringLiteral("rtf"), QStringLiteral("repfilterrtf")},
        {QStringLiteral("png"), QStringLiteral("repfilterpng")},
        {QStringLiteral("jpg"), QStringLiteral("repfilterjpg")},
        {QStringLiteral("tiff"), QStringLiteral("repfiltertiff")},
    };
    return all;
}

namespace
{
// Spellings of the same formats people also type.
QString canonical(const QString &suffix)
{
    const QString s = suffix.toLower();
    if (s == QLatin1String("htm"))
        return QStringLiteral("html");
    if (s == QLatin1String("jpeg"))
        return QStringLiteral("jpg");
    if (s == QLatin1String("tif"))
        return QStringLiteral("tiff");
    if (s == QLatin1String("text"))
        return QStringLiteral("txt");
    return s;
}

void write(const PreparedReport &report, const QString &path, const QString &title, const QString &format)
{
    if (format == QLatin1String("pdf"))
        ReportExport::toPdf(report, path, title);
    else if (format == QLatin1String("xlsx"))
        ReportExport::toXlsx(report, path);
    else if (format == QLatin1String("ods"))
        ReportExport::toOds(report, path);
    else if (format == QLatin1String("odt"))
        ReportExport::toOdt(report, path, title);
    else if (format == QLatin1String("csv"))
        ReportExport::toCsv(report, path);
    else if (format == QLatin1String("html"))
        ReportExport::toHtml(report, path, title);
    else if (format == QLatin1String("txt"))
        ReportExport::toText(report, path);
    else if (format == QLatin1String("rtf"))
        ReportExport::toRtf(report, path);
    else if (format == QLatin1String("orp"))
        PreparedReportFile::saveToFile(report, title, path);
}
} // namespace

bool ReportExport::knows(const QString &suffix)
{
    const QString s = canonical(suffix);
    if (s == QLatin1String("orp"))
        return true;
    return std::any_of(filters().cbegin(), filters().cend(), [&s](const Filter &f) { return f.suffix == s; });
}

void ReportExport::toFile(const PreparedReport &report, const QString &fileName, const QString &title,
                          const QString &suffix)
{
    const QString format = canonical(suffix.isEmpty() ? QFileInfo(fileName).suffix() : suffix);
    if (!knows(format))
        throw ReportError::at(QStringLiteral("repunknownformat"), format.isEmpty() ? fileName : format, 0,
                              {});
    if (format == QLatin1String("png") || format == QLatin1String("jpg") || format == QLatin1String("tiff")) {
        toImages(report, fileName, format.toLatin1());
        return;
    }
    // Written under a temporary name in the same folder and renamed at the end: a failed or stopped
    // export never leaves a half file, nor destroys the one it would have replaced.
    // The writer creates the file itself, so it gets the user's usual permissions.
    const QFileInfo target(fileName);
    static QAtomicInt counter;
    const QString part = target.absolutePath() + QStringLiteral("/.%1.%2-%3.part")
                                                     .arg(target.fileName())
                                                     .arg(QCoreApplication::applicationPid())
                                                     .arg(counter.fetchAndAddRelaxed(1));
    QFile::remove(part);
    try {
        write(report, part, title, format);
    } catch (const ReportError &e) {
        QFile::remove(part);
        throw ReportError(QString(e.message()).replace(part, fileName)); // the user knows only that name
    }
    // rename(2) replaces the old file in one step: it stays whole until the new one is.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(fileName).constData()) != 0) {
        QFile::remove(part);
        throw ReportError::at(QStringLiteral("reperrwrite"), fileName, 0, {});
    }
}

QStringList ReportExport::pageFileNames(const QString &fileName, int pageCount)
{
    if (pageCount <= 1)
        return {fileName};
    const QFileInfo info(fileName);
    const QString stem = info.path() + u'/' + info.completeBaseName();
    QStringList names;
    for (int i = 1; i <= pageCount; ++i)
        names << QStringLiteral("%1_%2.%3").arg(stem).arg(i).arg(info.suffix());
    return names;
}

namespace
{
// One page as a picture file; the reason when it cannot be written.
QString writePage(const PreparedPage &page, const QString &name, const QByteArray &format)
{
    constexpr double zoom = 150.0 / 96.0;
    // Three bytes a pixel: a third less to compress than the painting surface's four.
    const QImage image = PageRenderer::image(page, zoom).convertToFormat(QImage::Format_RGB888);
    QSaveFile file(name);
    QImageWriter writer(&file, format == "jpg" ? QByteArray("jpeg") : format);
    if (format == "jpg")
        writer.setQuality(90);
    if (format == "tiff")
        writer.setCompression(1); // LZW
    if (format == "png")
        writer.setQuality(70); // faster deflate, files a few per cent larger
    if (!file.open(QIODevice::WriteOnly) || !writer.write(image) || !file.commit())
        return writer.error() != QImageWriter::UnknownError ? writer.errorString() : file.errorString();
    return {};
}
} // namespace

void ReportExport::toImages(const PreparedReport &report, const QString &fileName, const QByteArray &format)
{
    const QStringList names = pageFileNames(fileName, int(report.pages.size()));
    // Pages are painted and compressed on every core at once; each has its own image and file.
    QMutex lock;
    QString failedName, why;
    QThreadPool pool;
    for (int i = 0; i < report.pages.size(); ++i)
        pool.start([&, i] {
            const QString problem = writePage(report.pages.at(i), names.at(i), format);
            const QMutexLocker locked(&lock);
            if (!problem.isEmpty() && failedName.isEmpty()) {
                failedName = names.at(i);
                why = problem;
            }
        });
    pool.waitForDone();
    if (!failedName.isEmpty())
        throw ReportError::at(QStringLiteral("reperrwrite"), failedName, 0, why);
}

} // namespace ovrep
