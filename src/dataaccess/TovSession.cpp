/*
 * Answers the session's questions from the parts it was given. The connection comes from the
 * settings. Rights come from the given rights table when there is one, otherwise from the data
 * module under module 1. When neither exists, every task and function reads 0, meaning not
 * allowed.
 */
#include "TovSession.h"

#include "baseMainSettings.h"
#include "HotelResources.h"
#include "ovQuery.h"

TovSession::TovSession(TovMainSettings &settings, TovDialogs &dialogs, TdHR *hr, const TovRights *rights)
    : FSettings(settings), FDialogs(dialogs), FHR(hr), FRights(rights)
{
}

ovnet::WireClient &TovSession::Client() const
{
    return *FSettings.Client();
}

qint64 TovSession::UserID() const
{
    return FSettings.UserID;
}

int TovSession::TaskAllowed(int task) const
{
    if (FRights)
        return FRights->TaskAllowed(task);
    return FHR ? int(FHR->TaskAllowed(task, RightsModule)) : 0;
}

int TovSession::FunctionAllowed(int task, int function) const
{
    if (FRights)
        return FRights->FunctionAllowed(task, function);
    return FHR ? int(FHR->FunctionAllowed(task, function, RightsModule)) : 0;
}

TovQuery *CreateQuery(const TovSession &session, QObject *owner)
{
    return CreateQuery(session.Settings(), owner);
}
