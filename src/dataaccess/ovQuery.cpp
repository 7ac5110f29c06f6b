#include "ovQuery.h"

#include "baseMainSettings.h"

TovQuery::TovQuery(QObject *parent) : TovCustomQuery(parent) {}

TovQuery *CreateQuery(QObject *owner)
{
    auto *q = new TovQuery(owner);
    if (TovMainSettings *ms = TovMainSettings::Instance())
        ms->BindQuery(q);
    return q;
}
