// Ending convcore by any signal, SIGKILL included, ends its ffmpeg too and leaves no partial
// output file behind.

#include "convcoretest.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <csignal>

using namespace ConvcoreTest;

namespace {

// Children of a process with the given command name, from /proc.
QList<qint64> childrenNamed(qint64 parent, const QByteArray &name)
{
    // Scans every /proc entry; entries without a readable stat file, such as folders that are not
    // processes, are skipped when the open fails.
    QList<qint64> found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The stat line reads "pid (comm) state ppid ...", and comm may itself hold blanks or
        // parentheses, so the name ends at the last ')'.
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // Skipping ") " leaves the state letter at index 0 and the parent pid at index 1.
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) == name && rest.size() > 1 && rest[1].toLongLong() == parent)
            found << pid.toLongLong();
    }
    return found;
}

// Gone, or dead and only waiting to be reaped by whoever inherited it.
bool isEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    // A stat file that cannot be opened means the pid is gone; Z (zombie) and X (dead) also count
    // as ended.
    return close < 0 || line.mid(close + 2, 1) == "Z" || line.mid(close + 2, 1) == "X";
}

} // namespace

class TestConvcoreSignals : public QObject
{
    Q_OBJECT

private slots:
    void noOrphanEncoder_data();
    void noOrphanEncoder();
};

void TestConvcoreSignals::noOrphanEncoder_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGKILL") << int(SIGKILL);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGQUIT") << int(SIGQUIT);
}

void TestConvcoreSignals::noOrphanEncoder()
{
    QFETCH(int, signalNumber);
    QTemporaryDir dir;
    // Upscaling to 1080p on one thread keeps ffmpeg busy for several seconds.
    const QStringList args = QStringList{accessWord()}
        + conversion(TestSupport::fixture(QStringLiteral("av_1280x720.mp4")),
                     QStringLiteral("-vcodec libx264 -y -threads 1 -s 1920*1080"), dir.filePath(QStringLiteral("out.mp4")));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool(), args);
    QVERIFY(p.waitForStarted());

    // Wait until ffmpeg is under way: the first progress line.
    QByteArray seen;
    QDeadlineTimer deadline(60000);
    // The loop also stops early if convcore exits on its own, so the check below then fails and
    // shows everything convcore printed.
    while (!seen.contains("time=") && !deadline.hasExpired() && p.state() == QProcess::Running) {
        p.waitForReadyRead(200);
        seen += p.readAll();
    }
    QVERIFY2(seen.contains("time="), seen.constData());
    const QList<qint64> encoders = childrenNamed(p.processId(), "ffmpeg");
    QCOMPARE(encoders.size(), 1);

    // A positive pid sends the signal to convcore alone, not its process group, so ffmpeg ending
    // has to come from convcore.
    QCOMPARE(::kill(pid_t(p.processId()), signalNumber), 0);
    QVERIFY(p.waitForFinished(10000));
    // QProcess reports CrashExit when the process dies by a signal, so convcore must end by the
    // signal rather than exit normally.
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    // Once convcore is gone, ffmpeg is reparented and may stay a zombie until its new parent reaps
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(isEnded(encoders.first()), 5000);
    QVERIFY2(entries(dir.path()).isEmpty(), qPrintable(entries(dir.path()).join(QLatin1Char(' '))));
    // SIGKILL cannot be caught, so only the other signals can leave a closing message.
    if (signalNumber != SIGKILL) {
        seen += p.readAll();
        QVERIFY2(seen.trimmed().endsWith(QByteArray("Error: stopped by signal ") + QByteArray::number(signalNumber)
                                         + "; the output was not written"),
                 seen.constData());
    }
}

QTEST_GUILESS_MAIN(TestConvcoreSignals)
#include "tst_convcore_signals.moc"
