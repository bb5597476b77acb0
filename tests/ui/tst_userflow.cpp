// SPDX-License-Identifier: GPL-3.0-or-later
// needs: x11
#include "desktop.h"
#include "testsupport.h"

#include <QtTest>

// The real program driven as a person would: real pointer clicks and key strokes (xdotool) on
// a virtual X server with a window manager. Add a clip through the Add dialog, convert it with
// Start, find the converted file in the destination folder.
class TestUserFlow : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_root;
    Desktop::WindowManager m_wm;
    QProcess m_app;
    QString m_home;
    QString m_win;

    static QString run(const QString &program, const QStringList &args) { return Desktop::run(program, args); }
    static QString findWindow(const QString &title) { return Desktop::findWindow(title); }
    void click(int x, int y, int button = 1)
    {
        run("xdotool", {"mousemove", "--window", m_win, QString::number(x), QString::number(y), "click",
                        QString::number(button)});
    }
    QPoint windowPosition()
    {
        const QString geo = run("xdotool", {"getwindowgeometry", m_win});
        const QRegularExpression re("Position: (\\d+),(\\d+)");
        const auto m = re.match(geo);
        return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint(-1, -1);
    }

private slots:
    void initTestCase()
    {
        m_home = m_root.filePath("home/alice");
        QVERIFY(QDir().mkpath(m_home + "/Videos"));
        QVERIFY(!Desktop::makeRuntimeFolder(m_root.path()).isEmpty());
        QVERIFY(QFile::copy(TestSupport::fixture("av_640x480.mp4"), m_home + "/Videos/my clip.mp4"));

        QVERIFY(m_wm.start());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home);
        env.insert("XDG_RUNTIME_DIR", m_root.filePath("run"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        m_app.setProcessEnvironment(env);
        m_app.start(TestSupport::binDir() + "/clipwright", {});
        QVERIFY(m_app.waitForStarted());
        m_win = findWindow("^Clipwright$");
        QVERIFY(!m_win.isEmpty());
    }
    void cleanupTestCase()
    {
        m_app.terminate();
        m_app.waitForFinished(10000);
    }

    void addConvertAndFindTheFile()
    {
        click(51, 60); // Add
        const QString dialog = findWindow("^Open");
        QVERIFY2(!dialog.isEmpty(), "the Add dialog did not open");
        run("xdotool", {"type", "--delay", "5", m_home + "/Videos/my clip.mp4"});
        run("xdotool", {"key", "Return"});
        // The probe runs; then the dialog is gone and Start is live.
        QTRY_VERIFY_WITH_TIMEOUT(run("xdotool", {"search", "--onlyvisible", "--name", "^Open"}).isEmpty(), 10000);
        QTest::qWait(1500);

        click(698, 505); // Start
        const QString out = m_home + "/VANTREL/my clip.mp4";
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(out), 30000);
        // Done when no encoder runs any more for this user's program.
        QTRY_VERIFY_WITH_TIMEOUT(run("pgrep", {"-x", "convcore"}).isEmpty(), 60000);
        QTest::qWait(300);
        run("import", {"-window", m_win, QDir(QStringLiteral(CLIPWRIGHT_FIXTURE_DIR)).filePath("../userflow.png")});

        QProcess probe;
        probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=width,height:format=duration", "-of",
                                "default=noprint_wrappers=1", out});
        QVERIFY(probe.waitForFinished(20000));
        const QString facts = QString::fromUtf8(probe.readAllStandardOutput());
        QVERIFY2(facts.contains("width=480") && facts.contains("height=320"), qPrintable(facts));
        const double duration = facts.section("duration=", 1).section('\n', 0, 0).toDouble();
        QVERIFY2(qAbs(duration - 4.0) < 0.3, qPrintable(facts));
    }

    void backgroundDragMovesWindow()
    {
        const QPoint before = windowPosition();
        // A right-button press on the background moves the window too.
        run("xdotool", {"mousemove", "--window", m_win, "520", "20"});
        run("xdotool", {"mousedown", "3"});
        run("xdotool", {"mousemove_relative", "--sync", "40", "30"});
        QTest::qWait(200);
        run("xdotool", {"mousemove_relative", "--sync", "20", "10"});
        QTest::qWait(200);
        run("xdotool", {"mouseup", "3"});
        QTRY_VERIFY_WITH_TIMEOUT(windowPosition() != before, 3000);
    }
};

QTEST_GUILESS_MAIN(TestUserFlow)
#include "tst_userflow.moc"
