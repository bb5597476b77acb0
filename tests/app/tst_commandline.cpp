#include "app/commandline.h"
#include "app/platformchoice.h"
#include "testsupport.h"

#include <QtTest>

// What the command line asks for, the platform chosen for the session, and the real program
// answering on the terminal without a window or a file made.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("platform");
        const int run = int(CommandLine::Action::Run);
        const int help = int(CommandLine::Action::Help);
        const int version = int(CommandLine::Action::Version);
        const int error = int(CommandLine::Action::Error);
        QTest::newRow("nothing") << QStringList{} << run << QStringList{} << "";
        QTest::newRow("files in order, relative ones from the working folder")
            << QStringList{"b.mp4", "/clips/a b.mkv", "sub/../c.avi"} << run
            << QStringList{"/work/here/b.mp4", "/clips/a b.mkv", "/work/here/c.avi"} << "";
        QTest::newRow("a name with a line break")
            << QStringList{"two\nlines.mp4"} << run << QStringList{"/work/here/two\nlines.mp4"} << "";
        QTest::newRow("-- ends the options")
            << QStringList{"--", "-v.mp4", "--help"} << run << QStringList{"/work/here/-v.mp4", "/work/here/--help"} << "";
        QTest::newRow("Qt's -platform passes through")
            << QStringList{"-platform", "offscreen", "x.mp4"} << run << QStringList{"/work/here/x.mp4"} << "offscreen";
        QTest::newRow("--help") << QStringList{"--help", "x.mp4"} << help << QStringList{} << "";
        QTest::newRow("-h") << QStringList{"-h"} << help << QStringList{} << "";
        QTest::newRow("--version") << QStringList{"--version"} << version << QStringList{} << "";
        QTest::newRow("-v") << QStringList{"-v"} << version << QStringList{} << "";
        QTest::newRow("unknown long option") << QStringList{"--bogus", "x.mp4"} << error << QStringList{} << "";
        QTest::newRow("unknown short option") << QStringList{"-x"} << error << QStringList{} << "";
        QTest::newRow("-platform without its value") << QStringList{"-platform"} << error << QStringList{} << "";
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QStringList, files);
        QFETCH(QString, platform);
        const CommandLine c = ParseCommandLine(QStringList{"clipwright"} + arguments, "/work/here");
        QCOMPARE(int(c.action), action);
        QCOMPARE(c.files, files);
        QCOMPARE(c.platform, platform);
        QCOMPARE(c.error.isEmpty(), action != int(CommandLine::Action::Error));
    }

    void platform_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QByteArray>("chosen");
        QTest::newRow("X11 session") << "" << ":0" << "" << QByteArray();
        QTest::newRow("Wayland with XWayland") << "" << ":1" << "wayland-0" << QByteArray("xcb;wayland");
        QTest::newRow("Wayland asked, XWayland there") << "wayland" << ":1" << "wayland-0" << QByteArray("xcb;wayland");
        QTest::newRow("wayland-egl asked, XWayland there") << "wayland-egl" << ":1" << "wayland-0" << QByteArray("xcb;wayland");
        QTest::newRow("Wayland asked in an X11 session") << "wayland" << ":0" << "" << QByteArray("xcb");
        QTest::newRow("Wayland without an X server") << "" << "" << "wayland-0" << QByteArray("wayland");
        QTest::newRow("xcb asked") << "xcb" << ":1" << "wayland-0" << QByteArray();
        QTest::newRow("offscreen asked") << "offscreen" << "" << "wayland-0" << QByteArray();
        QTest::newRow("no display at all") << "" << "" << "" << QByteArray();
    }
    void platform()
    {
        QFETCH(QString, asked);
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(QByteArray, chosen);
        QCOMPARE(ChooseQtPlatform(asked, display, wayland), chosen);
    }

    void previewProblem()
    {
        QVERIFY(PreviewEmbeddingProblem("xcb").isEmpty());
        QVERIFY(PreviewEmbeddingProblem("offscreen").isEmpty());
        QVERIFY(PreviewEmbeddingProblem("wayland").contains("no X server"));
        QVERIFY(!PreviewEmbeddingProblem("wayland-egl").isEmpty());
    }

    // The real program, with no display at all: an answer on the terminal, nothing made in the
    // home or runtime folder.
    void terminal_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: clipwright [options] [file ...]" << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "clipwright " CLIPWRIGHT_VERSION "\n" << "";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << ""
                                        << "clipwright: Unknown option 'frobnicate'.\n\nUsage: clipwright";
    }
    void terminal()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir home, runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(TestSupport::binDir() + "/clipwright", arguments);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
        QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.startsWith(err), qPrintable(stdErr));
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QCOMPARE(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
