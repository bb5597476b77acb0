// Adding many files through probe workers when a file takes its worker down: a scripted
// stand-in tool (named as such) crashes, hangs, is slow or lingers on files whose names ask for
// it and probes every other file with the real encoder tool beside it.

#include "base/paths.h"
#include "base/probelimit.h"
#include "jobs/addfile.h"
#include "jobs/addqueue.h"
#include "platform/toolprocess.h"
#include "testsupport.h"

#include <QtTest>

namespace {

const char kScriptedStandIn[] = R"(#!/usr/bin/env python3
# Scripted stand-in for convcore's probes: a file whose name holds "crash" or "hang" does that to
# the process reading it; one whose name holds "slow" is read until the tool's own limit
# (STANDIN_PROBE_LIMIT_MS) and refused as the tool refuses it then; a worker that was given a
# file whose name holds "linger" does not end when told to. Any other file is probed by the real
# tool beside this script. Each start, each file a worker is given and each answer it writes
# goes to starts.log.
import os, signal, subprocess, sys, time
here = os.path.dirname(os.path.abspath(__file__))
real = os.path.join(here, "convcore-real")
args = sys.argv[1:]
def note(line):
    with open(os.path.join(here, "starts.log"), "a") as log:
        log.write(line + "\n")
def slow():
    limit = int(os.environ["STANDIN_PROBE_LIMIT_MS"])
    time.sleep(limit / 1000)
    return b"Error: the input could not be read within %d seconds\n" % (limit // 1000)
def misbehave(name):
    if b"crash" in name:
        os.kill(os.getpid(), signal.SIGSEGV)
    if b"hang" in name:
        time.sleep(3600)
if args[1:] == ["--probe-worker"]:
    note("worker")
    requests, answers = sys.stdin.buffer, sys.stdout.buffer
    lingers = False
    while True:
        length = requests.readline()
        if not length:
            if lingers:
                time.sleep(3600)
            sys.exit(0)
        name = requests.read(int(length))
        note("asked " + os.path.basename(os.fsdecode(name)))
        lingers = lingers or b"linger" in name
        misbehave(name)
        if b"slow" in name:
            answer = slow()
        else:
            answer = subprocess.run([real, args[0], "-y", "-i", os.fsdecode(name), "-t", "0.001",
                                     os.path.join(here, "scratch.wmv")],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout
        answers.write(b"%d\n" % len(answer) + answer)
        answers.flush()
        note("answered " + os.path.basename(os.fsdecode(name)))
else:
    name = os.fsencode(args[args.index("-i") + 1])
    note("single " + os.path.basename(os.fsdecode(name)))
    misbehave(name)
    if b"slow" in name:
        sys.stdout.buffer.write(slow())
        sys.exit(1)
    os.execv(real, [real] + args)
)";
} // namespace

class TestAddWorkers : public QObject
{
    Q_OBJECT
    QTemporaryDir m_install;
    QTemporaryDir m_files;

