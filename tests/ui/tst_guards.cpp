// SPDX-License-Identifier: GPL-3.0-or-later
// needs: x11
#include "desktop.h"
#include "fakelogind.h"
#include "fakesessionmanager.h"
#include "formfixture.h"

#include "jobs/conversionrun.h"
#include "platform/conversionguard.h"
#include "platform/suspendguard.h"

#include <QtTest>
#include <QtWidgets/QLineEdit>

#include <signal.h>
#include <unistd.h>

namespace {

// The encoder tools converting for the process `parent`. Left out are its probes, which convert
// a thousandth of a second, and a tool that has ended but is not yet reaped: it has no command
// line left to tell a probe by, and a probe that has just ended is what it most often is.
QList<qint64> encodersOf(qint64 parent)
{
    QList<qint64> pids;
    const QString out = Desktop::run("pgrep", {"-P", QString::number(parent), "-x", "convcore"});
    for (const QString &line : out.split('\n', Qt::SkipEmptyParts)) {
        const qint64 pid = line.trimmed().toLongLong();
        const QStringList args = TestSupport::argumentsOf(pid);
        const qsizetype t = args.indexOf("-t");
        // Never 0 or less: kill() would take that for this whole process group.
        if (pid > 0 && !args.isEmpty() && !(t >= 0 && args.value(t + 1) == "0.001"))
            pids << pid;
    }
    return pids;
}

void signalAll(const QList<qint64> &pids, int sig)
{
    for (qint64 pid : pids)
        ::kill(pid_t(pid), sig);
}

QString inhibitCall()
{
    return "Inhibit(shutdown:sleep|Clipwright|" + ConversionGuard::inhibitReason() + "|block)";
}

} // namespace

// The shutdown and sleep guards of a conversion run: a logind inhibitor held exactly while a run
// converts (against a stand-in logind on a private bus), the warning when the system goes to sleep
// anyway, and, with the real program, the session manager's request to end the session and
// the end of the program by a signal.
class TestGuards : public QObject
{
    Q_OBJECT
private:
    FormFixture m_w;
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<FakeLogind> m_logind;
    // Encoders stopped by a test, so that their job goes on converting while it looks.
    QList<qint64> m_frozen;
    std::unique_ptr<Desktop::WindowManager> m_wm;

    ConversionRun *run() { return m_w.form->run(); }

    void startForm()
    {
        m_w.guard = [this] { return std::make_unique<ConversionGuard>(CreateSuspendGuard(m_bus->address())); };
        m_w.start();
        m_w.form->pathdir->setText(m_w.folder("out"));
    }
    // Presses Start and stops the first job's encoder the moment it has started.
    void startFrozenRun()
    {
        auto freeze = std::make_shared<QMetaObject::Connection>();
        *freeze = connect(run(), &ConversionRun::jobStarted, this, [this, freeze] {
            disconnect(*freeze);
            m_frozen = encodersOf(::getpid());
            signalAll(m_frozen, SIGSTOP);
        });
        m_w.form->startButton->click();
        QTRY_VERIFY(!m_frozen.isEmpty());
    }
    void thaw()
    {
        signalAll(m_frozen, SIGCONT);
        m_frozen.clear();
    }
    // A clip of two seconds straight into the list, as adding it would make it.
    void addClip(const QString &fixture)
    {
        const QString copy = m_w.path("in-" + fixture);
        QVERIFY(QFile::copy(TestSupport::fixture(fixture), copy));
        m_w.addRow(copy, m_w.path("out/clip.mp4"), "00:00:02");
    }

private slots:
    void initTestCase()
    {
        if (!PrivateBus::installed())
            QSKIP("dbus-daemon is not installed: the logind requests cannot be exercised here");
    }
    void init()
    {
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY(!m_bus->address().isEmpty());
        m_logind = std::make_unique<FakeLogind>(m_bus->address());
        QVERIFY(m_logind->registered());
        m_w.renew();
    }
    void cleanup()
    {
        signalAll(m_frozen, SIGKILL);
        m_frozen.clear();
        m_w.stop();
        m_wm.reset();
        m_logind.reset();
        m_bus.reset();
    }

