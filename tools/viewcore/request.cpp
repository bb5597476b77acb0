/*
 * Checks and reads viewcore's command line. parsePlayRequest turns the options after the access
 * word into a PlayRequest or an error sentence. unplayableFileReason opens the named file before
 * anything is played, so an absent, unreadable, empty or non-regular file gets a plain reason
 * early.
 */
#include "request.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kLargestSide = 16384;

// Seconds, or a clock "[hh:]mm:ss", each with an optional fraction.
bool readSeconds(const QString &text, double *seconds)
{
    // Absent hour or minute groups capture empty text, which reads as 0. "1:02:03.5" gives 3600 +
    // 120 + 3.5 = 3723.5, "90" gives 90, and "5:" or "-1" do not match.
    static const QRegularExpression re(QStringLiteral("^(?:(?:(\\d+):)?(\\d+):)?(\\d+(?:\\.\\d*)?)$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    const double s = m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
    // Digits past what a number holds make no time either.
    if (!std::isfinite(s))
        return false;
    *seconds = s;
    return true;
}

bool readSide(const QString &text, int *side)
{
    bool ok = false;
    // toInt fails on a sign-free overflow or on any non-digit, so "12px" and "99999999999" are
    // refused like 0 or 16385.
    const int v = text.toInt(&ok);
    if (!ok || v < 1 || v > kLargestSide)
        return false;
    *side = v;
    return true;
}

} // namespace

QString quotedPath(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

ParsedRequest parsePlayRequest(const QStringList &options)
{
    ParsedRequest parsed;
    PlayRequest &r = parsed.request;
    QStringList files;
    // Anything that is not one of the three flags counts as a file, "-v" included. A flag given
    // twice keeps its last value.
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QString &o = options.at(i);
        if (o == QLatin1String("-ss") || o == QLatin1String("-x") || o == QLatin1String("-y")) {
            if (i + 1 >= options.size()) {
                parsed.error = QStringLiteral("%1 needs a value").arg(o);
                return parsed;
            }
            // The increment steps over the value, so it is not also taken as a file name.
            const QString &v = options.at(++i);
            const bool good = o == QLatin1String("-ss") ? readSeconds(v, &r.start)
                            : o == QLatin1String("-x")  ? readSide(v, &r.width)
                                                        : readSide(v, &r.height);
            if (!good) {
                parsed.error = o == QLatin1String("-ss")
                    ? QStringLiteral("-ss takes seconds or hh:mm:ss, not \"%1\"").arg(v)
                    : QStringLiteral("%1 takes a size from 1 to %2 pixels, not \"%3\"").arg(o).arg(kLargestSide).arg(v);
                return parsed;
            }
        } else {
            files << o;
        }
    }
    if (files.size() != 1) {
        parsed.error = files.isEmpty() ? QStringLiteral("no file to play was given")
                                       : QStringLiteral("one file at a time: %1 were given").arg(files.size());
        return parsed;
    }
    if (files.first().isEmpty()) {
        parsed.error = QStringLiteral("the file name is empty");
        return parsed;
    }
    // Made absolute by hand: Qt takes a name that starts with ":" for one of its own resources and
    // would leave it as it is.
    const QString &name = files.first();
    // "clip.mkv" run in /home/u becomes "/home/u/clip.mkv". The path is not normalised, so "../"
    // and "./" stay in it.
    r.file = name.startsWith(QLatin1Char('/')) ? name : QDir::currentPath() + QLatin1Char('/') + name;
    return parsed;
}

QString unplayableFileReason(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // With O_NONBLOCK, a FIFO with no writer does not block the open. The checks after it then
    // refuse it as not a regular file.
    const int fd = open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); // a pipe must not hold us up
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            return QStringLiteral("the file %1 does not exist").arg(quotedPath(path));
        if (e == EACCES)
            return QStringLiteral("the file %1 cannot be read: permission denied").arg(quotedPath(path));
        return QStringLiteral("the file %1 cannot be opened: %2").arg(quotedPath(path), QString::fromLocal8Bit(strerror(e)));
    }
    struct stat st;
    // fstat on the open descriptor describes the very file that was opened, even if the name is
    // changed after the open.
    const bool statted = fstat(fd, &st) == 0;
    close(fd);
    if (!statted)
        return QStringLiteral("the file %1 cannot be examined").arg(quotedPath(path));
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is a folder, not a media file").arg(quotedPath(path));
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("%1 is not a regular file").arg(quotedPath(path));
    // Reached only for a regular file, so st_size is its real length.
    if (st.st_size == 0)
        return QStringLiteral("the file %1 is empty (0 bytes)").arg(quotedPath(path));
    return {};
}