    QStringList starts()
    {
        QFile log(m_install.filePath("starts.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // A link named `name` to a generated clip.
    QString clip(const QString &name, const QString &fixture = "audio_only.mp3")
    {
        const QString link = m_files.filePath(name);
        QFile::link(TestSupport::fixture(fixture), link);
        return link;
    }

    // What the stand-in logged, by kind: the files probed alone, given to a worker, answered.
    QStringList logged(const QString &kind)
    {
        QStringList names;
        for (const QString &line : starts())
            if (line.startsWith(kind + ' '))
                names << line.mid(kind.size() + 1);
        return names;
    }

    QList<AddOutcome> addAll(const QStringList &names, int toolLimitMs = ProbeReadLimitMs,
                             int answerMarginMs = AddQueue::AnswerMarginMs)
    {
        AddQueue queue;
        queue.setProbeCount(2);
        queue.setProbeLimit(toolLimitMs, answerMarginMs);
        qputenv("STANDIN_PROBE_LIMIT_MS", QByteArray::number(toolLimitMs));
        QList<AddOutcome> done;
        QObject::connect(&queue, &AddQueue::fileDone, [&](const AddOutcome &out) { done << out; });
        QSignalSpy finished(&queue, &AddQueue::addFinished);
        AddChoices choices;
        choices.profileName = "iPhone MPEG-4 480x320 (*.mp4)";
        choices.destination = m_files.filePath("out");
        queue.add(names, choices);
        if (!finished.wait(120000))
            return {};
        // The add is over only once its tools are.
        if (queue.probesRunning() != 0 || !TestSupport::ownChildrenNamed("convcore").isEmpty())
            return {};
        return done;
    }

    static QString refusal(const QString &name)
    {
        return "Video or audio file: \"" + name + "\"  is not valid and fails to load. ";
    }

private slots:
    void initTestCase()
    {
        const QString bin = TestSupport::binDir();
        QVERIFY(QDir(m_install.path()).mkdir("Config"));
        QVERIFY(QFile::copy(bin + "/Config/clipwright.ini", m_install.filePath("Config/clipwright.ini")));
        QVERIFY(QFile::copy(bin + "/convcore", m_install.filePath("convcore-real")));
        QFile standIn(m_install.filePath("convcore"));
        QVERIFY(standIn.open(QIODevice::WriteOnly));
        standIn.write(kScriptedStandIn);
        standIn.close();
        standIn.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        AppPaths p = Paths();
        p.InstallDir = m_install.path();
        SetPaths(p);
    }

    void init()
    {
        QFile::remove(m_install.filePath("starts.log"));
        QDir().mkpath(m_files.filePath("out"));
    }

    void faultsCostOnlyTheirFile()
    {
        QStringList names;
        for (int i = 0; i < 6; ++i)
            names << clip(QString("good%1.mp3").arg(i));
        names << clip("a-crash.mp3");
        for (int i = 6; i < 10; ++i)
            names << clip(QString("good%1.mp3").arg(i));
        names << clip("a-hang.mp3");
        names << clip("cut.mp4", "truncated.mp4");
        for (int i = 10; i < 16; ++i)
            names << clip(QString("good%1.avi").arg(i), "av_320x240.avi");

        // The deadline is the hanging file's cost, twice; it must stay well above what a good
        // file takes through the stand-in on a busy machine under the sanitizers.
        const QList<AddOutcome> done = addAll(names, 5000, 5000);
        QCOMPARE(done.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            const QString name = QFileInfo(names[i]).fileName();
            if (name.contains("hang") || name.contains("cut")) {
                QVERIFY2(done[i].kind == AddOutcome::Rejected, qPrintable(name));
                QCOMPARE(done[i].message, refusal(names[i]));
                QVERIFY2(done[i].reason.startsWith(name.contains("hang") ? "Reading the file did not finish in time"
                                                                         : "Error: "),
                         qPrintable(done[i].reason));
            } else {
                QVERIFY2(done[i].kind == AddOutcome::Added, qPrintable(name + ": " + done[i].reason));
                QCOMPARE(done[i].row.record->SourceFile, names[i]);
                // A probe that ends without a word, as a crash does, adds the file without a
                // length, exactly as when it is added alone.
                QCOMPARE(done[i].row.record->Duration, name.contains("crash") ? "--:--:--" : name.endsWith("avi") ? "00:00:02" : "00:00:03");
            }
        }
        // Two workers to begin with and one fresh one after each worker lost on a file; a file
        // is probed alone only when its worker was lost on it (given, never answered), once, or
        // when it is the last file and no worker is free. Never a process per file. On a busy
        // machine a good file may outlast the deadline too: then it is one of the lost.
        QStringList lost = logged("asked");
        for (const QString &name : logged("answered"))
            lost.removeOne(name);
        QVERIFY2(lost.contains("a-crash.mp3") && lost.contains("a-hang.mp3"), qPrintable(lost.join(' ')));
        const QStringList alone = logged("single");
        QCOMPARE(QSet<QString>(alone.cbegin(), alone.cend()).size(), alone.size());
        for (const QString &name : alone)
            QVERIFY2(lost.contains(name) || name == QFileInfo(names.last()).fileName(), qPrintable(name));
        QVERIFY2(starts().count("worker") <= 2 + lost.size(), qPrintable(starts().join(' ')));
    }

    // The tool answers a file it cannot read within its limit; the program waits for that
    // answer instead of ending the worker at the same moment and reading the file again alone.
    void slowFileIsAnsweredByTheTool()
    {
        const QStringList names{clip("a-slow.mp3"), clip("good1.mp3"), clip("good2.mp3")};
        const QList<AddOutcome> done = addAll(names, 2000, 5000);
        QCOMPARE(done.size(), names.size());
        QCOMPARE(done[0].kind, AddOutcome::Rejected);
        QCOMPARE(done[0].reason, "Error: the input could not be read within 2 seconds");
        QCOMPARE(done[1].kind, AddOutcome::Added);
        QCOMPARE(done[2].kind, AddOutcome::Added);
        QCOMPARE(logged("single"), QStringList());
        QCOMPARE(starts().count("worker"), 2);
    }

    // A worker that does not end when told there is nothing more is ended after the margin,
    // and the add is over.
    void lingeringWorkerIsEnded()
    {
        const QStringList names{clip("a-linger.mp3"), clip("good1.mp3"), clip("good2.mp3")};
        const QList<AddOutcome> done = addAll(names, 5000, 1000);
        QCOMPARE(done.size(), names.size()); // and no tool left running
        for (const AddOutcome &out : done)
            QCOMPARE(out.kind, AddOutcome::Added);
    }

    void oneFileIsProbedAlone()
    {
        const QString name = clip("lone.mp3");
        const QList<AddOutcome> done = addAll({name});
        QCOMPARE(done.size(), 1);
        QCOMPARE(done[0].kind, AddOutcome::Added);
        QCOMPARE(starts(), QStringList{"single lone.mp3"});
    }

    void cancelEndsTheWorkers()
    {
        QStringList names;
        for (int i = 0; i < 40; ++i)
            names << clip(QString("many%1.mp3").arg(i));
        AddQueue queue;
        queue.setProbeCount(2);
        int added = 0;
        QObject::connect(&queue, &AddQueue::fileDone, [&] { ++added; });
        AddChoices choices;
        choices.profileName = "iPhone MPEG-4 480x320 (*.mp4)";
        choices.destination = m_files.filePath("out");
        queue.add(names, choices);
        // The first answers come once the workers and their libraries are up, which on a busy
        // machine takes its time; the wait ends as soon as they are there.
        QTRY_VERIFY_WITH_TIMEOUT(added >= 3, 120000);
        queue.cancel();
        QVERIFY(!queue.isBusy());
        QCOMPARE(queue.probesRunning(), 0);
        QTRY_COMPARE(TestSupport::ownChildrenNamed("convcore").size(), 0);
        QVERIFY(added < names.size());
    }
};

QTEST_GUILESS_MAIN(TestAddWorkers)
#include "tst_addworkers.moc"
