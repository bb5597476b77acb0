#pragma once

#include <QString>
#include <QStringList>

// Helpers for tests that drive real windows on the test X server.
namespace Desktop {
// Runs a command-line tool (xdotool, xprop …) and returns its trimmed standard output.
QString run(const QString &program, const QStringList &args);
// The first visible window whose title matches the pattern, waiting up to 10 s; empty if none.
QString findWindow(const QString &titlePattern);
} // namespace Desktop