    void idleTakesNothing()
    {
        startForm();
        addClip("av_320x240.avi");
        QTest::qWait(300); // time enough for a stray request to arrive
        QCOMPARE(m_logind->calls(), QStringList());
        QVERIFY(!m_w.form->runner()->refusesShutdown());
    }

    void heldWhileARunConverts_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("status");
        QTest::newRow("run finishes") << "av_320x240.avi" << "finish" << "100%";
        QTest::newRow("job fails") << "not_media.avi" << "finish" << " -  -  -  ";
        QTest::newRow("abandoned by the close button") << "av_320x240.avi" << "close" << "0%";
    }
    void heldWhileARunConverts()
    {
        QFETCH(QString, source);
        QFETCH(QString, how);
        QFETCH(QString, status);
        startForm();
        // A file the probe would refuse still makes a job that fails, when it is in the list.
        addClip(source);
        QSignalSpy finished(run(), &ConversionRun::runFinished);
        // Whether the inhibitor is still open when the window has handled the run's end.
        QList<bool> openAtRunEnd;
        for (auto end : {&ConversionRun::runFinished, &ConversionRun::runStopped})
            connect(run(), end, this, [&] { openAtRunEnd << m_logind->inhibitorOpen(0); });

        startFrozenRun();
        QTRY_VERIFY(m_w.form->runner()->guard()->isHeld());
        QCOMPARE(m_logind->calls(), QStringList{inhibitCall()});
        QVERIFY(m_logind->inhibitorOpen(0));
        QVERIFY(m_w.form->runner()->refusesShutdown());
        QVERIFY(m_w.log->text().contains("Shutdown and sleep guard taken."));

        if (how == "close") {
            m_w.answers << QMessageBox::Yes;
            m_w.form->closeBtn->click();
            QCOMPARE(finished.size(), 0);
        } else {
            thaw();
            QVERIFY(finished.wait(60000));
        }
        QCOMPARE(m_w.jobs()->text(0, JobList::StatusColumn), status);
        // Let go once, by the run's one end.
        QCOMPARE(openAtRunEnd, QList<bool>{false});
        QCOMPARE(m_w.log->text().count("Shutdown and sleep guard released."), 1);
        QVERIFY(!m_logind->inhibitorOpen(0));
        QCOMPARE(m_logind->inhibitorCount(), 1);
        QVERIFY(m_w.log->text().contains("Shutdown and sleep guard released."));
    }

    void sleepAnnouncedDuringARun()
    {
        startForm();
        // A window manager, so that minimising and bringing back are real; it takes over the
        // window already shown.
        m_wm = std::make_unique<Desktop::WindowManager>();
        QVERIFY(m_wm->start());
        addClip("av_320x240.avi");
        startFrozenRun();
        QTRY_VERIFY(m_w.form->runner()->guard()->isHeld());
        m_w.form->showMinimized();
        QTRY_VERIFY(!m_w.form->isActiveWindow());

        // The subscription reaches the bus on its own time: announce until the window hears it.
        const QString text = "Clipwright  2.58.12 is running!\r\n\r\nNO Hiberate or Standby!";
        const auto warned = [&] {
            for (const FormFixture::Shown &m : std::as_const(m_w.messages)) {
                if (m.kind == Messages::Kind::Warning && m.text == text)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY((m_logind->announceSleep(true), warned()));
        QVERIFY(!m_w.form->isMinimized());
        QTRY_VERIFY(m_w.form->isActiveWindow());

        // Once the run is over, a sleep says nothing.
        QSignalSpy finished(run(), &ConversionRun::runFinished);
        thaw();
        QVERIFY(finished.wait(60000));
        m_w.messages.clear();
        m_logind->announceSleep(true);
        QTest::qWait(300);
        QCOMPARE(m_w.messageTexts(), QStringList());
    }

    // The real program in a temporary home, on the private bus and under a stand-in session
    // manager: asked to let the session end while idle and while converting, then ended by
    // SIGTERM in the middle of the run.
    void realProgram()
    {
        FakeSessionManager session;
        QVERIFY2(!session.address().isEmpty(), "the stand-in session manager cannot listen");
        const QString home = m_w.path("home/alice");
        QVERIFY(QDir().mkpath(home + "/Videos"));
        QVERIFY(QDir().mkpath(m_w.path("run")));
        QFile(m_w.path("run")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(QFile::copy(TestSupport::fixture("long_320x240.mp4"), home + "/Videos/long.mp4"));

        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_RUNTIME_DIR", m_w.path("run"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", m_bus->address());
        env.insert("SESSION_MANAGER", session.address());
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(TestSupport::binDir() + "/clipwright", {});
        QVERIFY(app.waitForStarted());
        const auto stopApp = qScopeGuard([&] {
            if (QTest::currentTestFailed())
                qWarning() << "program output:" << app.readAll().right(2000) << "logind saw:" << m_logind->calls();
            app.kill();
            app.waitForFinished();
        });
        QTRY_COMPARE_WITH_TIMEOUT(session.clientCount(), 1, 10000);
        const QString win = Desktop::findWindow("^Clipwright$");
        QVERIFY(!win.isEmpty());
        const auto boxShown = [] { return !Desktop::run("xdotool", {"search", "--name", "^System Message$"}).isEmpty(); };

        // Idle: the session may end, and nothing is said.
        session.askShutdown();
        QTRY_COMPARE_WITH_TIMEOUT(session.answers(), QStringList{"SaveYourselfDone(true)"}, 10000);
        QTest::qWait(300);
        QVERIFY(!boxShown());
        QCOMPARE(m_logind->calls(), QStringList());

        // Add the clip and start converting it.
        Desktop::run("xdotool", {"mousemove", "--window", win, "51", "60", "click", "1"});
        const QString dialog = Desktop::findWindow("^Open$");
        QVERIFY2(!dialog.isEmpty(), "the Add dialog did not open");
        Desktop::run("xdotool", {"windowfocus", "--sync", dialog});
        Desktop::run("xdotool", {"type", "--delay", "5", home + "/Videos/long.mp4"});
        Desktop::run("xdotool", {"key", "Return"});
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::run("xdotool", {"search", "--onlyvisible", "--name", "^Open$"}).isEmpty(), 10000);
        // Start does nothing until the probe has added the row: press it until a conversion runs.
        QElapsedTimer waited;
        waited.start();
        while (m_frozen.isEmpty() && waited.elapsed() < 30000) {
            Desktop::run("xdotool", {"mousemove", "--window", win, "698", "505", "click", "1"});
            QTest::qWait(500);
            m_frozen = encodersOf(app.processId());
        }
        QVERIFY2(!m_frozen.isEmpty(), "no conversion started");
        signalAll(m_frozen, SIGSTOP);
        QTRY_COMPARE_WITH_TIMEOUT(m_logind->inhibitorCount(), 1, 10000);
        QCOMPARE(m_logind->calls(), QStringList{inhibitCall()});
        QVERIFY(m_logind->inhibitorOpen(0));

        // Converting: the session is asked to stay, and the user is told why.
        session.askShutdown();
        QTRY_COMPARE_WITH_TIMEOUT(session.answers(), QStringList{"InteractRequest"}, 10000);
        const QString box = Desktop::findWindow("^System Message$");
        QVERIFY2(!box.isEmpty(), "no box titled exactly \"System Message\"");
        QCOMPARE(session.answers(), QStringList{"InteractRequest"}); // it waits for the user
        Desktop::run("xdotool", {"windowfocus", "--sync", box});
        Desktop::run("xdotool", {"key", "Return"});
        QTRY_COMPARE_WITH_TIMEOUT(session.answers(),
                                  (QStringList{"InteractRequest", "InteractDone(cancel)", "SaveYourselfDone(false)"}), 10000);
        QTRY_VERIFY(!boxShown());

        // Ended by a signal in the middle of the run: it leaves through its normal exit and the
        // inhibitor goes with it.
        QVERIFY(m_logind->inhibitorOpen(0));
        app.terminate();
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QTRY_VERIFY(!m_logind->inhibitorOpen(0));
    }
};

QTEST_MAIN(TestGuards)
#include "tst_guards.moc"
