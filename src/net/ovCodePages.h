#pragma once

#include <QByteArray>
#include <QString>

// The ANSI / OEM code-page pair of a Russian installation: Windows-1251 and 866.
namespace ovutil
{

// Characters that the code page lacks become "?".
QByteArray ToCp1251(const QString &s);
QString FromCp1251(const QByteArray &bytes);
QByteArray ToCp866(const QString &s);
QString FromCp866(const QByteArray &bytes);

// Texts hold code-page bytes as the ANSI characters of those bytes: AnsiToOemStr turns the
// ANSI text S into the ANSI characters of its OEM bytes, OemToAnsiStr goes back.
QString AnsiToOemStr(const QString &s);
QString OemToAnsiStr(const QString &s);

} // namespace ovutil
