// libFuzzer target: any bytes as a prepared report file. The reader either refuses them with its message
// or gives pages whose every object points at one of the sources it owns.
#include "FuzzInput.h"
#include "reports/engine/PreparedReportFile.h"
#include "reports/engine/ReportError.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const ovrep::PreparedReport report = ovrep::PreparedReportFile::load(ovfuzz::Bytes(data, size));
        for (const ovrep::PreparedPage &page : report.pages)
            for (const ovrep::PreparedObject &o : page.objects)
                if (!report.ownedSources || o.source < report.ownedSources->data() ||
                    o.source >= report.ownedSources->data() + report.ownedSources->size())
                    std::abort();
    } catch (const ovrep::ReportError &) {
    }
    return 0;
}
