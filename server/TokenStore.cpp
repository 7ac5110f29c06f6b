#include "TokenStore.h"

#include <QRandomGenerator>

QString TokenStore::issue(const Session &session)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QString token = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex().toUpper());
    QMutexLocker lock(&m_mutex);
    m_sessions.insert(token, session);
    return token;
}

std::optional<TokenStore::Session> TokenStore::find(const QString &token) const
{
    if (token.isEmpty())
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    const auto it = m_sessions.constFind(token);
    if (it == m_sessions.cend())
        return std::nullopt;
    return *it;
}
