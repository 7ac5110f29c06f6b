#pragma once

#include <ctime>
#include <QtGlobal>

namespace ovnet
{
// Without TZ, the C library checks /etc/localtime again on every local-time conversion; a desk
// converts a timestamp per booking shown. Naming that same file once keeps the zone and spares the
// check (about a tenth of a group switch in the appointment book). Call first thing in main().
inline void pinLocalTimeZone()
{
    if (qEnvironmentVariableIsEmpty("TZ")) {
        qputenv("TZ", ":/etc/localtime");
        tzset();
    }
}
} // namespace ovnet
