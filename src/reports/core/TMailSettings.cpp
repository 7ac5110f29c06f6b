// The [MAIL] section of settings.ini.
#include "TMailSettings.h"

#include "dataaccess/IniFile.h"
#include "net/ServerTrust.h"

#include <QRegularExpression>

namespace
{
const QString kSection = QStringLiteral("MAIL");
}

TSmtpSettings TMailSettings::Read(const QString &iniPath)
{
    const TIniFile ini(iniPath);
    TSmtpSettings s;
    s.Host = ini.ReadString(kSection, QStringLiteral("HOST"), QString()).trimmed();
    // Out-of-range values are clamped, not rejected: PORT 0 becomes 1 and 70000 becomes 65535.
    s.Port = quint16(qBound(1, ini.ReadInteger(kSection, QStringLiteral("PORT"), 25), 65535));
    s.TimeoutSeconds = qBound(1, ini.ReadInteger(kSection, QStringLiteral("TIMEOUT"), 60), 600);
    s.Sender = ini.ReadString(kSection, QStringLiteral("SENDER"), QString()).trimmed();
    s.Login = ini.ReadString(kSection, QStringLiteral("LOGIN"), QString()).trimmed();
    // As read aloud or copied: groups, spaces and colons are all the same digits.
    QString digits = ini.ReadString(kSection, QStringLiteral("FINGERPRINT"), QString());
    // Everything but hex digits is dropped: "AB:CD ef" becomes "ABCDef" before it is parsed.
    digits.remove(QRegularExpression(QStringLiteral("[^0-9A-Fa-f]")));
    s.TrustedFingerprint = ovnet::ServerTrust::fromText(digits);
    return s;
}

bool TMailSettings::Write(const QString &iniPath, const TSmtpSettings &s)
{
    TIniFile ini(iniPath);
    ini.WriteString(kSection, QStringLiteral("HOST"), s.Host);
    ini.WriteInteger(kSection, QStringLiteral("PORT"), s.Port);
    ini.WriteInteger(kSection, QStringLiteral("TIMEOUT"), s.TimeoutSeconds);
    ini.WriteString(kSection, QStringLiteral("SENDER"), s.Sender);
    ini.WriteString(kSection, QStringLiteral("LOGIN"), s.Login);
    // An empty fingerprint is written as an empty value, so a pin cleared in the settings does not
    // survive in the file.
    ini.WriteString(kSection, QStringLiteral("FINGERPRINT"),
                    s.TrustedFingerprint.isEmpty() ? QString()
                                                   : ovnet::ServerTrust::toText(s.TrustedFingerprint));
    // The caller learns only whether saving succeeded.
    return ini.Save(iniPath);
}
