// SPDX-License-Identifier: GPL-3.0-or-later
// viewcore played for real on the test X server, under a window manager as on a desktop: its
// window (waiting unseen to be taken into another, or shown on its own when nobody takes it),
// the keys P and Q, the end of the file, what it refuses, and its parent's death.
// needs: x11

#include "convcoretest.h"
#include "desktop.h"
#include "x11display.h"

#include "base/playerwindowline.h"
#include "platform/x11windows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <QtWidgets/QWidget>

#include <csignal>

namespace {

// The built player under a name of its own, with its Config/ beside it: other tests end every
// process called viewcore at any moment. The copy is the same binary.
const QString kPlayerName = QStringLiteral("viewcore_tested");

QString player()
{
    static QTemporaryDir folder;
    static const QString copy = [] {
        const QString path = folder.filePath(kPlayerName);
        if (!QDir().mkpath(folder.filePath(QStringLiteral("Config")))
            || !QFile::copy(TestSupport::binDir() + QStringLiteral("/Config/clipwright.ini"),
                            folder.filePath(QStringLiteral("Config/clipwright.ini")))
            || !QFile::copy(TestSupport::binDir() + QStringLiteral("/viewcore"), path))
            qFatal("cannot copy the built viewcore from %s", qPrintable(TestSupport::binDir()));
        return path;
    }();
    return copy;
}

// The access word, read from the same file the player reads.
QString accessWord()
{
    QFile f(QFileInfo(player()).absolutePath() + QStringLiteral("/Config/clipwright.ini"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression re(QStringLiteral("(?im)^\\s*AccessToken\\s*=\\s*(\\S*)\\s*$"));
    return re.match(QString::fromUtf8(f.readAll())).captured(1);
}

// The program's command: the word, then -ss, -x, -y and the file.
QStringList command(const QString &file, const QString &second = QStringLiteral("0"), QSize size = {320, 240})
{
    return {accessWord(), QStringLiteral("-ss"), second, QStringLiteral("-x"), QString::number(size.width()),
            QStringLiteral("-y"), QString::number(size.height()), file};
}

QByteArray procStat(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The state letter and the parent of a process; an empty state when it is gone.
QPair<char, qint64> stateAndParent(qint64 pid)
{
    const QByteArray stat = procStat(pid);
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {0, 0};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return {fields.value(0).isEmpty() ? char(0) : fields.value(0).at(0), fields.value(1).toLongLong()};
}

QString processName(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

} // namespace

class TestViewcore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void playsAndPauses_data();
    void playsAndPauses();
    void waitsUnseenToBeTaken();
    void startsAtTheSecondAsked_data();
    void startsAtTheSecondAsked();
    void endsAtTheEndOfTheFile();
    void endsWhenAsked_data();
    void endsWhenAsked();
    void refusesWithoutAWindow_data();
    void refusesWithoutAWindow();
    void endsWithItsParent();

private:
    // The window titled "Preview" that belongs to `pid`, waiting generously; 0 if none came.
    quint32 waitForWindow(qint64 pid, const QProcess *process = nullptr);
    // That window, once nobody has taken it and it shows on its own; 0 if it never did.
    quint32 waitForShownWindow(qint64 pid, const QProcess *process = nullptr);
    // Whether the window's picture changes (or, with `changing` false, stays still) within a few
    // seconds of watching.
    bool pictureSettles(quint32 window, bool changing);

    Desktop::WindowManager m_wm;
    X11Display m_x;
    QProcess m_player;
    QTemporaryDir m_dir;
};

void TestViewcore::initTestCase()
{
    QVERIFY2(m_x.isOpen(), "no X server to play on");
    QVERIFY(m_dir.isValid());
    QVERIFY(QFileInfo(player()).isExecutable());
    // A window manager reparents and manages top-level windows, as a desktop does.
    QVERIFY2(m_wm.start(), "openbox is needed, and did not take over the screen");
}

void TestViewcore::cleanup()
{
    m_player.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    if (m_player.state() != QProcess::NotRunning) {
        m_player.kill();
        m_player.waitForFinished();
    }
}

quint32 TestViewcore::waitForWindow(qint64 pid, const QProcess *process)
{
    for (QElapsedTimer t; !t.isValid() || t.elapsed() < 20000; QTest::qWait(50)) {
        if (!t.isValid())
            t.start();
        for (quint32 w : m_x.windowsTitled(QStringLiteral("Preview")))
            if (m_x.pidOf(w) == pid)
                return w;
        if (process && process->state() == QProcess::NotRunning)
            return 0;
    }
    return 0;
}

quint32 TestViewcore::waitForShownWindow(qint64 pid, const QProcess *process)
{
    const quint32 window = waitForWindow(pid, process);
    if (!window || !QTest::qWaitFor([&] { return m_x.isShown(window); }, 10000))
        return 0;
    return window;
}

bool TestViewcore::pictureSettles(quint32 window, bool changing)
{
    QImage last = m_x.grab(window);
    for (int i = 0; i < 10; ++i) {
        QTest::qWait(500);
        const QImage now = m_x.grab(window);
        if (now.isNull())
            return false;
        if ((now != last) == changing)
            return true;
        last = now;
    }
    return false;
}

void TestViewcore::playsAndPauses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("plain name, 320 x 240") << "clip.mp4" << QSize(320, 240);
    QTest::newRow("blanks, quotes, non-ASCII, 400 x 300")
        << QStringLiteral("my 'holiday' \"clip\" – été 夏 .mp4") << QSize(400, 300);
}

void TestViewcore::playsAndPauses()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QString file = m_dir.filePath(name);
    QFile::remove(file);
    QVERIFY(QFile::copy(TestSupport::fixture(QStringLiteral("moving_320x240.mp4")), file));

    m_player.start(player(), command(file, QStringLiteral("0"), size));
    QVERIFY(m_player.waitForStarted());
    const quint32 window = waitForWindow(m_player.processId(), &m_player);
    QVERIFY2(window, m_player.readAllStandardError().constData());
    // Once it carries the title it has the size asked for; nobody taking it, it comes on screen
    // on its own once the window manager has put it into its frame.
    QCOMPARE(m_x.sizeOf(window), size);
    QTRY_VERIFY_WITH_TIMEOUT(m_x.isShown(window), 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(m_x.managedWindows().contains(window), "the window is not a top-level window of its own", 2000);
    QCOMPARE(processName(m_player.processId()), kPlayerName);
    // It plays confined: its system-call filter is on (Landlock, applied in the same step, leaves
    // no mark in /proc).
    if (ConvcoreTest::SandboxOffered()) {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_player.processId()));
        QVERIFY(status.open(QIODevice::ReadOnly));
        QVERIFY(status.readAll().contains("\nSeccomp:\t2\n"));
    }

