#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do on its command line. Read before anything else happens (no
// window, no display connection, no file or folder made), so --help and --version answer on a
// bare terminal.
struct CommandLine
{
    enum class Action {
        Run,     // start (or hand the files to the running copy)
        Help,    // print the usage on standard output, exit 0
        Version, // print the version on standard output, exit 0
        Error,   // print `error` and the usage on standard error, exit 2
    };
    Action action = Action::Run;
    // The files to add, in the order given, as absolute paths (a relative name is taken from
    // `workingDir`, the folder the command was started in; see AbsoluteAsOpened).
    QStringList files;
    // Qt's own -platform choice, when given: it wins over the one the program would make.
    QString platform;
    QString error;
    // How many arguments, the program's name first, Qt may read: those before the "--" that
    // ends the options (a file after it may be named like one of Qt's options).
    int qtArgumentCount = 1;
};

// `arguments` as main() got them, the program's name first. Besides our options, Qt's own
// -platform, -display, -style, -stylesheet and -session (with their values) are passed through
// to Qt; "--" ends the options, so a file whose name starts with "-" can be named.
CommandLine ParseCommandLine(const QStringList &arguments, const QString &workingDir);

// `name` as an absolute path that the kernel opens as it would open `name` from `workingDir`:
// `workingDir` put before a name that does not start with "/" (one that starts with ":" too),
// "." and ".." folded only where that changes nothing the kernel would find.
QString AbsoluteAsOpened(const QString &name, const QString &workingDir);

// The usage text for --help and for an unknown option.
QString UsageText();
// "clipwright <version>".
QString VersionText();
