// needs: x11
#include "desktop.h"
#include "testsupport.h"

#include <QtTest>

// The real program started twice on the test X server, with a window manager so that
// minimising and raising mean what they mean on a desktop.
class TestSingleInstance : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QProcess m_wm;

    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", m_home.path() + "/home/alice");
        e.insert("XDG_RUNTIME_DIR", m_runtime.path());
        e.insert("QT_QPA_PLATFORM", "xcb");
        return e;
    }

    static QString run(const QString &program, const QStringList &args) { return Desktop::run(program, args); }
    // The X window of the main window, found by its title.
    static QString findWindow() { return Desktop::findWindow("^Clipwright$"); }

    static bool isIconic(const QString &win)
    {
        return run("xprop", {"-id", win, "WM_STATE"}).contains("Iconic");
    }

    void startFirst(QProcess &first)
    {
        first.setProcessEnvironment(env());
        first.start(TestSupport::binDir() + "/clipwright", {});
        QVERIFY(first.waitForStarted());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(m_home.path() + "/home/alice"));
        m_wm.start("openbox", {"--sm-disable"});
        QVERIFY(m_wm.waitForStarted());
        QTest::qWait(500);
    }
    void cleanupTestCase()
    {
        m_wm.kill();
        m_wm.waitForFinished();
    }

    void secondCopyWakesFirst()
    {
        QProcess first;
        startFirst(first);
        const QString win = findWindow();
        QVERIFY(!win.isEmpty());

        run("xdotool", {"windowminimize", "--sync", win});
        QTRY_VERIFY_WITH_TIMEOUT(isIconic(win), 5000);

        QProcess second;
        second.setProcessEnvironment(env());
        second.start(TestSupport::binDir() + "/clipwright", {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QTRY_VERIFY_WITH_TIMEOUT(!isIconic(win), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(run("xdotool", {"getactivewindow"}), QString::number(win.toULong()), 5000);
        QCOMPARE(first.state(), QProcess::Running);
        // Still the only main window.
        QCOMPARE(run("xdotool", {"search", "--onlyvisible", "--name", "^Clipwright$"}), win);

        first.terminate();
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitCode(), 0);
    }

    void staleLockDoesNotStopStart()
    {
        // A lock left behind by a copy that crashed: its process is gone.
        QFile lock(m_runtime.path() + QStringLiteral("/Clipwright-%1.lock").arg(getuid()));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("999999\nclipwright\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();

        QProcess first;
        startFirst(first);
        QVERIFY(!findWindow().isEmpty());
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
