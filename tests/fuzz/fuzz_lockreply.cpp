// libFuzzer target: any bytes as an encoder's answer to every command must decode without a crash.
#include "encoder/LockFrame.h"
#include "encoder/ovLockSystem.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray answer(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype length = 0;
    // Only a frame the scanner reports as complete is split into fields, and only its first length
    // bytes.
    if (ovlock::ScanFrame(answer, &length) == ovlock::TFrameScan::Complete)
        ovlock::FrameFields(answer.left(length));
    using C = TLockSystem::TCommand;
    const std::pair<C, QByteArray> commands[] = {
        {C::ReadKeyData, "LT"}, {C::EncodeKeyCard, "CN"},
        {C::CopyKeyCard, "CC"}, {C::MakeSingleOpeningKey, "CA"},
        {C::CheckOut, "CO"},    {C::CancelLostKey, "CP"},
        {C::ReadTrack, "L2"},   {C::WriteTrack, "P1"},
    };
    // Each command decodes the same bytes into a fresh card, so nothing carries over from one
    // command to the next.
    for (const auto &[command, code] : commands) {
        TKeyCardData card;
        // Cycles through 0, 1 and 2 with the input size, so different inputs reach the decoder
        // with different copy counts.
        card.NeedCopyCount = int(size % 3);
        TLockSystem::DecodeAnswer(command, code, answer, card);
    }
    return 0;
}
