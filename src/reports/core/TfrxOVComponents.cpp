// Registration of the report data components.
#include "TfrxOVComponents.h"

#include "TfrxOVQuery.h"

namespace
{
// The newest live registrar or null; each constructor pushes onto it and FPrevious chains the
// earlier ones.
TfrxOVComponents *g_current = nullptr;
}

TfrxOVComponents::TfrxOVComponents(QObject *owner) : QObject(owner), FPrevious(g_current)
{
    g_current = this;
}

TfrxOVComponents::~TfrxOVComponents()
{
    // Only the current instance restores its predecessor; destroying an older one leaves the
    // current pointer alone.
    if (g_current == this)
        g_current = FPrevious;
}

TfrxOVComponents *TfrxOVComponents::Current()
{
    return g_current;
}

void TfrxOVComponents::RegisterComponents()
{
    ovrep::ReportQuery::registerClass(QLatin1String(TfrxOVQuery::ClassName),
                                      [] { return std::make_unique<TfrxOVQuery>(); });
}

void TfrxOVComponents::UnregisterComponents()
{
    ovrep::ReportQuery::unregisterClass(QLatin1String(TfrxOVQuery::ClassName));
}
