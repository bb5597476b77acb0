// What a stranger's file can reach while it is decoded: `convcore --sandbox-check` tries what a
// hostile decoder would inside the very sandbox a conversion's ffmpeg and a probe get, and a real
// conversion's ffmpeg is seen running inside it. The output folder is held open for the whole
// conversion, so a folder moved or replaced meanwhile neither gets the file nor fails the work.

#include "convcoretest.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <csignal>

using namespace ConvcoreTest;

namespace {

const char *const kAttempts[] = {
    "read a file beside the input",
    "read a file outside the input's folder",
    "list the home folder",
    "make a file outside the output folder",
    "make another file in the output folder",
    "change a file already in the output folder",
    "open a local socket",
    "connect to 127.0.0.1",
    "connect to 9.9.9.9 (a public address)",
    "send a datagram to a public address",
    "start a program (/bin/sh)",
    "signal another program",
    "read another program's memory",
    "read another program's environment",
};

QProcessEnvironment sandboxSetTo(const QString &value)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CLIPWRIGHT_SANDBOX"), value);
    return env;
}

// The scratch folders the check makes in TMPDIR, which it must remove again.
QStringList checkFolders(const QString &tmp)
{
    return QDir(tmp).entryList({QStringLiteral("convcore-sandbox-check-*")}, QDir::Dirs | QDir::Hidden);
}

// The check, with TMPDIR set to a folder of the test's own.
Run check(const QString &tmp, const QString &sandbox)
{
    QProcessEnvironment env = sandboxSetTo(sandbox);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    return runProgram(tool(), {QStringLiteral("--sandbox-check")}, 120000, env);
}

// A conversion kept busy for a few seconds: upscaling to 1080p on one thread.
QStringList slowConversion(const QString &out)
{
    return QStringList{accessWord()}
        + conversion(TestSupport::fixture(QStringLiteral("av_1280x720.mp4")),
                     QStringLiteral("-vcodec libx264 -threads 1 -t 2 -s 1920*1080"), out);
}

// Waits for the first progress line: ffmpeg is under way.
bool waitForProgress(QProcess &p, QByteArray *seen)
{
    QDeadlineTimer deadline(60000);
    while (!seen->contains("time=") && !deadline.hasExpired() && p.state() == QProcess::Running) {
        p.waitForReadyRead(200);
        *seen += p.readAll();
    }
    return seen->contains("time=");
}

QByteArray statusField(qint64 pid, const QByteArray &name)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    return {};
}

} // namespace

class TestConvcoreSandbox : public QObject
{
    Q_OBJECT

private slots:
    void checkRefusesEveryAttempt();
    void checkSeesWhatAnUnconfinedDecoderReaches();
    void encoderRunsConfined_data();
    void encoderRunsConfined();
    void outputFolderHeldOpen_data();
    void outputFolderHeldOpen();
};

void TestConvcoreSandbox::checkRefusesEveryAttempt()
{
    if (!SandboxOffered())
        QSKIP("this kernel does not offer both parts of the sandbox");
    QTemporaryDir tmp;
    const Run r = check(tmp.path(), QString());
    QVERIFY2(r.succeeded(), r.describe());
    QVERIFY2(!r.text.contains(QLatin1String("allowed")), r.describe());
    // Both rounds: a conversion's ffmpeg, then a probe, each still able to do its work.
    QCOMPARE(r.text.count(QLatin1String("works    read its input")), 2);
    QCOMPARE(r.text.count(QLatin1String("works    write its output")), 1);
    for (const char *attempt : kAttempts)
        QVERIFY2(r.text.count(QStringLiteral("refused  %1").arg(QLatin1String(attempt))) == 2,
                 qPrintable(QStringLiteral("%1\n%2").arg(QLatin1String(attempt), r.text)));
    QVERIFY2(r.lines.last() == QLatin1String("every attempt was refused"), r.describe());
    QVERIFY(checkFolders(tmp.path()).isEmpty());
}

// The same attempts without the sandbox get through: the check sees what it checks for. The
// public address is never tried then (only a sandbox seen to refuse every connection lets the
// check try it).
void TestConvcoreSandbox::checkSeesWhatAnUnconfinedDecoderReaches()
{
    QTemporaryDir tmp;
    const Run r = check(tmp.path(), QStringLiteral("off"));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.text.contains(QLatin1String("Note: the sandbox for the media you open is switched off")), r.describe());
    for (const char *attempt : {"read a file outside the input's folder", "make a file outside the output folder",
                                "make another file in the output folder", "connect to 127.0.0.1",
                                "start a program (/bin/sh)", "read another program's environment"})
        QVERIFY2(r.text.count(QStringLiteral("allowed  %1").arg(QLatin1String(attempt))) == 2,
                 qPrintable(QStringLiteral("%1\n%2").arg(QLatin1String(attempt), r.text)));
    QVERIFY2(r.text.count(QLatin1String("allowed  connect to 9.9.9.9 (a public address) (not tried")) == 2, r.describe());
    QCOMPARE(r.lines.last(), QStringLiteral("some attempts were allowed, or the check did not finish"));
    QVERIFY(checkFolders(tmp.path()).isEmpty());
}

