/*
 * Reads the access word from the AccessToken key of [Tools], and when MissingSettingProblem
 * reports a problem, adds why the encoder then refuses files.
 */
#include "base/toolsettings.h"

#include "base/settingsfile.h"

QString AccessToken()
{
    return ReadSetting(QStringLiteral("Tools"), QStringLiteral("AccessToken"));
}

QString AccessTokenProblem()
{
    const QString problem = MissingSettingProblem(QStringLiteral("Tools"), QStringLiteral("AccessToken"));
    if (problem.isEmpty())
        return problem;
    return problem + QStringLiteral(" Without this access word the encoder refuses every file, so no file can be added.");
}
