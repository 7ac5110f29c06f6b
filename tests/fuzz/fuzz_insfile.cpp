// libFuzzer target: any bytes as an .INS file of marked records; only positive identifiers come out.
#include "FuzzInput.h"
#include "grid/TovInsFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TovInsFile::Contents contents = TovInsFile::Decode(ovfuzz::Bytes(data, size));
    for (const qint64 id : contents.ids)
        if (id <= 0)
            std::abort();
    return 0;
}
