#include "FbError.h"

#include <QStringList>

QString FbError::fromStatus(const ISC_STATUS *status)
{
    QStringList lines;
    const ISC_STATUS *p = status;
    char buf[1024];
    while (fb_interpret(buf, sizeof buf, &p) > 0)
        lines << QString::fromUtf8(buf);
    // A user exception reads "exception N", its name, then its message: the message says it all.
    if (status[1] == isc_except && lines.size() >= 3) {
        lines.removeFirst();
        lines.removeFirst();
        if (lines.first().startsWith(QLatin1Char('-')))
            lines.first().remove(0, 1);
    }
    return lines.join(QLatin1Char('\n'));
}

FbError FbError::fromEngine(const ISC_STATUS *status)
{
    return FbError(fromStatus(status), int(status[1]));
}

void FbError::check(const ISC_STATUS *status)
{
    if (status[0] == 1 && status[1] != 0)
        throw fromEngine(status);
}