    QVERIFY2(pictureSettles(window, true), "the picture does not move while playing");
    m_x.sendKey(window, 'p');
    QVERIFY2(pictureSettles(window, false), "the picture keeps moving after P");
    const QImage paused = m_x.grab(window);
    QTest::qWait(1000);
    QVERIFY2(m_x.grab(window) == paused, "a paused picture moved");
    m_x.sendKey(window, 'p');
    QVERIFY2(pictureSettles(window, true), "a second P did not resume");
}

// The program's way: the window is there, titled and unseen, before the first frame, and once it
// has been moved into a window of the program's it never shows anywhere else; the keys sent to it
// still work.
void TestViewcore::waitsUnseenToBeTaken()
{
    QWidget host;
    host.setWindowTitle(QStringLiteral("host"));
    host.resize(400, 300);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    m_player.start(player(), command(TestSupport::fixture(QStringLiteral("moving_320x240.mp4"))));
    QVERIFY(m_player.waitForStarted());
    // It names its window on its standard output, in a line of its own, once the window exists.
    QByteArray said;
    QVERIFY2(QTest::qWaitFor([&] { return (said += m_player.readAllStandardOutput()).contains('\n'); }, 20000),
             m_player.readAllStandardError().constData());
    const QByteArray line = said.left(said.indexOf('\n'));
    const quint32 window = PlayerWindowLine::Parse(line);
    QVERIFY2(window, line.constData());
    QCOMPARE(line + '\n', PlayerWindowLine::Make(window));
    QCOMPARE(window, waitForWindow(m_player.processId(), &m_player));
    QCOMPARE(m_x.sizeOf(window), QSize(320, 240));
    QVERIFY2(!m_x.isShown(window), "shown before anything was asked of it");
    QVERIFY2(!m_x.managedWindows().contains(window), "handed to the window manager");

    QVERIFY(X11Windows::PlaceInside(window, quint32(host.winId()), 10, 10, 272, 232));
    // Well past the first frame and the wait for being taken: still inside, never managed.
    for (int i = 0; i < 30; ++i, QTest::qWait(50)) {
        QVERIFY2(m_x.isInside(window, quint32(host.winId())), "left the window it was put into");
        QVERIFY2(!m_x.managedWindows().contains(window), "handed to the window manager");
    }
    QVERIFY(m_x.isShown(window));
    QVERIFY2(pictureSettles(window, true), "the picture does not move inside its new parent");
    m_x.sendKey(window, 'p');
    QVERIFY2(pictureSettles(window, false), "the picture keeps moving after P");
    m_x.sendKey(window, 'q');
    QVERIFY(m_player.waitForFinished(10000));
    QCOMPARE(m_player.exitCode(), 0);
    // Nothing else came on its standard output.
    said += m_player.readAllStandardOutput();
    QCOMPARE(said, PlayerWindowLine::Make(window));
}

