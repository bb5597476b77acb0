/*
 * Finds the ffmpeg executable: a path named by the FFmpeg setting, resolved against the tool's
 * folder when it is relative, or else the first executable file named ffmpeg in a PATH directory.
 * On failure only problem is set, with a message saying where the search looked.
 */
#include "ffmpegtools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool isExecutableFile(const QString &path)
{
    const QFileInfo fi(path);
    return fi.isFile() && fi.isExecutable();
}

QString findOnPath(const QString &name)
{
    QByteArray path = qgetenv("PATH");
    // With PATH unset or empty, a fixed list of common system folders is searched instead.
    if (path.isEmpty())
        path = "/usr/local/bin:/usr/bin:/bin";
    for (const QByteArray &dir : path.split(':')) {
        // Empty pieces, from "::" or a leading or trailing colon, are skipped rather than standing
        // for the current folder.
        if (dir.isEmpty())
            continue;
        const QString candidate = QFile::decodeName(dir) + QLatin1Char('/') + name;
        if (isExecutableFile(candidate))
            return QFileInfo(candidate).absoluteFilePath();
    }
    return {};
}

} // namespace

FfmpegTools FfmpegTools::locate(const ToolSettings &settings)
{
    FfmpegTools t;
    const QString setting = settings.value(QStringLiteral("FFmpeg"));
    if (!setting.isEmpty()) {
        // A relative setting is taken from the tool's own folder, like the ini itself.
        const QString path = QDir(settings.toolDir).absoluteFilePath(setting);
        // A named file that is missing or not executable is an error at once; PATH is not tried
        // after it.
        if (!isExecutableFile(path)) {
            t.problem = QStringLiteral("ffmpeg was not found at %1 (setting FFmpeg in %2)")
                            .arg(path, settings.iniPath);
            return t;
        }
        t.ffmpeg = path;
    } else {
        t.ffmpeg = findOnPath(QStringLiteral("ffmpeg"));
        if (t.ffmpeg.isEmpty()) {
            t.problem = QStringLiteral("ffmpeg was not found on PATH (install it, or name it in the "
                                       "setting FFmpeg of %1)")
                            .arg(settings.iniPath);
        }
    }
    return t;
}