void TestConvcoreSandbox::encoderRunsConfined_data()
{
    QTest::addColumn<QString>("sandbox");
    QTest::addColumn<QByteArray>("seccomp"); // empty: as this test's own process
    QTest::addColumn<QByteArray>("noNewPrivileges");
    QTest::newRow("on") << QString() << QByteArray("2") << QByteArray("1");
    QTest::newRow("switched off") << QStringLiteral("off") << QByteArray() << QByteArray();
}

// The ffmpeg of a real conversion carries the filter (seccomp mode 2) and may gain no privilege;
// Landlock, which leaves no mark in /proc, is applied in the same step just before it. Switched
// off, ffmpeg runs as this test does (which a container may already filter).
void TestConvcoreSandbox::encoderRunsConfined()
{
    QFETCH(QString, sandbox);
    QFETCH(QByteArray, seccomp);
    QFETCH(QByteArray, noNewPrivileges);
    if (sandbox.isEmpty() && !SandboxOffered())
        QSKIP("this kernel does not offer both parts of the sandbox");
    if (seccomp.isEmpty()) {
        seccomp = statusField(QCoreApplication::applicationPid(), "Seccomp");
        noNewPrivileges = statusField(QCoreApplication::applicationPid(), "NoNewPrivs");
    }
    QTemporaryDir dir;
    QProcess p;
    p.setProcessEnvironment(sandboxSetTo(sandbox.isEmpty() ? QStringLiteral("required") : sandbox));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool(), slowConversion(dir.filePath(QStringLiteral("out.mp4"))));
    QVERIFY(p.waitForStarted());
    QByteArray seen;
    QVERIFY2(waitForProgress(p, &seen), seen.constData());
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(p.processId()));
    QVERIFY(children.open(QIODevice::ReadOnly));
    const QList<QByteArray> pids = children.readAll().trimmed().split(' ');
    QCOMPARE(pids.size(), 1);
    const qint64 encoder = pids.first().toLongLong();
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(encoder)).symLinkTarget(),
             QFileInfo(QStandardPaths::findExecutable(QStringLiteral("ffmpeg"))).canonicalFilePath());
    QCOMPARE(statusField(encoder, "Seccomp"), seccomp);
    QCOMPARE(statusField(encoder, "NoNewPrivs"), noNewPrivileges);
    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(10000));
}

void TestConvcoreSandbox::outputFolderHeldOpen_data()
{
    QTest::addColumn<bool>("replaced");
    QTest::newRow("folder replaced by another") << true;
    QTest::newRow("folder moved away") << false;
}

// The folder is moved while ffmpeg encodes (convcore held still meanwhile, so the move surely
// falls between making the nameless file and naming it): the file gets its name in the folder
// it was made in, wherever that now is, and nothing lands in a folder put in its place.
void TestConvcoreSandbox::outputFolderHeldOpen()
{
    QFETCH(bool, replaced);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool(), slowConversion(dir.filePath(QStringLiteral("out/clip.mp4"))));
    QVERIFY(p.waitForStarted());
    QByteArray seen;
    QVERIFY2(waitForProgress(p, &seen), seen.constData());
    QCOMPARE(::kill(pid_t(p.processId()), SIGSTOP), 0);
    const bool moved = QDir(dir.path()).rename(QStringLiteral("out"), QStringLiteral("moved"));
    if (replaced)
        QDir(dir.path()).mkdir(QStringLiteral("out"));
    QCOMPARE(::kill(pid_t(p.processId()), SIGCONT), 0);
    QVERIFY(moved);
    QVERIFY(p.waitForFinished(120000));
    seen += p.readAll();
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, seen.constData());
    QCOMPARE(entries(dir.filePath(QStringLiteral("moved"))), QStringList{QStringLiteral("clip.mp4")});
    QVERIFY(duration(probe(dir.filePath(QStringLiteral("moved/clip.mp4")))) > 1.5);
    QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("out"))), replaced);
    if (replaced)
        QVERIFY(entries(dir.filePath(QStringLiteral("out"))).isEmpty());
}

QTEST_GUILESS_MAIN(TestConvcoreSandbox)
#include "tst_convcore_sandbox.moc"
