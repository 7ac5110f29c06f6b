#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

class QDomElement;

// The stored form of a grid layout: the document's UTF-8 bytes as one zlib stream (level 9).
namespace ovgrid
{

// A layout document is a few kilobytes; anything that inflates past this is no layout.
inline constexpr qsizetype kMaxLayoutBytes = 4 * 1024 * 1024;

QByteArray CompressLayout(const QByteArray &document);
// nullopt when the bytes are no complete zlib stream or inflate past the cap.
std::optional<QByteArray> InflateLayout(const QByteArray &stored, qsizetype cap = kMaxLayoutBytes);
// A value stored as the plain document rather than compressed.
bool IsPlainLayout(const QByteArray &stored);

// Attributes of the layout document: Booleans as "true"/"false", integers in decimal; a missing or
// unreadable attribute gives the default.
QString BoolText(bool b);
bool BoolAttr(const QDomElement &e, const QString &name, bool def);
int IntAttr(const QDomElement &e, const QString &name, int def);

} // namespace ovgrid
