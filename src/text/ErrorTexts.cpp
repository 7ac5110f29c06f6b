/*
 * Turns a technical error message into the user's text, looked up by key through TextByKey.
 * UserErrorText tries the transport's fixed messages and prefixes first, then the pattern table,
 * then case-insensitive engine phrases. The first rule that fits decides, and later tables are not
 * consulted. When no rule fits, the message comes back unchanged.
 */
#include "ErrorTexts.h"

#include "net/WireError.h"
#include "net/WireProtocol.h"
#include "text/TextLoading.h"

#include <QList>
#include <QRegularExpression>

namespace
{
struct TPatternText {
    QRegularExpression pattern; // the first capture, when there is one, fills %1
    const char *key;
};

// The first matching pattern wins, and patterns without ^ match anywhere in the message. Example:
// "'abc' is not a valid integer value" gives the err_notinteger text with %1 = "abc"; for
// err_feedtarget, the capture is the word resource or group.
const QList<TPatternText> &conversionTexts()
{
    static const QList<TPatternText> texts = {
        {QRegularExpression(QStringLiteral("^'(.*)' is not a valid integer value$")), "err_notinteger"},
        {QRegularExpression(QStringLiteral("^'(.*)' is not a valid number$")), "err_notnumber"},
        {QRegularExpression(QStringLiteral("^'(.*)' is not a valid date$")), "err_notdate"},
        // The server's own refusals.
        {QRegularExpression(QStringLiteral("^Statement not allowed")), "err_statementnotallowed"},
        {QRegularExpression(QStringLiteral("^No rights to change this user$")), "err_norightsuser"},
        {QRegularExpression(QStringLiteral("cannot take away his own administration right")), "err_ownadmin"},
        {QRegularExpression(QStringLiteral("cannot change his own hotels")), "err_ownhotel"},
        {QRegularExpression(QStringLiteral("The resource is already booked at this time")),
         "err_resourcebusy"},
        {QRegularExpression(QStringLiteral("^Statement cancelled: it ran longer than")),
         "err_statementtimeout"},
        {QRegularExpression(QStringLiteral("^Statement cancelled: the server is shutting down")),
         "err_servershutdown"},
        {QRegularExpression(QStringLiteral("^The result has more than")), "err_toomanyrows"},
        {QRegularExpression(QStringLiteral("^Value of the wrong type or out of range for :(\\S+)")),
         "err_wrongvalue"},
        {QRegularExpression(QStringLiteral("^Calendar feeds are off on this server")), "err_feedsoff"},
        {QRegularExpression(QStringLiteral("^You have (\\d+) calendar feeds already")), "err_feedstoomany"},
        {QRegularExpression(QStringLiteral("^You have no calendar feed")), "err_feedgone"},
        {QRegularExpression(QStringLiteral("^No (resource|group) \\d+$")), "err_feedtarget"},
        {QRegularExpression(QStringLiteral("^Unknown time zone \"(.*)\"$")), "err_unknownzone"},
        {QRegularExpression(QStringLiteral("^Cannot (?:read|expand) the recurrence rule \"(.*)\"$")),
         "err_badrule"},
    };
    return texts;
}

// Engine refusals keep their own text after ours: it names the constraint that was hit.
const QList<QPair<QLatin1StringView, const char *>> &engineTexts()
{
    static const QList<QPair<QLatin1StringView, const char *>> texts = {
        {QLatin1StringView("violation of PRIMARY or UNIQUE KEY"), "err_duplicate"},
        {QLatin1StringView("attempt to store duplicate value"), "err_duplicate"},
        {QLatin1StringView("violates CHECK constraint"), "err_checkconstraint"},
        {QLatin1StringView("violation of FOREIGN KEY"), "err_inuse"},
        {QLatin1StringView("lock conflict"), "err_lockconflict"},
        {QLatin1StringView("no permission for"), "err_nopermission"},
    };
    return texts;
}

// Every shown text comes from TextByKey under these keys; the tables here hold only the keys.
QString text(const char *key)
{
    return TextByKey(QLatin1String(key));
}

// Returns nullopt when no transport rule fits. For the prefix rules, the rest of the message after
// the prefix fills %1, so cannotConnect followed by some detail puts that detail into the
// err_cannotconnect text.
std::optional<QString> transportText(const QString &message)
{
    using namespace ovnet;
    if (message == kNotAuthenticated)
        return text("err_notauthenticated");
    if (message.startsWith(wiretext::cannotConnect))
        return text("err_cannotconnect").arg(message.mid(wiretext::cannotConnect.size()));
    if (message == wiretext::connectionLost)
        return text("err_connectionlost");
    if (message == wiretext::timedOut)
        return text("err_timeout");
    if (message == wiretext::malformedReply || message == wiretext::replyTooLarge)
        return text("err_badreply");
    if (message == wiretext::requestInFlight)
        return text("err_requestinflight");
    if (message == kTlsOnly)
        return text("err_tlsonly");
    if (message == kServerBusy)
        return text("err_serverbusy");
    // This list is built on each call, and its prefixes are tested in list order.
    const QList<QPair<QLatin1StringView, const char *>> tlsTexts = {
        {wiretext::notEncrypted, "err_notencrypted"},
        {wiretext::certificateChanged, "err_certchanged"},
        {wiretext::certificateNotTrusted, "err_certnottrusted"},
        {wiretext::certificateWrongHost, "err_certwronghost"},
        {wiretext::certificateRefused, "err_certrefused"},
    };
    for (const auto &[prefix, key] : tlsTexts)
        if (message.startsWith(prefix))
            return text(key).arg(message.mid(prefix.size()));
    return std::nullopt;
}
} // namespace

QString UserErrorText(const QString &message)
{
    if (auto known = transportText(message))
        return *known;
    for (const TPatternText &t : conversionTexts()) {
        const QRegularExpressionMatch m = t.pattern.match(message);
        // lastCapturedIndex is 0 for a pattern with no capture group, so such texts get no arg
        // call.
        if (m.hasMatch())
            return m.lastCapturedIndex() > 0 ? text(t.key).arg(m.captured(1)) : text(t.key);
    }
    // The original message follows in parentheses: a message containing "lock conflict" becomes
    // the err_lockconflict text, then " (", the message and ")".
    for (const auto &[english, key] : engineTexts()) {
        if (message.contains(english, Qt::CaseInsensitive))
            return text(key) + QStringLiteral(" (") + message + u')';
    }
    return message;
}
