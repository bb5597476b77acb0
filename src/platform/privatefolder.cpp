#include "platform/privatefolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

// The same for a function that answers with a path: no path.
QString noPath(QString *why, const QString &text)
{
    fail(why, text);
    return {};
}

// Whether no other account can change what the folder `path` holds: it is a real folder (not a
// symbolic link), owned by this account or by root, and no one else may write into it, unless
// it is sticky (as /tmp is), where no one may rename or remove what another account owns.
bool isSafeLevel(const QByteArray &path, QString *why)
{
    const QString name = QFile::decodeName(path);
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return fail(why, QStringLiteral("%1 does not exist").arg(name));
    if (S_ISLNK(st.st_mode))
        return fail(why, QStringLiteral("%1 is a symbolic link").arg(name));
    if (!S_ISDIR(st.st_mode))
        return fail(why, QStringLiteral("%1 is not a folder").arg(name));
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return fail(why, QStringLiteral("%1 belongs to another account").arg(name));
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
        return fail(why, QStringLiteral("%1 can be changed by other accounts").arg(name));
    return true;
}

// The folder `path` names, as the kernel finds it, when no other account can change any folder
// on the way to it (each one is checked as isSafeLevel does); "" otherwise. What the kernel
// found then stays what it is: the result is the path to use from then on.
QString safeRealPath(const QString &path, QString *why)
{
    char *real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real)
        return noPath(why, QStringLiteral("%1 cannot be reached: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const QByteArray resolved(real);
    std::free(real);
    // From the root down, every level of the path as resolved.
    for (qsizetype end = 0; end >= 0; end = resolved.indexOf('/', end + 1)) {
        const QByteArray level = end == 0 ? QByteArray("/") : resolved.left(end);
        if (!isSafeLevel(level, why))
            return {};
    }
    if (!isSafeLevel(resolved, why))
        return {};
    return QFile::decodeName(resolved);
}

// `path` resolved as safeRealPath() does, when it is a folder of this account's alone (no access
// for group or others) and not itself a symbolic link; "" otherwise.
QString privateFolderAt(const QString &path, QString *why)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return noPath(why, QStringLiteral("%1 is not a full path").arg(path));
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return noPath(why, QStringLiteral("%1 does not exist").arg(path));
    if (S_ISLNK(st.st_mode))
        return noPath(why, QStringLiteral("%1 is a symbolic link").arg(path));
    const QString real = safeRealPath(path, why);
    if (real.isEmpty())
        return {};
    if (::lstat(QFile::encodeName(real).constData(), &st) != 0 || st.st_uid != ::geteuid())
        return noPath(why, QStringLiteral("%1 belongs to another account").arg(path));
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return noPath(why, QStringLiteral("%1 is open to other accounts").arg(path));
    return real;
}

} // namespace

bool IsPrivateFolder(const QString &path, QString *why)
{
    return !privateFolderAt(path, why).isEmpty();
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
    if (cacheDir.isEmpty() || !QDir::isAbsolutePath(cacheDir)) {
        result.problem = QStringLiteral("there is no home folder to keep a private folder in");
        return result;
    }
    QString why;
    const QString cache = QDir::cleanPath(cacheDir);
    if (!QDir().mkpath(QFileInfo(cache).path()) || !makeFolder(cache, &why)) {
        result.problem = why.isEmpty() ? QStringLiteral("%1 cannot be created").arg(cache) : why;
        return result;
    }
    // No other account may change any folder on the way (the cache folder may lie outside the
    // home, in a folder others can write): what is checked below then stays as it was checked.
    const QString real = safeRealPath(cache, &why);
    if (real.isEmpty()) {
        result.problem = why;
        return result;
    }
    // The two levels made here are ours alone; one of ours that others may enter is closed to
    // them, anything else is refused.
    QString folder = real;
    for (const QString &level : {QStringLiteral("clipwright"), name}) {
        folder += QLatin1Char('/') + level;
        if (!makeFolder(folder, &why)) {
            result.problem = why;
            return result;
        }
        const QByteArray encoded = QFile::encodeName(folder);
        struct stat st;
        if (::lstat(encoded.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
            && (st.st_mode & (S_IRWXG | S_IRWXO)))
            ::chmod(encoded.constData(), 0700);
        if (privateFolderAt(folder, &why).isEmpty()) {
            result.problem = why;
            return result;
        }
    }
    result.path = folder;
    return result;
}

PrivateFolder PrivateRuntimeFolder(const QString &runtimeDir, const QString &cacheDir)
{
    if (const QString real = privateFolderAt(runtimeDir, nullptr); !real.isEmpty())
        return {real, {}};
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
