// libFuzzer target: any bytes as a stored session blob; decoding gives a text or nothing, and a text
// goes through the XML reader as at login.
#include "dataaccess/ovSessionBlob.h"
#include "FuzzInput.h"

#include <QDomDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<QString> text = TovSessionBlob::Decode(ovfuzz::Bytes(data, size));
    QDomDocument document;
    if (text)
        document.setContent(*text);
    return 0;
}
