/*
 * Reads one tool setting from the installed configuration INI file on every call.
 */
#include "app/toolsettings.h"

#include "app/paths.h"

#include <QSettings>

QString AccessToken()
{
    const QSettings ini(Paths().InstallDir + QStringLiteral("/Config/clipwright.ini"), QSettings::IniFormat);
    return ini.value(QStringLiteral("Tools/AccessToken")).toString();
}
