// The settings object behind a report's database component: it only holds a name and a flag and
// never becomes a session's settings; queries go through the connection of the preparing session.
#pragma once

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/TovDialogs.h"

class TOVDatabase : public TovMainSettings
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName MEMBER DatabaseName)
    Q_PROPERTY(bool Connected MEMBER Connected)
public:
    // Nothing is ever told through it: the base only keeps the reference until the member exists.
    TOVDatabase() : TovMainSettings(FDialogs) {}
    QString DatabaseName;
    bool Connected = false;

private:
    TovLogDialogs FDialogs;
};
