#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Where the runnable program folder and the generated test media are.
namespace TestSupport {
QString binDir();                      // build/bin: the program, the tools, Config/, skin/
QString fixture(const QString &name);  // build/fixtures/<name>; the test fails if it is missing
QString sourceDir();                   // the repository root
// A copy of the encoder tool, with its Config/, in `dir` under a name of its own: ending the
// tools by name, which other tests do at any moment, neither ends it nor counts it.
QString privateConvcore(const QTemporaryDir &dir);
// Sets the process-wide paths as the program does at start-up, for a home folder of a test's
// own; the folder chain's messages go through the message boxes. False when the chain fails.
bool setUpPaths(const QString &home, const QString &installDir = QString());
// The living (not zombie) processes named `comm` that this test process started itself:
// the players and encoders other tests run at the same time are not among them.
QList<qint64> ownChildrenNamed(const QString &comm);
// The command line a process was started with, one argument an entry.
QStringList argumentsOf(qint64 pid);
}
