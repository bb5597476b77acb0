#include "base/paths.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {
AppPaths g_paths;

bool ensureDir(const QString &path)
{
    QFileInfo fi(path);
    if (fi.isDir())
        return true;
    if (fi.exists())
        return false; // a file stands where the folder should be
    return QDir().mkdir(path);
}
} // namespace

const AppPaths &Paths()
{
    return g_paths;
}

void SetPaths(const AppPaths &paths)
{
    g_paths = paths;
}

QString CurrentUserName()
{
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name).left(100);
    return QStringLiteral("VANTREL_USER");
}

QString DefaultDestination(const QString &homeDir)
{
    return QDir::cleanPath(homeDir) + QStringLiteral("/VANTREL");
}

FolderChainResult RunFolderChain(const QString &homeDir, const QString &userName,
                                 const std::function<void(const QString &)> &message)
{
    FolderChainResult r;
    const QString home = QDir::cleanPath(homeDir);
    // The parent of the home folder plays the users root (the newer layout); when it is not
    // there, a "VANTREL" folder in the home folder stands in for it (the older layout).
    QString path = QFileInfo(home).path();
    bool newerLayout = true;
    if (!QFileInfo(path).isDir() || home == QStringLiteral("/")) {
        if (!QFileInfo(home).isDir()) {
            message(QStringLiteral("User path is not valid!\r\n\r\nProgram terminate!"));
            r.ok = false;
            return r;
        }
        path = home + QStringLiteral("/VANTREL");
        if (!ensureDir(path)) {
            message(QStringLiteral("User path is not valid!\r\n\r\nProgram terminate!"));
            r.ok = false;
            return r;
        }
        newerLayout = false;
    }

    auto step = [&](const QString &part, const QString &failText) {
        const QString next = path + QLatin1Char('/') + part;
        if (ensureDir(next))
            path = next;
        else
            message(failText);
    };

    step(userName, QStringLiteral("Can't create directory  \\") + userName + QStringLiteral(" !"));
    step(newerLayout ? QStringLiteral("Documents") : QStringLiteral("My Documents"),
         QStringLiteral("Can't create directory \\My Documents !"));
    step(QStringLiteral("VANTREL"), QStringLiteral("Can't create directory \\VANTREL !"));
    r.UserDataDir = path;
    step(QStringLiteral("Clipwright"), QStringLiteral("Can't create directory \\PROG-NAME !"));
    r.UserDataDir = path;
    step(QStringLiteral("profile"), QStringLiteral("Can't create directory \\profile !"));
    r.UserProfileDir = path;
    return r;
}

bool SetUpPaths(const QString &installDir, const QString &homeDir,
                const std::function<void(const QString &)> &message)
{
    AppPaths paths;
    paths.InstallDir = QDir::cleanPath(installDir);
    paths.HomeDir = QDir::cleanPath(homeDir);
    paths.FactoryProfileFile = paths.InstallDir + QStringLiteral("/Config/config.ini");
    // The controls read their skin pictures from the program folder even when the chain fails.
    SetPaths(paths);

    // The user's folder is the home folder; its own name is the user step of the chain.
    QString userName = QFileInfo(paths.HomeDir).fileName();
    if (userName.isEmpty())
        userName = CurrentUserName();
    const FolderChainResult chain = RunFolderChain(paths.HomeDir, userName, message);
    if (!chain.ok)
        return false;
    paths.UserDataDir = chain.UserDataDir;
    paths.UserProfileDir = chain.UserProfileDir;
    paths.UserProfileFile = paths.UserProfileDir + QStringLiteral("/userprofile.ini");
    paths.DestinationHistoryFile = paths.UserProfileDir + QStringLiteral("/destination.ini");
    SetPaths(paths);
    return true;
}
