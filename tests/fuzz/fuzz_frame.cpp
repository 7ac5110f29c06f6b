// libFuzzer target: bytes from a socket, in two pieces, through the frame reader and the inflater
// with the server's limits before login; no input may crash or inflate past the cap.
#include "FuzzInput.h"
#include "net/WireFrame.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr quint32 kFrameLimit = 65536;
    constexpr qsizetype kPlainLimit = 1048576;
    const QByteArray bytes = ovfuzz::Bytes(data, size);
    const qsizetype cut = ovfuzz::CutPoint(bytes);
    ovnet::FrameReader reader;
    reader.setLimit(kFrameLimit);
    for (const QByteArray &piece : {bytes.left(cut), bytes.mid(cut)}) {
        reader.append(piece);
        while (reader.state() == ovnet::FrameReader::State::Ready) {
            const QByteArray zipped = reader.take();
            if (zipped.size() > qsizetype(kFrameLimit))
                std::abort();
            const auto plain = ovnet::WireFrame::inflate(zipped, kPlainLimit);
            if (plain && plain->size() > kPlainLimit)
                std::abort();
        }
    }
    // The raw bytes as a zlib stream too: most inputs never make a whole frame.
    const auto plain = ovnet::WireFrame::inflate(bytes, kPlainLimit);
    if (plain && plain->size() > kPlainLimit)
        std::abort();
    return 0;
}
