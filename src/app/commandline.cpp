#include "app/commandline.h"

#include <QCommandLineParser>
#include <QDir>

namespace {

// Qt's own options that take a value; QApplication reads them from argv itself.
const char *const QtValueOptions[] = {"platform", "display", "style", "stylesheet"};

} // namespace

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
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::Error;
        result.error = parser.errorText();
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
    const QDir here(workingDir);
    for (const QString &name : parser.positionalArguments()) {
        if (name.isEmpty())
            continue;
        result.files << QDir::cleanPath(here.absoluteFilePath(name));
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
    return QStringLiteral("clipwright " CLIPWRIGHT_VERSION);
}
