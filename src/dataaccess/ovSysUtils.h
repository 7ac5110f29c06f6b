#pragma once

#include "net/WireDataset.h"

#include <QString>

// Helpers about the workstation and the program itself.
namespace ovutil
{

// The shell sets the screen's pixels per inch once the screen is known; until then 96.
void setScreenPixelsPerInch(int pixelsPerInch);
int screenPixelsPerInch();
// a * pixels per inch / 96, truncated.
int ScaleByDpi(int a);

// The build's version as four numbers ("0.1.0" gives "0.1.0.0"); "v1.4" when unreadable.
QString GetFileVersionStr();
QString FormatFileVersion(const QString &version);

// Type name of a dataset column for diagnostic listings ("Integer", "Char(30)", ...).
QString FieldTypeName(const ovnet::WireColumn &field);

} // namespace ovutil
