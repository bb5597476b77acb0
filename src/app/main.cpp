#include "app/application.h"
#include "app/commandline.h"
#include "app/listkeeping.h"
#include "app/platformchoice.h"
#include "base/paths.h"
#include "platform/selfrestart.h"
#include "platform/singleinstance.h"
#include "platform/terminationsignals.h"
#include "platform/x11windows.h"
#include "ui/logwindow.h"
#include "ui/mainwindow.h"
#include "widgets/messages.h"
#include "widgets/skinstyle.h"

#include <QDir>
#include <QScreen>
#include <QTimer>
#include <cstdio>

namespace {

// A screen too small for the window at its scale (200 % on 1280 x 1024) would leave Start and
// the close button out of reach: the program starts again once at the largest scale at which
// the whole window fits. The variable marks the second start, so it never happens twice.
void FitScaleToScreen(const std::vector<std::string> &arguments)
{
    if (qEnvironmentVariableIsSet("CLIPWRIGHT_SCALE_FITTED"))
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const qreal ratio = screen->devicePixelRatio();
    const QSize available = (QSizeF(screen->availableGeometry().size()) * ratio).toSize();
    const qreal fitting = TForm1::FittingRatio(available, ratio);
    if (fitting >= ratio)
        return;
    bool ok = false;
    qreal asked = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    if (!ok || asked <= 0)
        asked = 1.0;
    qputenv("QT_SCALE_FACTOR", QByteArray::number(asked * fitting / ratio));
    qputenv("CLIPWRIGHT_SCALE_FITTED", "1");
    RestartSelf(arguments);
}

// A start that cannot go on says why, on the terminal and in a box, and ends with a failure code.
int refuseStart(const QString &why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    Messages::ShowMessage(nullptr, why);
    return 1;
}

// Answers --help, --version and a wrong option on the terminal; -1 when the program is to run.
int answerOnTerminal(const CommandLine &commandLine)
{
    switch (commandLine.action) {
    case CommandLine::Action::Run:
        return -1;
    case CommandLine::Action::Help:
        std::fputs(qPrintable(UsageText()), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::printf("%s\n", qPrintable(VersionText()));
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "clipwright: %s\n\n%s", qPrintable(commandLine.error), qPrintable(UsageText()));
        return 2;
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::vector<std::string> arguments(argv, argv + argc);
    // The command line is read before anything is made: no window, no display, no folder.
    QStringList words;
    for (const std::string &a : arguments)
        words << QString::fromLocal8Bit(a.c_str());
    const CommandLine commandLine = ParseCommandLine(words, QDir::currentPath());
    if (const int code = answerOnTerminal(commandLine); code >= 0)
        return code;

    // The platform is Qt's to know when the application object is made: a Wayland session with
    // XWayland runs the program through XWayland, where the preview can adopt the player. It is
    // handed to Qt as its -platform argument, so the tools and whatever the desktop opens keep
    // the session's own choice.
    // Qt reads its own options from the arguments it is handed: only those before "--".
    std::vector<char *> qtArgv(argv, argv + commandLine.qtArgumentCount);
    QByteArray platform;
    if (commandLine.platform.isEmpty())
        platform = ChooseQtPlatform(qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
                                    qEnvironmentVariable("WAYLAND_DISPLAY"));
    char platformOption[] = "-platform";
    if (!platform.isEmpty()) {
        qtArgv.insert(qtArgv.begin() + 1, {platformOption, platform.data()});
    }
    qtArgv.push_back(nullptr);
    int qtArgc = int(qtArgv.size()) - 1;
    TApplication app(qtArgc, qtArgv.data());
    FitScaleToScreen(arguments);
    // Before any file is read: a termination signal from here on ends the program in order.
    QuitOnTerminationSignals();

    // One copy per user: a second start hands its files to the first, wakes it and ends silently.
    SingleInstance instance;
    switch (instance.claim()) {
    case SingleInstance::Claim::Claimed:
        break;
    case SingleInstance::Claim::AnotherCopy:
        if (instance.wakeRunningCopy(commandLine.files))
            return 0;
        return refuseStart(instance.problem());
    case SingleInstance::Claim::Failed:
        return refuseStart(instance.problem());
    }

    if (!SetUpPaths(QCoreApplication::applicationDirPath(), QDir::homePath(),
                    [](const QString &text) { Messages::ShowMessage(nullptr, text); }))
        return 1;
    ApplySkin(app, Paths().InstallDir + QStringLiteral("/skin"));
    TlogFrm log;
    TForm1 form(&log);
    form.applyRememberedChoices();
    if (const QString problem = PreviewEmbeddingProblem(QGuiApplication::platformName(), qEnvironmentVariable("DISPLAY"),
                                                        X11Windows::OwnDisplays());
        !problem.isEmpty()) {
        std::fprintf(stderr, "clipwright: %s\n", qPrintable(problem));
        form.setPreviewUnavailable(problem);
    }
    // Files added from outside go through the same error guard as every handler of the window.
    QObject::connect(&instance, &SingleInstance::filesRequested, &form, Messages::Guarded(&form, &TForm1::AddDroppedFiles));
    QObject::connect(&instance, &SingleInstance::wakeUpRequested, &form, &TForm1::wakeUp);
    form.show();
    // The list an unclean end left is offered back; from here on the list is kept.
    ListKeeping keeping(&form);
    if (TerminationRequested())
        return 0;
    // The files named on the command line, once the window is up: as if dropped on it.
    if (!commandLine.files.isEmpty())
        QTimer::singleShot(0, &form, Messages::Guarded([&form, files = commandLine.files] { form.AddDroppedFiles(files); }));
    const int code = app.exec();
    keeping.programEnded();
    return code;
}
