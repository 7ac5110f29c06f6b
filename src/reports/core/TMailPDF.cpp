// Export to PDF and e-mail: the mail folder, file names and the mail program.
#include "TMailPDF.h"

#include "text/TextLoading.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QString TMailPDF::Folder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/mailpdf/");
    // The folder is made on every call, so a caller can write into it straight away.
    QDir().mkpath(folder);
    return folder;
}

void TMailPDF::CleanFolder()
{
    QDir dir(Folder());
    // Only files are removed, hidden ones included; subfolders stay.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
}

QString TMailPDF::FileName(const QString &folder, const QString &caption, const QString &sendMailFileName,
                           const QDateTime &now)
{
    // Replaces the last extension: "report.xls" becomes "report.pdf". A name whose only dot is the
    // first character keeps it and gets ".pdf" appended.
    const auto withPdf = [](const QString &name) {
        const int dot = name.lastIndexOf(u'.');
        return (dot > 0 ? name.left(dot) : name) + QStringLiteral(".pdf");
    };
    QString bare = sendMailFileName.trimmed();
    // Whatever follows the last slash or backslash: "a/b\\c.txt" gives "c.txt".
    bare = bare.mid(qMax(bare.lastIndexOf(u'/'), bare.lastIndexOf(u'\\')) + 1);
    if (!bare.isEmpty() && bare != QLatin1String(".") && bare != QLatin1String(".."))
        return folder + withPdf(bare);
    QString name = caption;
    // For example, a caption "Просмотр: Отчёт 1.2" becomes "Отчёт 1 2" after trimming, and then
    // "Отчёт_1_2.pdf".
    name.remove(QStringLiteral("Просмотр:")).remove(u':').replace(u'.', u' ');
    // Separators would make the name a path below (or above) the folder.
    name.remove(u'/').remove(u'\\');
    name = name.trimmed();
    if (name.isEmpty())
        name = now.toString(QStringLiteral("ddMMyyyy_hhmmss"));
    name.replace(u' ', u'_');
    return folder + name + QStringLiteral(".pdf");
}

int TMailPDF::Send(const QString &pdf, const TMessage &message)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty())
        return NoMailProgram;
    // Subject and body go along only when there is an address.
    QStringList args{QStringLiteral("--attach"), pdf};
    if (!message.Address.isEmpty()) {
        args << QStringLiteral("--subject") << message.Subject << QStringLiteral("--body") << message.Text;
        // An address is never taken for one of the program's options.
        if (!message.Address.startsWith(u'-'))
            args << message.Address;
    }
    // Only the start of the process is judged; what the mail program later does with the letter is
    // not seen here.
    return QProcess::startDetached(program, args) ? Sent : Failure;
}

QString TMailPDF::ResultText(int result, const QString &fileName)
{
    switch (result) {
    case Sent:
        return QString();
    case NoMailProgram:
        // The path is shown with native separators so the user can find the file and attach it by
        // hand.
        return TextByKey(QStringLiteral("mailnoprogram")).arg(QDir::toNativeSeparators(fileName));
    // These results have texts of their own; any number not listed gets the text for Failure.
    case 1:
    case 3:
    case 5:
    case 13:
    case 25:
        return TextByKey(QStringLiteral("mailresult%1").arg(result));
    case 11:
    case 12:
        return TextByKey(QStringLiteral("mailresult%1").arg(result)).arg(fileName);
    default:
        return TextByKey(QStringLiteral("mailresult2"));
    }
}
