/*
 * Drives ParseCommandLine with a fixed program name and the working folder "/work/here". It checks
 * the chosen action, the absolute file list, the platform taken from -platform, the error text and
 * how many leading arguments are left for Qt. AbsoluteAsOpened is checked against a real temporary
 * tree that holds a symbolic link, by reading back which file it opens. ChooseQtPlatform and
 * PreviewEmbeddingProblem are tested as pure functions of their inputs. Last, the built binary is
 * started with no display variables and fresh home and runtime folders, to check its terminal
 * output and exit code and that it creates nothing there.
 */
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
    // Each row gives the arguments after the program name, the expected action, the absolute files
    // and the platform value. Rows that are not Run expect an empty file list.
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("platform");
        // Actions are stored as int, so the column uses a type QTest already handles.
        const int run = int(CommandLine::Action::Run);
        const int help = int(CommandLine::Action::Help);
        const int version = int(CommandLine::Action::Version);
        const int error = int(CommandLine::Action::Error);
        // No arguments gives Run, with no files and an empty platform.
        QTest::newRow("nothing") << QStringList{} << run << QStringList{} << "";
        // Absolute names are kept as given. Relative ones are joined to "/work/here", and a
        // leading "./" is dropped, so "./c.avi" becomes "/work/here/c.avi".
        QTest::newRow("files in order, relative ones from the working folder")
            << QStringList{"b.mp4", "/clips/a b.mkv", "./c.avi"} << run
            << QStringList{"/work/here/b.mp4", "/clips/a b.mkv", "/work/here/c.avi"} << "";
        // Qt's name for its own resources: still a file in the working folder.
        QTest::newRow("a name starting with a colon")
            << QStringList{":clip.mp4", "--", ":x"} << run << QStringList{"/work/here/:clip.mp4", "/work/here/:x"} << "";
        // A folder that does not exist: the kernel finds nothing past it, and neither do we.
        QTest::newRow(".. after a missing folder stays")
            << QStringList{"sub/../c.avi"} << run << QStringList{"/work/here/sub/../c.avi"} << "";
        // A line break is an ordinary character in a name and passes through unchanged.
        QTest::newRow("a name with a line break")
            << QStringList{"two\nlines.mp4"} << run << QStringList{"/work/here/two\nlines.mp4"} << "";
        // After "--", names that look like options, such as "-v.mp4" and "--help", are files and
        // do not trigger Help or Version.
        QTest::newRow("-- ends the options")
            << QStringList{"--", "-v.mp4", "--help"} << run << QStringList{"/work/here/-v.mp4", "/work/here/--help"} << "";
        // -platform consumes its value. "offscreen" lands in platform and is not taken as a file.
        QTest::newRow("Qt's -platform passes through")
            << QStringList{"-platform", "offscreen", "x.mp4"} << run << QStringList{"/work/here/x.mp4"} << "offscreen";
        // -session also consumes its value, but the value is not recorded in anything checked
        // here.
        QTest::newRow("Qt's -session (a restored session) passes through")
            << QStringList{"-session", "10d2f6e1a_1", "x.mp4"} << run << QStringList{"/work/here/x.mp4"} << "";
        QTest::newRow("-platform after -- is a file")
            << QStringList{"--", "-platform", "x.mp4"} << run << QStringList{"/work/here/-platform", "/work/here/x.mp4"} << "";
        // Help wins even with a file after it, and the file list is then left empty.
        QTest::newRow("--help") << QStringList{"--help", "x.mp4"} << help << QStringList{} << "";
        QTest::newRow("-h") << QStringList{"-h"} << help << QStringList{} << "";
        QTest::newRow("--version") << QStringList{"--version"} << version << QStringList{} << "";
        QTest::newRow("-v") << QStringList{"-v"} << version << QStringList{} << "";
        // One unknown option makes the whole line an Error, so the file after it is dropped too.
        QTest::newRow("unknown long option") << QStringList{"--bogus", "x.mp4"} << error << QStringList{} << "";
        QTest::newRow("unknown short option") << QStringList{"-x"} << error << QStringList{} << "";
        // A trailing -platform with no value is an Error, not an empty platform.
        QTest::newRow("-platform without its value") << QStringList{"-platform"} << error << QStringList{} << "";
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QStringList, files);
        QFETCH(QString, platform);
        // The program name is prepended as the first argument. "/work/here" is passed as the
        // working folder, so the expected absolute paths are fixed strings.
        const CommandLine c = ParseCommandLine(QStringList{"clipwright"} + arguments, "/work/here");
        QCOMPARE(int(c.action), action);
        QCOMPARE(c.files, files);
        QCOMPARE(c.platform, platform);
        // error is set exactly when the action is Error, and is empty otherwise.
        QCOMPARE(c.error.isEmpty(), action != int(CommandLine::Action::Error));
    }

    // Qt reads its own options from the arguments it is handed: only those before "--".
    void qtArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("count");
        // The count includes the program name, so no arguments gives 1.
        QTest::newRow("nothing") << QStringList{} << 1;
        // Without "--", everything goes to Qt: the program name plus three arguments gives 4.
        QTest::newRow("no --") << QStringList{"-platform", "xcb", "a.mp4"} << 4;
        QTest::newRow("files after --") << QStringList{"--", "-platform", "x.mp4"} << 1;
        // The program name, "-style" and "fusion" give 3. The "--" and everything after it are
        // withheld from Qt.
        QTest::newRow("options, then files after --") << QStringList{"-style", "fusion", "--", "-session", "x"} << 3;
        // The first "--" is the value of -style, so it does not end Qt's part. The second one
        // does, which leaves the program name, "-style" and "--", 3 in all.
        QTest::newRow("-- as a value") << QStringList{"-style", "--", "--", "-x"} << 3;
    }
    void qtArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, count);
        QCOMPARE(ParseCommandLine(QStringList{"clipwright"} + arguments, "/work/here").qtArgumentCount, count);
    }

    void unknownOptionAsWritten_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("long") << QStringList{"--bogus", "x.mp4"} << "Unknown option '--bogus'.";
        // The value after "=" is left out of the message, so "--bogus=3" is reported as "--bogus".
        QTest::newRow("long with a value") << QStringList{"--bogus=3"} << "Unknown option '--bogus'.";
        QTest::newRow("short") << QStringList{"-x"} << "Unknown option '-x'.";
        // Two unknown options switch to a plural message that lists them in the order written.
        QTest::newRow("two") << QStringList{"-x", "--why"} << "Unknown options: -x, --why.";
    }
    void unknownOptionAsWritten()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const CommandLine c = ParseCommandLine(QStringList{"clipwright"} + arguments, "/work/here");
        QCOMPARE(int(c.action), int(CommandLine::Action::Error));
        QCOMPARE(c.error, error);
    }

    // A relative name is made absolute as the kernel resolves it from the working folder: ".."
    // after a symbolic link leads to the parent of the link's target, not back to the folder the
    // link is in, so it stays; after a real folder it is folded.
    void absoluteAsOpened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");   // below the working folder
        QTest::addColumn<QString>("opened"); // the file the kernel opens, below the working folder
        QTest::newRow("plain") << "a.mp4" << "/a.mp4" << "a.mp4";
        QTest::newRow("a colon first") << ":a.mp4" << "/:a.mp4" << ":a.mp4";
        // "inner" is a real folder, so "inner/.." folds away: "deep/inner/../b.mp4" becomes
        // "/deep/b.mp4".
        QTest::newRow(".. after a real folder") << "deep/inner/../b.mp4" << "/deep/b.mp4" << "deep/b.mp4";
        QTest::newRow(". and doubled slashes") << ".//deep/./b.mp4" << "/deep/b.mp4" << "deep/b.mp4";
        // link points to deep/inner, so the kernel takes "link/.." to deep and opens deep/b.mp4.
        // The returned path keeps "link/../" and still names that same file.
        QTest::newRow(".. after a link") << "link/../b.mp4" << "/link/../b.mp4" << "deep/b.mp4";
        // Past "link/..", the path is at deep, where "inner" is the real folder deep/inner. So
        // "inner/.." folds, while "link/.." stays.
        QTest::newRow(".. after a link, deeper") << "link/../inner/../b.mp4" << "/link/../b.mp4" << "deep/b.mp4";
    }
    void absoluteAsOpened()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QString, opened);
        QTemporaryDir dir;
        // The canonical path has no links in its prefix, so here + path compares like with like.
        const QString here = QFileInfo(dir.path()).canonicalFilePath();
        QVERIFY(QDir(here).mkpath("deep/inner"));
        // The link targets deep/inner. This makes "link/.." resolve to deep, not to the temporary
        // root.
        QVERIFY(QFile::link(here + "/deep/inner", here + "/link"));
        for (const QString &file : {"a.mp4", ":a.mp4", "b.mp4", "deep/b.mp4"}) {
            QFile f(here + "/" + file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file.toUtf8()); // each file says which it is
        }
        const QString absolute = AbsoluteAsOpened(name, here);
        QCOMPARE(absolute, here + path);
        QFile f(absolute);
        // Reading the contents shows which file the kernel reached, not only that the string
        // matches.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), opened);
    }

    void platform_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QByteArray>("chosen");
        // A plain X11 session with no Wayland socket gets an empty choice. When DISPLAY and
        // WAYLAND_DISPLAY are both set and nothing else is asked, "xcb;wayland" is chosen.
        QTest::newRow("X11 session") << "" << ":0" << "" << QByteArray();
        QTest::newRow("Wayland with XWayland") << "" << ":1" << "wayland-0" << QByteArray("xcb;wayland");
        QTest::newRow("Wayland asked, XWayland there") << "wayland" << ":1" << "wayland-0" << QByteArray("xcb;wayland");
        QTest::newRow("wayland-egl asked, XWayland there") << "wayland-egl" << ":1" << "wayland-0" << QByteArray("xcb;wayland");
        // Wayland is asked, but WAYLAND_DISPLAY is empty, so only "xcb" is chosen.
        QTest::newRow("Wayland asked in an X11 session") << "wayland" << ":0" << "" << QByteArray("xcb");
        QTest::newRow("Wayland without an X server") << "" << "" << "wayland-0" << QByteArray("wayland");
        // An explicit xcb or offscreen request gives an empty result, even with Wayland present.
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

    // Why there is no preview, said as it is: no X server at all, XWayland running where
    // DISPLAY does not say, or an X server passed over.
    void previewProblem_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QStringList>("running");
        QTest::addColumn<QStringList>("said"); // all of these; none when empty
        QTest::newRow("X11") << "xcb" << ":0" << QStringList{":0"} << QStringList{};
        QTest::newRow("offscreen") << "offscreen" << "" << QStringList{} << QStringList{};
        QTest::newRow("Wayland, no X server") << "wayland" << "" << QStringList{}
                                              << QStringList{"no X server", "Install XWayland"};
        // For wayland-egl, "no X server" must appear, but the install hint is not required as it
        // is for wayland.
        QTest::newRow("wayland-egl, no X server") << "wayland-egl" << "" << QStringList{} << QStringList{"no X server"};
        // With DISPLAY unset and X servers at :1 and :2, the message points at the first one, :1.
        QTest::newRow("Wayland, XWayland running, DISPLAY unset")
            << "wayland" << "" << QStringList{":1", ":2"} << QStringList{"XWayland) at :1", "DISPLAY is not set", "DISPLAY=:1"};
        QTest::newRow("Wayland, an X server at DISPLAY passed over")
            << "wayland" << ":1" << QStringList{":1"} << QStringList{"DISPLAY=:1", "-platform xcb"};
    }
    void previewProblem()
    {
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(QStringList, running);
        QFETCH(QStringList, said);
        const QString problem = PreviewEmbeddingProblem(platform, display, running);
        // A problem is reported exactly when some fragment is expected. X11 and offscreen expect
        // none.
        QCOMPARE(problem.isEmpty(), said.isEmpty());
        for (const QString &part : said)
            QVERIFY2(problem.contains(part), qPrintable(problem));
        // Whenever any X server is listed as running, the message must never claim there is none.
        if (!running.isEmpty())
            QVERIFY2(!problem.contains("no X server"), qPrintable(problem));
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
        // The version is compiled in from CLIPWRIGHT_VERSION, so the expectation follows the
        // build.
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "clipwright " CLIPWRIGHT_VERSION "\n" << "";
        // An unknown option exits with 2 and leaves stdout empty. stderr carries the error, a
        // blank line, then the usage.
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << ""
                                        << "clipwright: Unknown option '--frobnicate'.\n\nUsage: clipwright";
    }
    void terminal()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // Fresh HOME and XDG_RUNTIME_DIR folders expose anything the program would create there.
        QTemporaryDir home, runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        // With DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed, a passing run shows these
        // answers need no display.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(TestSupport::binDir() + "/clipwright", arguments);
        // The wait is capped at 20 seconds, so a hung program fails here instead of blocking the
        // suite.
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(p.readAllStandardError());
        // The expected text only has to be a prefix. An empty expectation demands an empty stream.
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
        QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.startsWith(err), qPrintable(stdErr));
        // Hidden entries are listed too, so a dot-folder made under HOME fails the check.
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QCOMPARE(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, so the in-process tests run without widgets.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
