// Where reports are mailed from: the [MAIL] section of the desk's settings.ini. The password is never
// written there; it is asked for (or, in the batch command, taken from the environment).
#pragma once

#include "TSmtpMail.h"

class TMailSettings
{
public:
    // HOST, PORT (25), TIMEOUT (60 s), SENDER, LOGIN, FINGERPRINT (SHA-256 hex of a self-signed
    // server certificate to trust).
    static TSmtpSettings Read(const QString &iniPath);
    // Everything but the password; other sections of the file are kept.
    static bool Write(const QString &iniPath, const TSmtpSettings &settings);
};
