#pragma once

#include <QString>
#include <stdexcept>

// A dataset operation that cannot be done (no such field, wrong state, server refusal...).
class TovDataError : public std::runtime_error
{
public:
    explicit TovDataError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};
