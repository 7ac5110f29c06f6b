#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The encoder's framed protocol: STX, separator-led fields, a closing separator, ETX and a check byte.
// Shared by the client and the simulator; no sockets here.
namespace ovlock
{
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char ENQ = 0x05;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
constexpr char Separator = char(0xB3);
// Longer than any answer the encoder sends; more without an ETX is junk, not a frame still arriving.
constexpr qsizetype MaxFrameSize = 4096;

// 1 XOR every byte given.
char CheckByte(QByteArrayView bytes);
// The frame of the fields (command code first), each preceded by the separator.
QByteArray BuildFrame(const QList<QByteArray> &fields);
// True when a value would break the frame apart: a separator, STX or ETX among its bytes.
bool BreaksFrame(QByteArrayView value);

enum class TFrameScan { Empty, Partial, Complete, BadCheck, Junk };
// What the bytes received so far hold; leading zero bytes are skipped. For a complete frame
// (and a bad check byte) *length is the number of bytes through the check byte, zeros included.
TFrameScan ScanFrame(QByteArrayView bytes, qsizetype *length = nullptr);
// The fields of a complete frame, the reply code first; the leading zeros are skipped.
QList<QByteArray> FrameFields(QByteArrayView frame);

QByteArray ToHex(const QByteArray &bytes);
} // namespace ovlock
