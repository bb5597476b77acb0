/*
 * Finds the shared settings file in the program folder and reads single values from it through
 * IniFile with SettingValueLimit. MissingSettingProblem checks from coarse to fine: the file
 * exists, it opens, the section exists, the key exists, the value is not blank. It returns a
 * sentence for the first check that fails.
 */
#include "base/settingsfile.h"

#include "base/inifile.h"
#include "base/paths.h"

#include <QFile>
#include <QFileInfo>

QString SettingsFilePath()
{
    return Paths().InstallDir + QStringLiteral("/Config/clipwright.ini");
}

QString ReadSetting(const QString &section, const QString &key)
{
    return IniFile(SettingsFilePath()).readString(section, key, QString(), SettingValueLimit);
}

QString MissingSettingProblem(const QString &section, const QString &key)
{
    const QString file = SettingsFilePath();
    const QString where = QStringLiteral("the key %1 in the section [%2]").arg(key, section);
    if (!QFileInfo(file).isFile())
        return QStringLiteral("The settings file %1 is missing, so %2 cannot be read.").arg(file, where);
    // Opening and closing at once only tests whether the file can be read, so an unreadable file
    // gets its own sentence with the system's error text rather than looking like a missing
    // section.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("The settings file %1 cannot be read (%2), so %3 cannot be read.")
            .arg(file, f.errorString(), where);
    f.close();

    const IniFile ini(file);
    bool hasSection = false;
    // Section names match when trimmed and compared without regard to case, so "[ tools ]" counts
    // as [Tools].
    for (const QString &name : ini.sectionNames(1 << 20))
        hasSection = hasSection || name.trimmed().compare(section, Qt::CaseInsensitive) == 0;
    if (!hasSection)
        return QStringLiteral("The settings file %1 has no section [%2], so %3 is missing.").arg(file, section, where);
    // A zero character never stands in a file's value, so it tells a missing key from an empty one.
    const QString absent(QChar(u'\0'));
    const QString value = ini.readString(section, key, absent, SettingValueLimit);
    if (value == absent)
        return QStringLiteral("The settings file %1 lacks %2.").arg(file, where);
    if (value.trimmed().isEmpty())
        return QStringLiteral("The settings file %1 has an empty value for %2.").arg(file, where);
    return QString();
}
