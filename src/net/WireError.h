#pragma once

#include <QString>
#include <stdexcept>

namespace ovnet
{

// A failed request; message() is the server's text (or the transport's, when no server answered).
class WireError : public std::runtime_error
{
public:
    explicit WireError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace ovnet
