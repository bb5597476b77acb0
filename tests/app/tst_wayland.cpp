#include "app/platformchoice.h"
#include "desktop.h"
#include "formfixture.h"
#include "screenreader.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>

// A Wayland session: the real program under a headless Wayland compositor (weston) with XWayland
// runs through XWayland and its preview adopts the player (Play pressed by a screen reader);
// started where DISPLAY does not name XWayland it still runs and says why there is no preview
// and what to set, and the window's Play stays off.
class TestWayland : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_root;
    QString m_runtime;
    QProcess m_weston;
    QString m_display; // XWayland's, ":N"
    const QString m_socket = QStringLiteral("wl-clipwright-test");

    QProcessEnvironment environment(bool withX) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_root.filePath("home"));
        env.insert("XDG_RUNTIME_DIR", m_runtime);
        env.insert("XDG_SESSION_TYPE", "wayland");
        env.insert("WAYLAND_DISPLAY", m_socket);
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        if (withX)
            env.insert("DISPLAY", m_display);
        return env;
    }
    // A tool run against XWayland.
    QString x(const QString &program, const QStringList &args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        p.setProcessEnvironment(env);
        p.start(program, args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    QString findWindow(const QString &pattern) const
    {
        for (int i = 0; i < 150; ++i) {
            const QString id = x("xdotool", {"search", "--onlyvisible", "--name", pattern}).section('\n', 0, 0);
            if (!id.isEmpty())
                return id;
            QTest::qWait(100);
        }
        return {};
    }
    static void stop(QProcess &p)
    {
        p.terminate();
        if (!p.waitForFinished(10000))
            p.kill();
        p.waitForFinished();
    }

private slots:
    void initTestCase()
    {
        const QString missing = Desktop::missingProgram({"weston", "Xwayland", "xdotool", "xwininfo"});
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing + " is not installed"));
        m_runtime = Desktop::makeRuntimeFolder(m_root.path());
        QVERIFY(!m_runtime.isEmpty());
        QVERIFY(QDir().mkpath(m_root.filePath("home")));
        // XWayland's socket goes where every X server's does.
        if (QDir().mkpath("/tmp/.X11-unix"))
            ::chmod("/tmp/.X11-unix", 01777);
        const QString log = m_root.filePath("weston.log");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_runtime);
        env.remove("WAYLAND_DISPLAY");
        env.remove("DISPLAY");
        m_weston.setProcessEnvironment(env);
        m_weston.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_weston.start("weston", {"--backend=headless-backend.so", "--xwayland", "--socket=" + m_socket,
                                  "--width=1280", "--height=1024", "--idle-time=0", "--log=" + log});
        QVERIFY(m_weston.waitForStarted());
        const QRegularExpression listening("xserver listening on display (:\\d+)");
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QFile f(log);
                if (!f.open(QIODevice::ReadOnly))
                    return false;
                const QRegularExpressionMatch m = listening.match(QString::fromUtf8(f.readAll()));
                m_display = m.captured(1);
                return m.hasMatch();
            }(),
            15000);
    }
    void cleanupTestCase() { stop(m_weston); }

    // With XWayland there, the program is an X11 client and its preview adopts the player.
    void previewThroughXWayland()
    {
        const QString missing = ScreenReaderSession::missingPart();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing + " is not installed"));
        ScreenReaderSession reader;
        QString problem;
        QVERIFY2(reader.start(&problem), qPrintable(problem));
        // Long enough that the player is still there when it is looked for.
        const QString clip = m_root.filePath("home/clip.mp4");
        QVERIFY(QFile::copy(TestSupport::fixture("long_320x240.mp4"), clip));
        QProcess app;
        const QProcessEnvironment env = reader.environment(environment(true));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(TestSupport::binDir() + "/clipwright", {clip});
        QVERIFY(app.waitForStarted());
        const QString win = findWindow("^Clipwright$");
        QVERIFY2(!win.isEmpty(), "no main window on XWayland");
        const QString pid = QString::number(app.processId());
        QTRY_VERIFY_WITH_TIMEOUT(reader.read(env, {"cells", pid}).array().size() == 1, 30000);
        // Play pressed through the screen reader's action: the headless compositor has no input
        // devices for XWayland to take synthetic clicks from.
        QCOMPARE(reader.read(env, {"press", pid, "Play"}).array().first().toBool(), true);
        const QString preview = findWindow("^Preview$");
        QVERIFY2(!preview.isEmpty(), "the player's window did not come");
        // Adopted: the player's window is now inside the main window.
        const QString hex = "0x" + QString::number(preview.toULongLong(), 16);
        QTRY_VERIFY_WITH_TIMEOUT(x("xwininfo", {"-id", win, "-tree"}).contains(hex + " "), 10000);
        stop(app);
    }

    // XWayland running but DISPLAY unset (a terminal opened before it): a native Wayland client
    // that says why the preview is missing, and what to set.
    void xwaylandWithoutDisplay()
    {
        QProcess app;
        app.setProcessEnvironment(environment(false));
        app.start(TestSupport::binDir() + "/clipwright", {});
        QVERIFY(app.waitForStarted());
        QByteArray said;
        QTRY_VERIFY2_WITH_TIMEOUT((said += app.readAllStandardError()).contains("preview")
                                      || app.state() != QProcess::Running,
                                  said.constData(), 60000);
        QVERIFY2(said.contains("DISPLAY is not set") && said.contains("XWayland") && !said.contains("no X server"),
                 said.constData());
        QTest::qWait(1000);
        QCOMPARE(app.state(), QProcess::Running);
        stop(app);
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    }

    // The window itself: without a preview, Play and the slider stay off and say why; the trim
    // dialog gets no player.
    void playOffWithoutPreview()
    {
        FormFixture f;
        f.start();
        TForm1 &w = *f.form;
        f.addRow(f.path("clip.mp4"), f.folder("out") + "/clip.mp4");
        w.LoadPreviewSource(0);
        QVERIFY(w.previewBtn->isEnabled());
        const QString why = PreviewEmbeddingProblem("wayland", "", {});
        w.setPreviewUnavailable(why);
        QVERIFY(!w.previewBtn->isEnabled());
        QVERIFY(!w.TrackBar1->isEnabled());
        // The hint says it all, in lines short enough for any screen.
        const QString hint = w.previewBtn->toolTip();
        QVERIFY2(QString(hint).replace('\n', ' ').contains(why), qPrintable(hint));
        for (const QString &line : hint.split('\n'))
            QVERIFY2(line.size() <= 72, qPrintable(line));
        QVERIFY(!w.edits()->trimPlayerFactory);
        w.previewBtnClick();
        QVERIFY(TestSupport::ownChildrenNamed("viewcore").isEmpty());
        QVERIFY(f.log->text().contains(why));
        f.stop();
    }
};

QTEST_MAIN(TestWayland)
#include "tst_wayland.moc"
