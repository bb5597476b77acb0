#include "app/application.h"
#include "base/paths.h"
#include "platform/singleinstance.h"
#include "platform/terminationsignals.h"
#include "ui/logwindow.h"
#include "ui/mainwindow.h"
#include "widgets/messages.h"
#include "widgets/skinstyle.h"

#include <QDir>
#include <cstdio>

namespace {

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
    TApplication app(argc, argv);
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
