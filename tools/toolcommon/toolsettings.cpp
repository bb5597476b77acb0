/*
 * Finds the running executable's folder, reads the access word from Config/clipwright.ini there,
 * and checks command lines against it. value() reads the file again on every call, so a key reads
 * as the file holds it at that moment.
 */
#include "toolsettings.h"

#include "base/inifile.h"
#include "base/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <unistd.h>

namespace {

QString ownFolder()
{
    char buf[PATH_MAX];
    // readlink writes no terminating zero; the byte array takes exactly n bytes, so none is
    // needed. When the link cannot be read, the current folder stands in.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return QDir::currentPath();
    return QFileInfo(QFile::decodeName(QByteArray(buf, n))).absolutePath();
}

} // namespace

ToolSettings ToolSettings::load()
{
    ToolSettings s;
    s.toolDir = ownFolder();
    s.iniPath = s.toolDir + QStringLiteral("/Config/clipwright.ini");
    s.iniFound = QFileInfo(s.iniPath).isFile();
    s.accessToken = s.value(QStringLiteral("AccessToken"));
    return s;
}

QString ToolSettings::value(const QString &key) const
{
    return IniFile(iniPath).readString(QStringLiteral("Tools"), key, QString(), SettingValueLimit);
}

QString accessRefusal(const ToolSettings &settings, const QStringList &args, const QString &tool)
{
    // Checked first: with no word configured, even an empty first argument would otherwise match
    // the empty word.
    if (settings.accessToken.isEmpty())
        return QStringLiteral("no access word is configured (%1, section [Tools], key AccessToken); "
                              "nothing was run").arg(settings.iniPath);
    if (args.isEmpty() || args.first() != settings.accessToken)
        return QStringLiteral("access word missing or wrong: %1 is started by Clipwright "
                              "with the word from %2; nothing was run").arg(tool, settings.iniPath);
    return {};
}

