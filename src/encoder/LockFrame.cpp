// Framing and checking of encoder frames.
#include "LockFrame.h"

namespace ovlock
{

char CheckByte(QByteArrayView bytes)
{
    // Starts at 1, so an empty input gives 1.
    char check = 1;
    for (char b : bytes)
        check = char(check ^ b);
    return check;
}

QByteArray BuildFrame(const QList<QByteArray> &fields)
{
    QByteArray frame(1, STX);
    for (const QByteArray &field : fields)
        frame += Separator + field;
    frame += Separator;
    // The check covers STX through the closing separator and is taken before ETX is added;
    // ScanFrame checks the same span.
    const char check = CheckByte(frame);
    frame += ETX;
    frame += check;
    return frame;
}

bool BreaksFrame(QByteArrayView value)
{
    for (char b : value)
        if (b == Separator || b == STX || b == ETX)
            return true;
    return false;
}

static qsizetype skipZeros(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && bytes[i] == 0)
        ++i;
    return i;
}

TFrameScan ScanFrame(QByteArrayView bytes, qsizetype *length)
{
    const qsizetype start = skipZeros(bytes);
    const QByteArrayView rest = bytes.sliced(start);
    if (rest.isEmpty())
        return TFrameScan::Empty;
    // A lone STX is still partial. Anything other than STX followed by the separator at the start
    // is junk.
    if (rest[0] != STX || (rest.size() > 1 && rest[1] != Separator))
        return TFrameScan::Junk;
    const qsizetype etx = rest.indexOf(ETX);
    if (etx < 0)
        return rest.size() > MaxFrameSize ? TFrameScan::Junk : TFrameScan::Partial;
    // The byte before ETX must be the closing separator, so an ETX at index 0 or 1 can never close
    // a frame.
    if (etx < 2 || rest[etx - 1] != Separator)
        return TFrameScan::Junk;
    if (etx + 1 >= rest.size())
        return TFrameScan::Partial;
    // Example: two leading zeros and ETX at index 5 of the rest give a length of 2 + 5 + 2 = 9.
    if (length)
        *length = start + etx + 2;
    return CheckByte(rest.first(etx)) == rest[etx + 1] ? TFrameScan::Complete : TFrameScan::BadCheck;
}

QList<QByteArray> FrameFields(QByteArrayView frame)
{
    QByteArrayView rest = frame.sliced(skipZeros(frame));
    const qsizetype etx = rest.indexOf(ETX);
    if (rest.size() < 3 || etx < 2)
        return {};
    // Between "STX sep" and the closing "sep ETX".
    const QByteArrayView body = rest.sliced(2, etx - 3 < 0 ? 0 : etx - 3);
    QList<QByteArray> fields;
    qsizetype from = 0;
    for (;;) {
        const qsizetype sep = body.indexOf(Separator, from);
        // Adjacent separators give empty fields, which keeps every later field at its position.
        fields << body.sliced(from, (sep < 0 ? body.size() : sep) - from).toByteArray();
        if (sep < 0)
            break;
        from = sep + 1;
    }
    return fields;
}

QByteArray ToHex(const QByteArray &bytes)
{
    return bytes.toHex().toUpper();
}

} // namespace ovlock
