#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The process-wide paths, set once at start-up and read everywhere else.
struct AppPaths
{
    QString InstallDir;             // the folder of the executable
    QString UserDataDir;            // ~/Documents/VANTREL/Clipwright normally
    QString UserProfileDir;         // UserDataDir + "/profile" normally
    QString UserProfileFile;        // UserProfileDir + "/userprofile.ini"
    QString FactoryProfileFile;     // InstallDir + "/Config/config.ini"
    QString DestinationHistoryFile; // UserProfileDir + "/destination.ini"
    QString HomeDir;                // plays the part of the drive: the default destination lives here
};

// The paths of the running program. Tests may set them to point into a temporary folder.
const AppPaths &Paths();
void SetPaths(const AppPaths &paths);

// The outcome of walking the per-user folder chain.
struct FolderChainResult
{
    bool ok = true;                // false: "User path is not valid!..." was shown; the program ends
    QString UserDataDir;
    QString UserProfileDir;
};

// Walks users root / user / Documents / VANTREL / Clipwright / profile below the parent of the
// home folder, creating what is missing. Each step that fails reports its message through
// `message` and the chain goes on from the parent folder.
FolderChainResult RunFolderChain(const QString &homeDir, const QString &userName,
                                 const std::function<void(const QString &)> &message);

// Computes and sets every process-wide path for the program in `installDir` run from the home
// folder `homeDir`, walking the folder chain. False when the chain fails: the program ends.
bool SetUpPaths(const QString &installDir, const QString &homeDir,
                const std::function<void(const QString &)> &message);

// The account name, or "VANTREL_USER" when the system cannot tell it.
QString CurrentUserName();

// The text of the default destination: the home folder + "/VANTREL".
QString DefaultDestination(const QString &homeDir);
