/*
 * Locates convcore's own folder through /proc/self/exe, reads the ini file beside it, and finds
 * the ffmpeg and ffprobe executables. ToolSettings::load runs first; FfmpegTools::locate then
 * takes its result and uses either the configured ffmpeg path or a PATH search. ffprobe is looked
 * for beside ffmpeg first, then on PATH. Failures come back as text in problem, not as error
 * codes.
 */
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
    // readlink does not add a terminator, so the length n bounds the QByteArray. If the link
    // cannot be read, the current directory is used instead.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return QDir::currentPath();
    return QFileInfo(QFile::decodeName(QByteArray(buf, n))).absolutePath();
}

bool isExecutableFile(const QString &path)
{
    const QFileInfo fi(path);
    return fi.isFile() && fi.isExecutable();
}

QString findOnPath(const QString &name)
{
    QByteArray path = qgetenv("PATH");
    // An unset or empty PATH falls back to a fixed list of the usual binary folders.
    if (path.isEmpty())
        path = "/usr/local/bin:/usr/bin:/bin";
    for (const QByteArray &dir : path.split(':')) {
        // An empty entry, as in "a::b", is skipped rather than being read as the current
        // directory.
        if (dir.isEmpty())
            continue;
        const QString candidate = QFile::decodeName(dir) + QLatin1Char('/') + name;
        if (isExecutableFile(candidate))
            return QFileInfo(candidate).absoluteFilePath();
    }
    return {};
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
        // Trimming also removes a trailing carriage return, so files with CRLF line endings parse
        // the same way.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // "[ tools ]" matches "Tools". Any other header ends the section, and a repeated
            // header for the same section resumes it.
            inSection = line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        // The line is split at the first '='. "AccessToken = a=b" gives the key AccessToken and
        // the value "a=b". The first matching key wins.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq < 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // Only a matching pair of quotes is stripped: 'x' becomes x, while "x' is kept unchanged.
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
    // found is never checked, so a missing key and an empty value both end up as an empty string.
    bool found = false;
    s.accessToken = readIniValue(s.iniPath, QStringLiteral("Tools"), QStringLiteral("AccessToken"), &found);
    s.ffmpeg = readIniValue(s.iniPath, QStringLiteral("Tools"), QStringLiteral("FFmpeg"), &found);
    return s;
}

FfmpegTools FfmpegTools::locate(const ToolSettings &settings)
{
    FfmpegTools t;
    if (!settings.ffmpeg.isEmpty()) {
        // A relative setting is taken from the tool's own folder, like the ini itself.
        const QString path = QDir(settings.toolDir).absoluteFilePath(settings.ffmpeg);
        if (!isExecutableFile(path)) {
            t.problem = QStringLiteral("ffmpeg was not found at %1 (setting FFmpeg in %2)")
                            .arg(path, settings.iniPath);
            return t;
        }
        t.ffmpeg = path;
        const QString beside = QFileInfo(path).absolutePath() + QStringLiteral("/ffprobe");
        t.ffprobe = isExecutableFile(beside) ? beside : findOnPath(QStringLiteral("ffprobe"));
    } else {
        t.ffmpeg = findOnPath(QStringLiteral("ffmpeg"));
        if (t.ffmpeg.isEmpty()) {
            t.problem = QStringLiteral("ffmpeg was not found on PATH (install it, or name it in the "
                                       "setting FFmpeg of %1)")
                            .arg(settings.iniPath);
            return t;
        }
        const QString beside = QFileInfo(t.ffmpeg).absolutePath() + QStringLiteral("/ffprobe");
        t.ffprobe = isExecutableFile(beside) ? beside : findOnPath(QStringLiteral("ffprobe"));
    }
    // ffmpeg stays set even when this problem is reported.
    if (t.ffprobe.isEmpty())
        t.problem = QStringLiteral("ffprobe was not found beside %1 or on PATH").arg(t.ffmpeg);
    return t;
}