void TestViewcore::startsAtTheSecondAsked_data()
{
    QTest::addColumn<QString>("second");
    QTest::newRow("seconds") << "3";
    QTest::newRow("clock text") << "00:00:03";
}

// The marks clip's grey level rises with every second; paused at once, the picture is that of
// second 3 or later, never of the start.
void TestViewcore::startsAtTheSecondAsked()
{
    QFETCH(QString, second);
    const QString clip = TestSupport::fixture(QStringLiteral("marks_320x240.mp4"));
    const int greyOf2 = ConvcoreTest::grey(ConvcoreTest::frameAt(clip, 2.5), 160, 140);
    const int greyOf3 = ConvcoreTest::grey(ConvcoreTest::frameAt(clip, 3.5), 160, 140);
    QVERIFY(greyOf3 > greyOf2 + 20);

    m_player.start(player(), command(clip, second));
    QVERIFY(m_player.waitForStarted());
    const quint32 window = waitForShownWindow(m_player.processId(), &m_player);
    QVERIFY2(window, m_player.readAllStandardError().constData());
    m_x.sendKey(window, 'p');
    QVERIFY(pictureSettles(window, false));
    const int shown = ConvcoreTest::grey(m_x.grab(window), 160, 140);
    QVERIFY2(shown > (greyOf2 + greyOf3) / 2,
             qPrintable(QStringLiteral("grey %1 shown; second 2 is %2, second 3 is %3").arg(shown).arg(greyOf2).arg(greyOf3)));
}

void TestViewcore::endsAtTheEndOfTheFile()
{
    m_player.start(player(), command(TestSupport::fixture(QStringLiteral("moving_320x240.mp4"))));
    QVERIFY(m_player.waitForStarted());
    const quint32 window = waitForWindow(m_player.processId(), &m_player);
    QVERIFY2(window, m_player.readAllStandardError().constData());
    QElapsedTimer playing;
    playing.start();
    QVERIFY2(m_player.waitForFinished(60000), "the player is still running long after its 4 s clip");
    QCOMPARE(m_player.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_player.exitCode(), 0);
    // It played the clip through: playback does not go faster than the clock.
    QVERIFY2(playing.elapsed() > 3000, qPrintable(QStringLiteral("ended after %1 ms").arg(playing.elapsed())));
    QVERIFY(!m_x.windowsTitled(QStringLiteral("Preview")).contains(window));
}

void TestViewcore::endsWhenAsked_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("key q") << "q" << 0;
    QTest::newRow("key Q with Shift") << "Q" << 0;
    QTest::newRow("SIGTERM") << "TERM" << 128 + SIGTERM;
}

void TestViewcore::endsWhenAsked()
{
    QFETCH(QString, how);
    QFETCH(int, exitCode);
    m_player.start(player(), command(TestSupport::fixture(QStringLiteral("moving_320x240.mp4"))));
    QVERIFY(m_player.waitForStarted());
    const quint32 window = waitForShownWindow(m_player.processId(), &m_player);
    QVERIFY2(window, m_player.readAllStandardError().constData());
    // Paused, it cannot reach the end of the clip and end by itself meanwhile.
    m_x.sendKey(window, 'p');
    QVERIFY(pictureSettles(window, false));
    if (how == QLatin1String("TERM"))
        m_player.terminate();
    else
        m_x.sendKey(window, 'q', how == QLatin1String("Q"));
    QVERIFY(m_player.waitForFinished(10000));
    QCOMPARE(m_player.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_player.exitCode(), exitCode);
    QVERIFY(!m_x.windowsTitled(QStringLiteral("Preview")).contains(window));
}

