#pragma once

#include <ibase.h>
#include <QString>
#include <stdexcept>

// An error raised by the engine or by the server's own checks; message() is what the client sees.
class FbError : public std::runtime_error
{
public:
    explicit FbError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

    // The engine's message text for a status vector, lines joined with "\n".
    static QString fromStatus(const ISC_STATUS *status);
    static void check(const ISC_STATUS *status);

private:
    QString m_message;
};
