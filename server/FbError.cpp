#include "FbError.h"

#include <QStringList>

QString FbError::fromStatus(const ISC_STATUS *status)
{
    QStringList lines;
    const ISC_STATUS *p = status;
    char buf[1024];
    while (fb_interpret(buf, sizeof buf, &p) > 0)
        lines << QString::fromUtf8(buf);
    return lines.join(QLatin1Char('\n'));
}

void FbError::check(const ISC_STATUS *status)
{
    if (status[0] == 1 && status[1] != 0)
        throw FbError(fromStatus(status));
}
