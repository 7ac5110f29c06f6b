// libFuzzer target: any bytes as a prepared report file. The reader either refuses them with its message
// or gives pages whose every object points at one of the sources it owns.
#include "FuzzInput.h"
#include "reports/engine/PreparedReportFile.h"
#include "reports/engine/ReportError.h"

#include <cstdlib>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const ovrep::PreparedReport report = ovrep::PreparedReportFile::load(ovfuzz::Bytes(data, size));
        std::set<const ovrep::ReportObject *> owned;
        if (report.ownedSources)
            for (const ovrep::ReportObject &s : *report.ownedSources)
                owned.insert(&s);
        for (const ovrep::PreparedPage &page : report.pages)
            for (const ovrep::PreparedObject &o : page.objects)
                if (!owned.count(o.source))
                    std::abort();
    } catch (const ovrep::ReportError &) {
    }
    return 0;
}
