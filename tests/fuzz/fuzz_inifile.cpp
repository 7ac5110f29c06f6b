// libFuzzer target: any bytes as settings.ini; reading, then writing a key and reading the written
// text back must keep that key.
#include "dataaccess/IniFile.h"
#include "FuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TIniFile ini;
    ini.LoadFromText(TIniFile::DecodeBytes(ovfuzz::Bytes(data, size)));
    ini.ReadInteger(QStringLiteral("HOST"), QStringLiteral("PORT"), 3005);
    ini.ReadSectionValues(QStringLiteral("HOSTS"));
    ini.WriteString(QStringLiteral("HOST"), QStringLiteral("IP"), QStringLiteral("127.0.0.1"));
    TIniFile again;
    again.LoadFromText(ini.ToText());
    if (again.ReadString(QStringLiteral("HOST"), QStringLiteral("IP"), QString()) !=
        QStringLiteral("127.0.0.1"))
        std::abort();
    return 0;
}
