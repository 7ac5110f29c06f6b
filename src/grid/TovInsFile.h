#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A saved selection of records: one identifier a line, ended by CR LF, in the ANSI code page
// (Windows-1251) without a byte-order mark. Reading takes any text file the text table reader takes
// (a byte-order mark selects UTF-8 or UTF-16) and keeps the lines that are positive integers.
class TovInsFile
{
public:
    struct Contents {
        QList<qint64> ids; // in file order, repeats included
        int junkLines = 0; // lines with something that is no positive integer
    };

    // "sel" becomes "sel.INS"; a name already ending in ".INS" in any case stays as it is.
    static QString FileName(const QString &chosen);
    static QByteArray Encode(const QStringList &lines);
    static Contents Decode(const QByteArray &bytes);
    // Throw TovDataError with the system's message when the file cannot be written or read.
    static void Write(const QString &path, const QStringList &lines);
    static Contents Read(const QString &path);
};
