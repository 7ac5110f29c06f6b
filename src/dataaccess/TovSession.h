#pragma once

#include <functional>
#include <QtGlobal>

class QObject;
class TdHR;
class TovQuery;
class TovDialogs;
class TovMainSettings;
namespace ovnet
{
class WireClient;
}

// Who may do what, as granting codes (0: not allowed). The session's data module answers by default;
// a test can give a table of its own.
class TovRights
{
public:
    virtual ~TovRights() = default;
    virtual int TaskAllowed(int task) const = 0;
    virtual int FunctionAllowed(int task, int function) const = 0;
};

// One user's login as the code below the main window sees it: the connection and its settings,
// the session's data module with the rights, and the way to tell the user things. The login makes
// one and hands it to every form it opens; two logins in one process never share anything.
class TovSession
{
public:
    static constexpr int RightsModule = 1;

    // The data module may come later (it loads once the user is known) and may be absent in a
    // session that only reads data; without it no task or function is allowed.
    TovSession(TovMainSettings &settings, TovDialogs &dialogs, TdHR *hr = nullptr,
               const TovRights *rights = nullptr);
    TovSession(const TovSession &) = delete;
    TovSession &operator=(const TovSession &) = delete;

    TovMainSettings &Settings() const { return FSettings; }
    ovnet::WireClient &Client() const;
    TovDialogs &Dialogs() const { return FDialogs; }
    TdHR *HR() const { return FHR; }
    void SetHR(TdHR *hr) { FHR = hr; }
    qint64 UserID() const;

    // Rights of module 1: the granting code, 0 when not allowed.
    int TaskAllowed(int task) const;
    int FunctionAllowed(int task, int function) const;

    // Turns a form's "::system!print" button into the print drop-down; set by the report menu of
    // this session, empty leaves the buttons as they are.
    std::function<void(QObject *form, QObject *button)> PrintButtonAttacher;

private:
    TovMainSettings &FSettings;
    TovDialogs &FDialogs;
    TdHR *FHR;
    const TovRights *FRights;
};

// A new query owned by `owner`, bound to the session's connection.
TovQuery *CreateQuery(const TovSession &session, QObject *owner);
