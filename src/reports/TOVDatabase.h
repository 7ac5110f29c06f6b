// The settings object behind a report's database component: it only holds a name and a flag and
// never becomes the program's main settings; queries go through the program's one connection.
#pragma once

#include "baseMainSettings.h"

class TOVDatabase : public TovMainSettings
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName MEMBER DatabaseName)
    Q_PROPERTY(bool Connected MEMBER Connected)
public:
    using TovMainSettings::TovMainSettings;
    QString DatabaseName;
    bool Connected = false;
};
