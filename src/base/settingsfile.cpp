#include "base/settingsfile.h"

#include "base/inifile.h"
#include "base/paths.h"

QString SettingsFilePath()
{
    return Paths().InstallDir + QStringLiteral("/Config/clipwright.ini");
}

QString ReadSetting(const QString &section, const QString &key)
{
    // Long enough for any address or word the file holds.
    constexpr int limit = 4096;
    return IniFile(SettingsFilePath()).readString(section, key, QString(), limit);
}