void TestViewcore::refusesWithoutAWindow_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("display"); // the X server to use, when not the test's

    auto row = [](const char *name, const QStringList &args, int code, const char *message,
                  const char *display = "") {
        QTest::newRow(name) << args << code << QString::fromUtf8(message) << QString::fromUtf8(display);
    };
    auto fixture = [](const char *name) { return TestSupport::fixture(QString::fromUtf8(name)); };
    const QString clip = fixture("moving_320x240.mp4");
    const QStringList options = command(clip).mid(1);
    row("no word", options, 2, "access word");
    row("wrong word", QStringList{QStringLiteral("abc")} + options, 2, "access word");
    row("word in capitals", QStringList{accessWord().toUpper()} + options, 2, "access word");
    row("word with a blank", QStringList{accessWord() + QLatin1Char(' ')} + options, 2, "access word");
    row("text file", command(fixture("not_media.avi")), 1, "cannot play");
    row("cut-short file", command(fixture("truncated.mp4")), 1, "cannot play");
    row("empty file", command(fixture("zero.mp4")), 1, "empty");
    row("missing file", command(QStringLiteral("/no/such/clip.mp4")), 1, "does not exist");
    row("folder", command(QDir::tempPath()), 1, "folder");
    row("no file", command(clip).mid(0, 7), 1, "no file");
    row("size 0", command(clip, QStringLiteral("0"), QSize(0, 240)), 1, "-x");
    row("second not a number", command(clip, QStringLiteral("abc")), 1, "-ss");
    row("second beyond any number", command(clip, QString(400, QLatin1Char('9'))), 1, "-ss");
    // Qt's own name for its resources; the player is handed the file's real path.
    row("name starting with a colon", command(QStringLiteral(":no-such-clip.mp4")), 1,
        "/:no-such-clip.mp4\" does not exist");
    row("no X server", command(clip), 1, "no window could be opened", ":65000");
}

void TestViewcore::refusesWithoutAWindow()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QString, display);
    if (!display.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        m_player.setProcessEnvironment(env);
    }
    m_x.watchNewWindows();
    m_player.start(player(), args);
    QVERIFY(m_player.waitForStarted());
    QVERIFY(m_player.waitForFinished(30000));
    const QString err = QString::fromUtf8(m_player.readAllStandardError());
    QCOMPARE(m_player.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_player.exitCode(), exitCode);
    QVERIFY2(err.startsWith(QLatin1String("viewcore: ")) && err.contains(message), qPrintable(err));
    QVERIFY2(m_x.newWindows().isEmpty(), "a window was made");
    QCOMPARE(m_player.readAllStandardOutput(), QByteArray()); // no window named
}

// A stand-in parent (a shell running the player in the background) is killed; the player must
// not play on as an orphan.
void TestViewcore::endsWithItsParent()
{
    QProcess parent;
    parent.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), QStringLiteral("\"$@\" & wait"),
                                                        QStringLiteral("sh"), player()}
                                                + command(TestSupport::fixture(QStringLiteral("moving_320x240.mp4"))));
    QVERIFY(parent.waitForStarted());
    quint32 window = 0;
    qint64 pid = 0;
    for (int i = 0; i < 400 && !window; ++i, QTest::qWait(50))
        for (quint32 w : m_x.windowsTitled(QStringLiteral("Preview")))
            if (stateAndParent(m_x.pidOf(w)).second == parent.processId()) {
                window = w;
                pid = m_x.pidOf(w);
            }
    QVERIFY2(window, "the player under the stand-in parent showed no window");
    QVERIFY(QTest::qWaitFor([&] { return m_x.isShown(window); }, 10000));
    // Paused, it cannot reach the end of the clip and end by itself meanwhile.
    m_x.sendKey(window, 'p');
    QVERIFY(pictureSettles(window, false));

    parent.kill();
    parent.waitForFinished();
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i, QTest::qWait(50)) {
        const char state = stateAndParent(pid).first;
        ended = state == 0 || state == 'Z' || state == 'X';
    }
    QVERIFY2(ended, "the player outlived its parent");
    QVERIFY(!m_x.windowsTitled(QStringLiteral("Preview")).contains(window));
}

QTEST_MAIN(TestViewcore)
#include "tst_viewcore.moc"
