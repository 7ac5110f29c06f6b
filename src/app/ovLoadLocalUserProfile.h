#pragma once

#include "shell/SkinCollection.h"

#include <QString>

// The user's local profile, Ov/setting.ini in the application-data folder. Written for tools that
// read the user's look; the client itself never reads it back.

// APPDATA when it is set, else the user's configuration folder.
QString ApplicationDataFolder();
// ApplicationDataFolder() + "/Ov/setting.ini".
QString LocalUserProfilePath(const QString &appDataFolder = ApplicationDataFolder());

// The text stored as MAIN/cxStyle for a look.
QString LookAndFeelText(const TLookAndFeel &look);

// Writes MAIN/cxStyle (the look in use) and an empty MAIN/cxSkinName, creating the folder Ov
// when missing. False when the file could not be written.
bool SaveLocalUserProfile(const TLookAndFeel &look = CurrentLookAndFeel(),
                          const QString &appDataFolder = ApplicationDataFolder());
