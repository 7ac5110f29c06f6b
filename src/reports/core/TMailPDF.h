// Export to PDF and e-mail: where the PDF goes, what it is called, and handing it to the desktop's
// mail program with the file attached.
#pragma once

#include <QDateTime>
#include <QString>

class TMailPDF
{
public:
    // Results of the mail call as the mail interface numbers them; NoMailProgram is our own.
    enum { Sent = 0, Cancelled = 1, Failure = 2, NoMailProgram = -1 };
    struct TMessage {
        QString Address, Subject, Text;
    };

    // A folder of the user's own: the program's folder may be read-only and is shared.
    static QString Folder();
    // Files of earlier runs: a mail program may still read a file after the hand-over returned,
    // so they are removed only when the program starts next.
    static void CleanFolder();
    // The PDF's path: the bare name of `sendMailFileName` when given, else one made from the caption
    // (or the time when the caption leaves nothing); never a sub-path of `folder`.
    static QString FileName(const QString &folder, const QString &caption, const QString &sendMailFileName,
                            const QDateTime &now = QDateTime::currentDateTime());
    // Starts the mail program's compose window with the file attached; does not wait for it.
    static int Send(const QString &pdf, const TMessage &message);
    // What the user reads after the call; empty when there is nothing to say.
    static QString ResultText(int result, const QString &fileName);
};
