#include "app/application.h"
#include "platform/singleinstance.h"
#include "platform/terminationsignals.h"
#include "ui/logwindow.h"
#include "ui/mainwindow.h"
#include "ui/skinstyle.h"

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

    ApplySkin(app, QCoreApplication::applicationDirPath() + QStringLiteral("/skin"));
    TlogFrm log;
    TForm1 form(QCoreApplication::applicationDirPath(), QDir::homePath(), &log);
    if (!form.startedOk())
        return 1;
    QObject::connect(&instance, &SingleInstance::wakeUpRequested, &form, &TForm1::wakeUp);
    QuitOnTerminationSignals();
    form.show();
    return app.exec();
}
