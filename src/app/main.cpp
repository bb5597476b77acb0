#include "app/application.h"
#include "base/paths.h"
#include "platform/selfrestart.h"
#include "platform/singleinstance.h"
#include "platform/terminationsignals.h"
#include "ui/logwindow.h"
#include "ui/mainwindow.h"
#include "widgets/messages.h"
#include "widgets/skinstyle.h"

#include <QDir>
#include <QScreen>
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

} // namespace

int main(int argc, char *argv[])
{
    const std::vector<std::string> arguments(argv, argv + argc);
    TApplication app(argc, argv);
    FitScaleToScreen(arguments);
    // Before any file is read: a termination signal from here on ends the program in order.
    QuitOnTerminationSignals();

    // One copy per user: a second start wakes the first and ends silently.
    SingleInstance instance;
    switch (instance.claim()) {
    case SingleInstance::Claim::Claimed:
        break;
    case SingleInstance::Claim::AnotherCopy:
        if (instance.wakeRunningCopy())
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
    QObject::connect(&instance, &SingleInstance::wakeUpRequested, &form, &TForm1::wakeUp);
    form.show();
    if (TerminationRequested())
        return 0;
    return app.exec();
}
