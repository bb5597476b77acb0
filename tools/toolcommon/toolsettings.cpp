#include "toolsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <unistd.h>

namespace {

QString ownFolder()
{
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return QDir::currentPath();
    return QFileInfo(QFile::decodeName(QByteArray(buf, n))).absolutePath();
}

} // namespace

QString readIniValue(const QString &path, const QString &section, const QString &key, bool *found)
{
    *found = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    bool inSection = false;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSection = line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq < 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        *found = true;
        return value;
    }
    return {};
}

ToolSettings ToolSettings::load()
{
    ToolSettings s;
    s.toolDir = ownFolder();
    s.iniPath = s.toolDir + QStringLiteral("/Config/clipwright.ini");
    s.iniFound = QFileInfo(s.iniPath).isFile();
    bool found = false;
    s.accessToken = readIniValue(s.iniPath, QStringLiteral("Tools"), QStringLiteral("AccessToken"), &found);
    return s;
}

QString ToolSettings::value(const QString &key) const
{
    bool found = false;
    return readIniValue(iniPath, QStringLiteral("Tools"), key, &found);
}

QString accessRefusal(const ToolSettings &settings, const QStringList &args, const QString &tool)
{
    if (settings.accessToken.isEmpty())
        return QStringLiteral("no access word is configured (%1, section [Tools], key AccessToken); "
                              "nothing was run").arg(settings.iniPath);
    if (args.isEmpty() || args.first() != settings.accessToken)
        return QStringLiteral("access word missing or wrong: %1 is started by Clipwright "
                              "with the word from %2; nothing was run").arg(tool, settings.iniPath);
    return {};
}

