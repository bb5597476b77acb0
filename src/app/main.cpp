#include "app/application.h"
#include "base/paths.h"
#include "platform/singleinstance.h"
#include "platform/terminationsignals.h"
#include "ui/logwindow.h"
#include "ui/mainwindow.h"
#include "widgets/messages.h"
#include "widgets/skinstyle.h"

#include <QDir>

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);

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
