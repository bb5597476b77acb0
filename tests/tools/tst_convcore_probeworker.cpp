// convcore as a probe worker: many files read by one process, each answer exactly what probing
// that file alone prints, and framed so that no file's text can end or forge another's answer.

#include "convcoretest.h"

#include "base/probeframes.h"

#include <QTemporaryDir>

using namespace ConvcoreTest;

namespace {

// A single probe of `file`, as the program runs it, with standard output and error together.
QByteArray probeAlone(const QString &file, const QString &scratch)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool(), {accessWord(), "-y", "-i", file, "-t", "0.001", scratch});
    p.waitForFinished(60000);
    return p.readAll();
}

struct WorkerRun
{
    QList<QByteArray> answers;
    bool broken = false;
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
};

// Sends `requests` (already framed, or not, as the test wants) to one worker and reads what it
// answers until it ends.
WorkerRun serve(const QByteArray &requests, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(tool(), {accessWord(), "--probe-worker"});
    WorkerRun r;
    if (!p.waitForStarted(10000))
        return r;
    p.write(requests);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    ProbeFrames::Reader reader;
    reader.feed(p.readAllStandardOutput());
    QByteArray answer;
    while (reader.next(&answer))
        r.answers << answer;
    r.broken = reader.broken() || reader.partial();
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    return r;
}

} // namespace

class TestConvcoreProbeWorker : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QString make(const QString &name, const QByteArray &content)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(content);
        return f.fileName();
    }

private slots:
    void answersAreThoseOfSingleProbes()
    {
        QFile media(TestSupport::fixture("av_640x480.mp4"));
        QVERIFY(media.open(QIODevice::ReadOnly));
        const QByteArray clip = media.readAll();
        // Good and bad files mixed; names that hold a frame's length and line end, the reader's
        // words, and a playlist naming another file, which a probe refuses to follow.
        const QStringList files{
            TestSupport::fixture("av_640x480.mp4"),
            TestSupport::fixture("not_media.avi"),
            TestSupport::fixture("audio_only.mp3"),
            TestSupport::fixture("truncated.mp4"),
            m_dir.filePath("missing.mp4"),
            TestSupport::fixture("zero.mp4"),
            make("12\nError: global headers.mp4", clip),
            make("list.m3u8", "#EXTM3U\n#EXTINF:4,\n" + TestSupport::fixture("av_640x480.mp4").toUtf8() + "\n"),
            m_dir.path(),
            TestSupport::fixture("av_320x240.avi"),
        };
        QByteArray requests;
        for (const QString &f : files)
            requests += ProbeFrames::frame(QFile::encodeName(f));

        const WorkerRun run = serve(requests);
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!run.broken);
        QCOMPARE(run.answers.size(), files.size());
        const QString scratch = m_dir.filePath("scratch.wmv");
        for (int i = 0; i < files.size(); ++i) {
            const QByteArray alone = probeAlone(files[i], scratch);
            QVERIFY2(!alone.isEmpty(), qPrintable(files[i]));
            QCOMPARE(run.answers[i], alone);
        }
        QVERIFY(run.answers[0].contains("Duration: 00:00:04"));
        QVERIFY(run.answers[1].startsWith("Error: "));
        QVERIFY(run.answers[7].startsWith("Error: "));
        QVERIFY(!QFileInfo::exists(scratch));
    }

    void requestsThatAreNotFramesEndTheWorker_data()
    {
        QTest::addColumn<QByteArray>("requests");
        QTest::addColumn<int>("answers");
        QTest::newRow("a bare name") << QByteArray("/etc/passwd\n") << 0;
        QTest::newRow("a length past the largest frame") << QByteArray("999999999\nx") << 0;
        QTest::newRow("cut inside a name") << (ProbeFrames::frame(TestSupport::fixture("audio_only.mp3").toUtf8()) + "40\n/tmp") << 1;
    }
    void requestsThatAreNotFramesEndTheWorker()
    {
        QFETCH(QByteArray, requests);
        QFETCH(int, answers);
        const WorkerRun run = serve(requests);
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.answers.size(), answers);
        QVERIFY(!run.broken);
    }

    // Under LeakSanitizer a worker checks for leaks after each file, as often as it takes, and a
    // leak it finds is reported without ending it. A library preloaded into the worker loses a
    // block whenever a file named "leaks-here" is opened (built in the sanitizer tree only).
    void leaksAreCheckedAfterEachFile_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("leak after a failed file") << QStringList{"junk", "leaks-here", "junk", "good"};
        QTest::newRow("leak before a failed file") << QStringList{"leaks-here", "junk", "good"};
    }
    void leaksAreCheckedAfterEachFile()
    {
#ifndef CLIPWRIGHT_LEAK_ON_OPEN
        QSKIP("leaks are checked in the sanitizer tree only");
#else
        QFETCH(QStringList, files);
        QFile media(TestSupport::fixture("audio_only.mp3"));
        QVERIFY(media.open(QIODevice::ReadOnly));
        const QMap<QString, QString> file{{"junk", make("junk.mp4", "no media in here")},
                                          {"leaks-here", make("leaks-here.mp3", media.readAll())},
                                          {"good", TestSupport::fixture("av_320x240.avi")}};
        QByteArray requests;
        for (const QString &f : files)
            requests += ProbeFrames::frame(QFile::encodeName(file[f]));
        // The reports go to a folder of the test's own: a leak made on purpose is no finding.
        QTemporaryDir reports;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_PRELOAD", QStringLiteral(CLIPWRIGHT_LEAK_ON_OPEN ":") + env.value("LD_PRELOAD"));
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=1:log_path=" + reports.filePath("leaks"));
        // UndefinedBehaviorSanitizer's options are read after AddressSanitizer's and share the
        // report's path: the suite gives it one of its own, which would take the report.
        env.insert("UBSAN_OPTIONS", env.value("UBSAN_OPTIONS") + ":log_path=" + reports.filePath("leaks"));

        const WorkerRun run = serve(requests, env);
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY(!run.broken);
        QCOMPARE(run.answers.size(), files.size());
        for (int i = 0; i < files.size(); ++i)
            QCOMPARE(run.answers[i].startsWith("Error: "), files[i] == "junk");
        QByteArray said;
        for (const QFileInfo &report : QDir(reports.path()).entryInfoList(QDir::Files)) {
            QFile f(report.filePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            said += f.readAll();
        }
        QVERIFY2(said.contains("Direct leak of 4096 byte(s)"), said.constData());
#endif
    }

    void nothingAskedNothingAnswered()
    {
        const WorkerRun run = serve({});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.answers.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestConvcoreProbeWorker)
#include "tst_convcore_probeworker.moc"
