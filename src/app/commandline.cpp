#include "app/commandline.h"

#include "base/version.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// Qt's own options that take a value; QApplication reads them from argv itself. -session comes
// from the session manager, which restarts a restored program with it.
const char *const QtValueOptions[] = {"platform", "display", "style", "stylesheet", "session"};

bool takesValue(const QString &argument)
{
    QString name = argument;
    if (name.startsWith(QLatin1String("--")))
        name.remove(0, 1);
    for (const char *option : QtValueOptions)
        if (name == QLatin1Char('-') + QLatin1String(option))
            return true;
    return false;
}

// How many of the arguments, the program's name first, come before the "--" that ends the
// options (all of them when there is none). Only those are Qt's to read: Qt would take a file
// named "-platform" after it for its own option.
int countBeforeOptionsEnd(const QStringList &arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--"))
            return i;
        if (takesValue(arguments.at(i)))
            ++i;
    }
    return int(arguments.size());
}

// The unknown options as they were written ("--bogus", "-x"), where the parser names them
// without their dashes.
QString unknownOptionsText(const QStringList &names, const QStringList &arguments)
{
    QStringList written;
    for (const QString &name : names) {
        QString spelled = QLatin1String("--") + name;
        for (const QString &a : arguments) {
            const QString option = a.section(QLatin1Char('='), 0, 0);
            const int dashes = option.startsWith(QLatin1String("--")) ? 2 : option.startsWith(QLatin1Char('-')) ? 1 : 0;
            if (dashes && option.mid(dashes) == name) {
                spelled = option;
                break;
            }
        }
        written << spelled;
    }
    return written.size() == 1 ? QStringLiteral("Unknown option '%1'.").arg(written.first())
                               : QStringLiteral("Unknown options: %1.").arg(written.join(QStringLiteral(", ")));
}

} // namespace

QString AbsoluteAsOpened(const QString &name, const QString &workingDir)
{
    // Only a name that starts with "/" is absolute: Qt's own path functions would take one that
    // starts with ":" for one of the program's resources and leave it relative.
    const QString path = name.startsWith(QLatin1Char('/')) ? name : workingDir + QLatin1Char('/') + name;
    // "." and ".." are folded only where the kernel would come to the same folder: ".." after a
    // symbolic link leads to the parent of where the link points, and after a name that is no
    // folder (or none at all) the kernel finds nothing.
    QString out; // "" stands for the root
    auto info = [&out] { return QFileInfo(out.isEmpty() ? QStringLiteral("/") : out); };
    auto isRealFolder = [&out, &info] {
        const QString last = out.section(QLatin1Char('/'), -1);
        return info().isDir() && !info().isSymLink() && last != QLatin1String("..") && last != QLatin1String(".");
    };
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // "x/." is "x" unless x is a file (where the kernel finds nothing).
        if (part == QLatin1String(".") && !(info().exists() && !info().isDir()))
            continue;
        if (part == QLatin1String("..") && isRealFolder()) {
            out.truncate(qMax(0, int(out.lastIndexOf(QLatin1Char('/')))));
            continue;
        }
        out += QLatin1Char('/') + part;
    }
    if (out.isEmpty())
        return QStringLiteral("/");
    return path.endsWith(QLatin1Char('/')) ? out + QLatin1Char('/') : out;
}

CommandLine ParseCommandLine(const QStringList &arguments, const QString &workingDir)
{
    QCommandLineParser parser;
    // Qt's options are single-dash words (-platform xcb); ours have their short and long forms.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    for (const char *name : QtValueOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));

    CommandLine result;
    result.qtArgumentCount = countBeforeOptionsEnd(arguments);
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::Error;
        const QStringList unknown = parser.unknownOptionNames();
        result.error = unknown.isEmpty() ? parser.errorText()
                                         : unknownOptionsText(unknown, arguments.mid(1, result.qtArgumentCount - 1));
        return result;
    }
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        return result;
    }
    result.platform = parser.value(QStringLiteral("platform"));
    for (const QString &name : parser.positionalArguments()) {
        if (name.isEmpty())
            continue;
        result.files << AbsoluteAsOpened(name, workingDir);
    }
    return result;
}

QString UsageText()
{
    return QStringLiteral(
        "Usage: clipwright [options] [file ...]\n"
        "Convert video and audio files for a phone.\n"
        "\n"
        "The files are added to the list in the order given, as if dropped on it. When Clipwright\n"
        "is already running, they are added to the running copy, which comes to the front.\n"
        "\n"
        "Options:\n"
        "  -h, --help     Show this text and exit.\n"
        "  -v, --version  Show the version and exit.\n"
        "  --             End of options: every argument after it is a file.\n");
}

QString VersionText()
{
    return QStringLiteral("clipwright ") + ProgramVersion();
}
