#include "base/toolsettings.h"

#include "base/settingsfile.h"

QString AccessToken()
{
    return ReadSetting(QStringLiteral("Tools"), QStringLiteral("AccessToken"));
}
