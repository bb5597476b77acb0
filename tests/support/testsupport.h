#pragma once

#include <QString>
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
}
