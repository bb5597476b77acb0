// SPDX-License-Identifier: GPL-3.0-or-later
// needs: x11
#include "desktop.h"
#include "testsupport.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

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

    void noRuntimeFolderAndForeignLockInTmp()
    {
        // A session without a runtime folder (su, ssh), where another account has planted the
        // names a careless program would use in the shared temporary folder.
        QTemporaryDir tmp;
        QVERIFY(::chmod(QFile::encodeName(tmp.path()).constData(), 01777) == 0);
        const QString planted = tmp.filePath(QStringLiteral("Clipwright-%1.lock").arg(getuid()));
        QFile lock(planted);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("1\nclipwright\nsome-other-host\n");
        lock.close();
        QVERIFY(QDir().mkdir(tmp.filePath("runtime-" + qEnvironmentVariable("USER", "root"))));
        for (const QString &path : QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (::lchown(QFile::encodeName(tmp.filePath(path)).constData(), 65534, 65534) != 0)
                QSKIP("this account cannot hand files to another");
        }
        const QStringList before = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        QProcessEnvironment e = env();
        e.remove("XDG_RUNTIME_DIR");
        e.remove("XDG_CACHE_HOME");
        e.insert("TMPDIR", tmp.path());
        QProcess first;
        first.setProcessEnvironment(e);
        first.start(TestSupport::binDir() + "/clipwright", {});
        QVERIFY(first.waitForStarted());
        QVERIFY(!findWindow().isEmpty());
        QCOMPARE(first.state(), QProcess::Running);

        // The start claimed a place of its own, in the home folder, closed to everyone else.
        const QString own = m_home.path() + "/home/alice/.cache/clipwright/runtime-" + QSysInfo::machineHostName();
        QVERIFY(QFileInfo::exists(own + QStringLiteral("/Clipwright-%1.lock").arg(getuid())));
        QCOMPARE(QFileInfo(own).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

        // A second start in the same session still finds it and wakes it.
        QProcess second;
        second.setProcessEnvironment(e);
        second.start(TestSupport::binDir() + "/clipwright", {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitCode(), 0);
    }

    void startThatCannotClaimSaysWhy()
    {
        // The private place is a link someone left there: it is not taken, and the start says so.
        QTemporaryDir cache;
        const QString place = cache.path() + "/clipwright/runtime-" + QSysInfo::machineHostName();
        QVERIFY(QDir().mkpath(cache.path() + "/clipwright"));
        QVERIFY(QFile::link(m_runtime.path(), place));
        QProcessEnvironment e = env();
        e.remove("XDG_RUNTIME_DIR");
        e.insert("XDG_CACHE_HOME", cache.path());
        QProcess p;
        p.setProcessEnvironment(e);
        p.start(TestSupport::binDir() + "/clipwright", {});
        QVERIFY(p.waitForStarted());
        const QString box = findWindow();
        QVERIFY(!box.isEmpty());
        run("xdotool", {"windowactivate", "--sync", box, "key", "Return"});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY(p.exitCode() != 0);
        const QString why = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(why.contains(place) && why.contains("symbolic link"), qPrintable(why));
    }

    void terminatedWhileStarting()
    {
        // A long history is still being read when the session ends the program: it leaves in
        // order, and the history is whole afterwards.
        const QString profile = m_home.path() + "/home/alice/Documents/VANTREL/Clipwright/profile";
        QVERIFY(QDir().mkpath(profile));
        QByteArray text;
        for (int i = 0; i < 300000; ++i)
            text += "/srv/Clips/" + QByteArray::number(i) + "\r\n";
        QFile history(profile + "/destination.ini");
        QVERIFY(history.open(QIODevice::WriteOnly));
        history.write(text);
        history.close();

        const QString lock = m_runtime.path() + QStringLiteral("/Clipwright-%1.lock").arg(getuid());
        QProcess p;
        p.setProcessEnvironment(env());
        p.start(TestSupport::binDir() + "/clipwright", {});
        QVERIFY(p.waitForStarted());
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(lock) && t.elapsed() < 10000)
            QThread::usleep(500);
        QVERIFY(QFileInfo::exists(lock));
        p.terminate();
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(history.open(QIODevice::ReadOnly));
        const QByteArray after = history.readAll();
        QCOMPARE(after.count('\n'), 300001); // every folder, and the default destination
        QFile::remove(history.fileName());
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
