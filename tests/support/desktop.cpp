#include "desktop.h"

#include <QProcess>
#include <QtTest>

namespace Desktop {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString findWindow(const QString &titlePattern)
{
    for (int i = 0; i < 100; ++i) {
        const QString id = run("xdotool", {"search", "--onlyvisible", "--name", titlePattern}).section('\n', 0, 0);
        if (!id.isEmpty())
            return id;
        QTest::qWait(100);
    }
    return QString();
}

} // namespace Desktop
