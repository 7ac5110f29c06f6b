#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

// Storage form of the saved-session document in HOTEL_USERS.USERBLOB: the text in Windows-1251,
// zlib-compressed at level 9, each compressed byte widened to a UTF-16LE code unit through
// Windows-1251. Stored blobs depend on this exact form.
class TovSessionBlob
{
public:
    static QByteArray Encode(const QString &document);
    // nullopt for an empty, undecodable or non-zlib blob; an odd last byte is ignored.
    static std::optional<QString> Decode(const QByteArray &blob);
};
