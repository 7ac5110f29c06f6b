// Helpers shared by the libFuzzer targets: the input as Qt bytes, and the exceptions a reader may
// throw by design (any other exception or a crash is a finding).
#pragma once

#include <cstddef>
#include <cstdint>
#include <QByteArray>

namespace ovfuzz
{
inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Splits the input at its first byte: the low bits pick a cut point so one input covers both a
// whole message and the same message arriving in two pieces.
inline qsizetype CutPoint(const QByteArray &bytes)
{
    return bytes.isEmpty() ? 0 : qsizetype(quint8(bytes[0])) % (bytes.size() + 1);
}
} // namespace ovfuzz
