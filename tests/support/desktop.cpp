#include "desktop.h"
#include "x11display.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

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

QString missingProgram(const QStringList &programs)
{
    for (const QString &program : programs) {
        const bool found = program.startsWith(QLatin1Char('/')) ? QFileInfo(program).isExecutable()
                                                                : !QStandardPaths::findExecutable(program).isEmpty();
        if (!found)
            return program;
    }
    return QString();
}

QString makeRuntimeFolder(const QString &root)
{
    const QString run = root + QStringLiteral("/run");
    if (!QDir().mkpath(run)
        || !QFile(run).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return QString();
    return run;
}

bool WindowManager::start()
{
    m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_process.waitForStarted())
        return false;
    // It has taken over the screen once it names itself on the root window.
    X11Display x;
    if (!x.isOpen() || !QTest::qWaitFor([&x] { return x.hasWindowManager(); }, 20000))
        return false;
    // It names itself early in its start-up, and a window shown before it is done is never
    // framed: it is ready once a window shown now gets its frame. A test without widgets of its
    // own (it drives the real program) cannot show one, and keeps to the name.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    QWidget probe;
    probe.setWindowTitle(QStringLiteral("window manager probe"));
    probe.resize(10, 10);
    for (int i = 0; i < 20; ++i) {
        probe.show();
        if (QTest::qWaitFor([&] { return x.isShown(quint32(probe.winId())) && x.managedWindows().contains(quint32(probe.winId())); }, 1000))
            return true;
        probe.hide();
    }
    return false;
}

WindowManager::~WindowManager()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asked first, so it clears its mark on the root window and the next one is not mistaken
    // for having taken over already.
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

} // namespace Desktop
