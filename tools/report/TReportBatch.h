// One run of the batch report program: log in, load a report by identifier, server file name or
// local file, set its variables, prepare it and write PDF or XLSX.
#pragma once

#include "reports/core/TSmtpMail.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

struct TReportBatchOptions {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 3005;
    QString identityPassword;
    bool plainTcp = false;  // [HOST] TLS=0 of the settings
    QString settingsPath;   // its [CERTIFICATES]: the servers the desk trusts
    QByteArray fingerprint; // --fingerprint: the server's certificate as its administrator gave it
    QString login, password;
    qint64 reportId = 0;
    QString serverFile, localFile;
    QVariantMap variables;
    QString output, format; // format: any export's extension ("pdf", "xlsx", "csv"...); output may be
                            // empty when the report is only mailed
    // Mailed as PDF through SMTP when there are recipients.
    QStringList mailTo;
    QString mailSubject, mailText;
    TSmtpSettings smtp;
};

class TReportBatch
{
public:
    // 0 on success; otherwise the error text is in `error`.
    static int Run(const TReportBatchOptions &options, QString &error);
};
