#pragma once

#include <QString>

#include <stdexcept>

namespace ovnet
{

// The one base of every error the data layer, the transport and the server raise: the message a
// caller may show (after the shell's translation) and, when the database engine raised it, the
// engine's error code (0 otherwise), so a caller can tell a lock conflict from a constraint without
// reading text.
class OvError : public std::runtime_error
{
public:
    explicit OvError(const QString &message, int engineCode = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_engineCode(engineCode)
    {
    }
    const QString &message() const { return m_message; }
    int engineCode() const { return m_engineCode; }

private:
    QString m_message;
    int m_engineCode;
};

} // namespace ovnet
