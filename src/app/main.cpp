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

} // namespace

int main(int argc, char *argv[])
{
    const std::vector<std::string> arguments(argv, argv + argc);
    TApplication app(argc, argv);
    FitScaleToScreen(arguments);

    // One copy per user: a second start wakes the first and ends silently.
    SingleInstance instance;
    if (!instance.claim()) {
        instance.wakeRunningCopy();
        return 0;
    }

    if (!SetUpPaths(QCoreApplication::applicationDirPath(), QDir::homePath(),
                    [](const QString &text) { Messages::ShowMessage(nullptr, text); }))
        return 1;
    ApplySkin(app, Paths().InstallDir + QStringLiteral("/skin"));
    TlogFrm log;
    TForm1 form(&log);
    QObject::connect(&instance, &SingleInstance::wakeUpRequested, &form, &TForm1::wakeUp);
    QuitOnTerminationSignals();
    form.show();
    return app.exec();
}
