/*
 * Keeps trust on first use for server certificates. Pins saved in the settings file are loaded
 * into ServerTrust at startup, and the client gets a first-contact question whose yes pins the
 * fingerprint and saves it. A changed certificate goes through AskTrustChangedCertificate instead,
 * where stopping is the first choice. Both paths save through keep, so the pins in memory and the
 * file stay in step.
 */
#include "CertificateTrust.h"

#include "net/WireClient.h"

#include "dataaccess/IniFile.h"
#include "net/ServerTrust.h"
#include "shell/AnyDialog.h"
#include "text/TextLoading.h"

using ovnet::ServerTrust;

namespace
{
constexpr int kInfoImage = 6;
constexpr int kOkImage = 5;
constexpr int kCancelImage = 2;

// Pins in memory for this run first, then writes the fingerprint's text form under the server's
// key and saves the file, so the next start loads it again.
void keep(const QString &settingsPath, const QString &server, const QByteArray &fingerprint)
{
    ServerTrust::pin(server, fingerprint);
    TIniFile ini(settingsPath);
    ini.WriteString(ovsettings::kCertificates, server, ServerTrust::toText(fingerprint));
    ini.Save(settingsPath);
}

QString text(const char *key)
{
    return TextByKey(QLatin1String(key));
}

// The dialog does not wrap: long texts are broken at blanks into lines a reader can follow.
QString wrapped(const QString &text)
{
    constexpr int kLineLength = 80;
    QStringList lines{QString()};
    // Splitting drops empty parts, so runs of blanks collapse to one. Example at 80: a line of 78
    // characters and a 3-letter word give 78+1+3 = 82, so the word starts a new line; a word
    // longer than 80 on an empty line stays whole.
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!lines.last().isEmpty() && lines.last().size() + 1 + word.size() > kLineLength)
            lines << QString();
        lines.last() += (lines.last().isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return lines.join(u'\n');
}

// The fingerprint stands apart between the explanation and the question, to be read aloud.
QString message(const char *explanation, const QString &server, const QByteArray &fingerprint,
                const char *question)
{
    return wrapped(text(explanation).arg(server)) + QStringLiteral("\n\n") +
           ServerTrust::readable(fingerprint) + QStringLiteral("\n\n") + wrapped(text(question));
}
} // namespace

void InstallCertificateTrust(ovnet::WireClient &client, const QString &settingsPath)
{
    const TIniFile ini(settingsPath);
    for (const QString &server : ini.ReadSection(ovsettings::kCertificates)) {
        const QByteArray pinned =
            ServerTrust::fromText(ini.ReadString(ovsettings::kCertificates, server, QString()));
        if (!pinned.isEmpty())
            ServerTrust::pin(server, pinned);
    }
    // settingsPath is copied into the callback, which outlives this call.
    client.setFirstContact([settingsPath](const QString &server, const QByteArray &fingerprint) {
        const int answer = AskChoice(text("certcaption"),
                                     message("certfirstcontact", server, fingerprint, "certfirstquestion"),
                                     kInfoImage, {kOkImage, kCancelImage}, text("certfirstbuttons"));
        // Only answer 1, the first button (shown with the OK image), trusts and keeps the server;
        // any other answer refuses it.
        if (answer != 1)
            return false;
        keep(settingsPath, server, fingerprint);
        return true;
    });
}

bool AskTrustChangedCertificate(const QString &settingsPath, const QString &server,
                                const QByteArray &fingerprint)
{
    if (fingerprint.isEmpty())
        return false;
    // Stopping is the first button: trusting takes a deliberate choice of the second.
    const int answer =
        AskChoice(text("certcaption"), message("certchanged", server, fingerprint, "certchangedadvice"),
                  kInfoImage, {kCancelImage, kOkImage}, text("certchangedbuttons"));
    if (answer != 2)
        return false;
    keep(settingsPath, server, fingerprint);
    return true;
}
