#pragma once

#include <QString>

// Where the desk client finds its read-only files. A build tree or an unpacked copy has data/ beside
// the program; the packaged program lives in /usr/bin with the same files under /usr/share/orvanta.

// data/ beside the program when it is there, else the installed shared folder.
QString ProgramDataFolder();
// A file that sits beside the program in a build tree, else the same name in ProgramDataFolder().
QString ProgramDataFile(const QString &name);
// True for the packaged program: it runs from the install prefix's bin folder, which users cannot
// write, so their settings go to their own configuration folder instead.
bool RunsFromInstalledLocation();
