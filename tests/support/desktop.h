#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Helpers for tests that drive real windows on the test X server.
namespace Desktop {
// Runs a command-line tool (xdotool, xprop …) and returns its trimmed standard output.
QString run(const QString &program, const QStringList &args);
// The first visible window whose title matches the pattern, waiting up to 10 s; empty if none.
QString findWindow(const QString &titlePattern);
// The first of the programs (a name looked up on PATH, or an absolute path) that is not
// installed, or empty when all are: a test that needs them skips with its name.
QString missingProgram(const QStringList &programs);
// Makes `root`/run, a runtime folder only its owner may enter, as a desktop session's; returns
// its path, empty when it could not be made.
QString makeRuntimeFolder(const QString &root);

// A window manager (openbox) on the test's X server for as long as the object lives.
class WindowManager
{
public:
    // Starts it and waits until it has taken over the screen; false when it has not.
    bool start();
    ~WindowManager();

private:
    QProcess m_process;
};
} // namespace Desktop
