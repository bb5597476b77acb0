#include "platform/privatefolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool IsPrivateFolder(const QString &path, QString *why)
{
    auto fail = [&](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    struct stat st;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return fail(QStringLiteral("%1 does not exist").arg(path));
    if (S_ISLNK(st.st_mode))
        return fail(QStringLiteral("%1 is a symbolic link").arg(path));
    if (!S_ISDIR(st.st_mode))
        return fail(QStringLiteral("%1 is not a folder").arg(path));
    if (st.st_uid != ::geteuid())
        return fail(QStringLiteral("%1 belongs to another account").arg(path));
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return fail(QStringLiteral("%1 is open to other accounts").arg(path));
    return true;
}

namespace {

// Creates one folder level with mode 0700 when it is missing.
bool makeFolder(const QString &path, QString *why)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST)
        return true;
    *why = QStringLiteral("%1 cannot be created: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

QString hostPart()
{
    QString host = QSysInfo::machineHostName();
    host.replace(QLatin1Char('/'), QLatin1Char('_'));
    return host.isEmpty() ? QStringLiteral("localhost") : host;
}

} // namespace

PrivateFolder PrivateCacheFolder(const QString &cacheDir, const QString &name)
{
    PrivateFolder result;
    // The cache folder lies in the account's home, which no one else can write; each level we
    // make is ours alone.
    if (cacheDir.isEmpty() || !QDir::isAbsolutePath(cacheDir)) {
        result.problem = QStringLiteral("there is no home folder to keep a private folder in");
        return result;
    }
    QString why;
    const QString cache = QDir::cleanPath(cacheDir);
    const QString app = cache + QStringLiteral("/clipwright");
    const QString folder = app + QLatin1Char('/') + name;
    if (!QDir().mkpath(QFileInfo(cache).path()) || !makeFolder(cache, &why) || !makeFolder(app, &why)
        || !makeFolder(folder, &why)) {
        result.problem = why.isEmpty() ? QStringLiteral("%1 cannot be created").arg(cache) : why;
        return result;
    }
    struct stat st;
    // A folder of ours that others may enter is closed to them; anything else is refused.
    if (::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)))
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    if (!IsPrivateFolder(folder, &why)) {
        result.problem = why;
        return result;
    }
    result.path = folder;
    return result;
}

PrivateFolder PrivateRuntimeFolder(const QString &runtimeDir, const QString &cacheDir)
{
    if (!runtimeDir.isEmpty() && QDir::isAbsolutePath(runtimeDir) && IsPrivateFolder(runtimeDir))
        return {QDir::cleanPath(runtimeDir), {}};
    // A home on a shared file system is told apart by the host's name.
    return PrivateCacheFolder(cacheDir, QStringLiteral("runtime-") + hostPart());
}

namespace {

QString userCacheDir()
{
    QString cache = QFile::decodeName(qgetenv("XDG_CACHE_HOME"));
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
        const QString home = QDir::homePath();
        cache = home.isEmpty() || home == QDir::rootPath() ? QString() : home + QStringLiteral("/.cache");
    }
    return cache;
}

} // namespace

PrivateFolder PrivateCacheFolder(const QString &name)
{
    return PrivateCacheFolder(userCacheDir(), name);
}

PrivateFolder PrivateRuntimeFolder()
{
    return PrivateRuntimeFolder(QFile::decodeName(qgetenv("XDG_RUNTIME_DIR")), userCacheDir());
}
