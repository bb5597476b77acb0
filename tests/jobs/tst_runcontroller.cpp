#include "jobs/conversionrun.h"
#include "jobs/joblist.h"
#include "jobs/rename.h"
#include "jobs/runcontroller.h"
#include "platform/conversionguard.h"
#include "platform/suspendguard.h"
#include "scriptedencoder.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// Records what the after-done action asked of the computer, in the one list of events.
class FakePower : public SystemPower
{
public:
    FakePower(QStringList *events, bool succeed) : m_events(events), m_succeed(succeed) {}
    bool powerOff() override { *m_events << "powerOff"; return m_succeed; }
    bool hibernate() override { *m_events << "hibernate"; return m_succeed; }
    bool suspend() override { *m_events << "suspend"; return m_succeed; }

private:
    QStringList *m_events;
    bool m_succeed;
};

} // namespace

// The run controller on its own, over a list made directly and converted by the real encoder
// tool: its one state through a run, the guard, the after-done action, stopping.
class TestRunController : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<JobList> m_jobs;
    std::unique_ptr<RunController> m_runner;
    QStringList m_events; // what the controller asked for, in order

    QString out(const QString &name) const { return m_dir->filePath("out/" + name); }
    void addRow(const QString &fixture, const QString &output, const QString &length)
    {
        JobList::Row row;
        row.record = std::make_shared<TStartRecord>();
        row.record->SourceFile = TestSupport::fixture(fixture);
        row.record->Duration = row.record->ClipLength = length;
        row.record->OutputExt = QStringLiteral(".mp4");
        row.record->OutputFile = out(output);
        row.cells[JobList::DestinationColumn] = output;
        m_jobs->append(row);
    }
    void makeController(bool powerSucceeds = true)
    {
        m_runner = std::make_unique<RunController>(m_jobs.get());
        m_runner->setGuard(std::make_unique<ConversionGuard>(std::make_unique<NoSuspendGuard>(QStringLiteral("a test"))));
        m_runner->setSystemPower(std::make_unique<FakePower>(&m_events, powerSucceeds));
        connect(m_runner.get(), &RunController::closeWindowRequested, this, [this] { m_events << "close"; });
        connect(m_runner.get(), &RunController::browseOutputRequested, this, [this] { m_events << "browse"; });
        connect(m_runner.get(), &RunController::afterDoneFailed, this, [this](const QString &m) { m_events << m; });
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(m_dir->filePath("out")));
        QVERIFY(QDir().mkpath(m_dir->filePath("home")));
        QVERIFY(TestSupport::setUpPaths(m_dir->filePath("home")));
        m_jobs = std::make_unique<JobList>();
        m_events.clear();
    }
    void cleanup()
    {
        m_runner.reset();
        m_jobs.reset();
    }

    void standingText_data()
    {
        QTest::addColumn<int>("file");
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("secondsLeft");
        QTest::addColumn<QString>("text");
        QTest::newRow("time known") << 2 << 5 << 75 << "file 2 of 5, 00:01:15 left";
        QTest::newRow("time not known yet") << 1 << 2 << -1 << "file 1 of 2";
    }
    void standingText()
    {
        QFETCH(int, file);
        QFETCH(int, files);
        QFETCH(int, secondsLeft);
        QTEST(RunController::StandingText(file, files, secondsLeft), "text");
    }

    // Two rows converted: the state walks through its values once per job, the guard is held
    // from the first job's start to the run's end, and the action comes last.
    void oneStateThroughARun()
    {
        addRow("audio_only.mp3", "a.mp4", "00:00:03");
        addRow("audio_only.mp3", "b.mp4", "00:00:03");
        makeController();
        m_runner->setAfterDoneAction(AfterDoneAction::StandBy);
        QList<RunController::State> states;
        QList<bool> guarded, refusing;
        connect(m_runner.get(), &RunController::stateChanged, this, [&](RunController::State s) {
            states << s;
            guarded << m_runner->guard()->isConverting();
            refusing << m_runner->refusesShutdown();
        });
        QSignalSpy finished(m_runner->run(), &ConversionRun::runFinished);
        QVERIFY(m_runner->start());
        QVERIFY(!m_runner->start()); // one run at a time
        QVERIFY(finished.wait(120000));
        using S = RunController::State;
        QCOMPARE(states, (QList<S>{S::Starting, S::Converting, S::BetweenJobs, S::Converting, S::BetweenJobs, S::Idle}));
        QCOMPARE(guarded, (QList<bool>{false, true, true, true, true, false}));
        QCOMPARE(refusing, guarded);
        QCOMPARE(m_events, (QStringList{"close", "suspend"}));
        QCOMPARE(m_jobs->state(0).kind, JobState::Done);
        QCOMPARE(m_jobs->state(1).kind, JobState::Done);
    }

    void afterDoneAction_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("powerSucceeds");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("no action") << int(AfterDoneAction::NoAction) << true << QStringList{};
        QTest::newRow("browse output") << int(AfterDoneAction::BrowseOutput) << true << QStringList{"browse"};
        QTest::newRow("turn off: the window closes first") << int(AfterDoneAction::TurnOff) << true
                                                           << QStringList{"close", "powerOff"};
        QTest::newRow("turn off refused: nothing said") << int(AfterDoneAction::TurnOff) << false
                                                        << QStringList{"close", "powerOff"};
        QTest::newRow("hibernate") << int(AfterDoneAction::Hibernate) << true << QStringList{"close", "hibernate"};
        QTest::newRow("hibernate refused") << int(AfterDoneAction::Hibernate) << false
                                           << QStringList{"close", "hibernate", "Can't  Hiberate !"};
        QTest::newRow("stand by refused") << int(AfterDoneAction::StandBy) << false
                                          << QStringList{"close", "suspend", "Can't  StandBy !"};
    }
    void afterDoneAction()
    {
        QFETCH(int, action);
        QFETCH(bool, powerSucceeds);
        makeController(powerSucceeds);
        m_runner->setAfterDoneAction(AfterDoneAction(action));
        m_runner->runAfterDoneAction();
        QTEST(m_events, "events");
    }

    // Stopped in the middle of a long job: the encoder ends, leaving no file, the row is ready
    // again, the converted row stays converted; the guard lets go and no action follows.
    void stopInTheMiddle()
    {
        addRow("audio_only.mp3", "done.mp4", "00:00:03");
        addRow("long_320x240.mp4", "long.mp4", "00:05:00");
        makeController();
        m_runner->setAfterDoneAction(AfterDoneAction::TurnOff);
        QSignalSpy started(m_runner->run(), &ConversionRun::jobStarted);
        QSignalSpy stopped(m_runner->run(), &ConversionRun::runStopped);
        QSignalSpy progress(m_runner->run(), &ConversionRun::progress);
        QVERIFY(m_runner->start());
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 2, 60000);
        progress.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 60000); // the long job is well under way
        QVERIFY(m_runner->isConverting() && m_runner->guard()->isConverting());

        // Stop returns at once: the run ends when the encoder has exited, and only then lets go.
        m_runner->stop();
        QCOMPARE(stopped.size(), 0);
        QVERIFY(m_runner->isUnderWay() && m_runner->guard()->isConverting());
        QTRY_COMPARE(stopped.size(), 1);
        QCOMPARE(m_runner->state(), RunController::State::Idle);
        QVERIFY(!m_runner->guard()->isConverting());
        QCOMPARE(m_jobs->state(0).kind, JobState::Done);
        QCOMPARE(m_jobs->state(1), JobState::ready());
        // The converted file stays; nothing of the stopped one, not even a hidden piece.
        QCOMPARE(QDir(m_dir->filePath("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"done.mp4"});
        QTRY_VERIFY(TestSupport::ownChildrenNamed("convcore").isEmpty());
        QCOMPARE(m_events, QStringList());
        m_runner->stop(); // nothing under way: nothing happens
        QCOMPARE(stopped.size(), 1);

        // The next run takes the stopped row up again, from the start.
        m_runner->setAfterDoneAction(AfterDoneAction::NoAction);
        QVERIFY(m_runner->start());
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 3, 60000);
        QCOMPARE(started.last().first().toInt(), 1);
        m_runner->stop();
    }

    // Stop as the encoder stands at that moment, with a scripted stand-in for it where the moment
    // counts: Stop returns at once, the run ends once (the guard let go once) when the encoder has
    // exited, and a job that had finished just then stays converted with its file.
    void stopWhateverTheEncoderDoes_data()
    {
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("working: the row is ready again, nothing made") << "working" << "ready" << QStringList{};
        QTest::newRow("finished just then: done, its file kept") << "finished" << "100%" << QStringList{"a.mp4"};
        QTest::newRow("not answering: the window does not wait for it") << "hung" << "ready" << QStringList{};
        QTest::newRow("named its file, then ended: done, its file kept") << "named" << "100%" << QStringList{"a.mp4"};
    }
    void stopWhateverTheEncoderDoes()
    {
        QFETCH(QString, encoder);
        addRow("audio_only.mp3", "a.mp4", "00:00:03");
        addRow("audio_only.mp3", "b.mp4", "00:00:03");
        makeController();
        auto scripted = std::make_unique<ScriptedEncoder>();
        ScriptedEncoder *e = scripted.get();
        m_runner->run()->setEncoder(std::move(scripted));
        e->ignoresTerminate = encoder == "hung";
        QList<RunController::State> states;
        connect(m_runner.get(), &RunController::stateChanged, this, [&](RunController::State s) { states << s; });
        QSignalSpy stopped(m_runner->run(), &ConversionRun::runStopped);
        QVERIFY(m_runner->start());
        QTRY_VERIFY(e->isRunning());
        if (encoder == "finished")
            e->finish("made"); // its last words are not read yet
        if (encoder == "named")
            e->nameThenEnd("made"); // killed between naming the file and saying it succeeded

        m_runner->stop();
        QVERIFY(m_runner->isUnderWay() && m_runner->guard()->isConverting());
        if (encoder == "hung") {
            QTest::qWait(100);
            QVERIFY(m_runner->isStopping());
            e->crash(); // as the kill after the grace period ends it
        }
        QTRY_COMPARE(stopped.size(), 1);
        QCOMPARE(states.count(RunController::State::Idle), 1);
        QVERIFY(!m_runner->guard()->isConverting());
        QTEST(m_jobs->state(0).text(), "status");
        QCOMPARE(m_jobs->state(1), JobState::ready());
        QTEST(QDir(out("")).entryList(QDir::Files | QDir::Hidden), "files");
        QCOMPARE(e->starts, 1);
    }

    // A job that fails because the disk is full stops the run there, with a message, instead of
    // starting the next file on the same full disk; no after-done action follows. (A scripted
    // stand-in gives the encoder's exact words.)
    void fullDiskStopsTheRun()
    {
        addRow("audio_only.mp3", "a.mp4", "00:00:03");
        addRow("audio_only.mp3", "b.mp4", "00:00:03");
        makeController();
        m_runner->setAfterDoneAction(AfterDoneAction::TurnOff);
        auto scripted = std::make_unique<ScriptedEncoder>();
        ScriptedEncoder *e = scripted.get();
        m_runner->run()->setEncoder(std::move(scripted));
        QSignalSpy halted(m_runner.get(), &RunController::halted);
        QSignalSpy stopped(m_runner->run(), &ConversionRun::runStopped);
        QVERIFY(m_runner->start());
        QTRY_VERIFY(e->isRunning());
        e->fail(QStringLiteral("av_interleaved_write_frame(): No space left on device"));
        QTRY_COMPARE(stopped.size(), 1);
        QCOMPARE(halted.size(), 1);
        QVERIFY2(halted.first().first().toString().contains("is full"), qPrintable(halted.first().first().toString()));
        QCOMPARE(m_jobs->state(0).kind, JobState::Failed);
        QCOMPARE(m_jobs->state(1), JobState::ready());
        QCOMPARE(e->starts, 1);
        QCOMPARE(m_events, QStringList());
    }

    // A folder gone before its job starts fails that job at once, without an encoder; the run
    // goes on with the jobs whose folders are there.
    void goneFolderIsNoticedBeforeTheJob()
    {
        addRow("audio_only.mp3", "a.mp4", "00:00:03");
        addRow("audio_only.mp3", "b.mp4", "00:00:03");
        addRow("audio_only.mp3", "c.mp4", "00:00:03");
        QVERIFY(QDir().mkpath(m_dir->filePath("gone")));
        m_jobs->changeRecord(1, [this](TStartRecord &j) { j.OutputFile = m_dir->filePath("gone/b.mp4"); });
        makeController();
        auto scripted = std::make_unique<ScriptedEncoder>();
        ScriptedEncoder *e = scripted.get();
        m_runner->run()->setEncoder(std::move(scripted));
        QSignalSpy finished(m_runner->run(), &ConversionRun::runFinished);
        QVERIFY(m_runner->start());
        QTRY_VERIFY(e->isRunning());
        QVERIFY(QDir(m_dir->filePath("gone")).removeRecursively());
        e->finish("a");
        QTRY_COMPARE(e->starts, 2);
        QCOMPARE(e->target(), out("c.mp4"));
        e->finish("c");
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(m_jobs->state(1).kind, JobState::Failed);
        QVERIFY2(m_jobs->state(1).reason.contains("not there"), qPrintable(m_jobs->state(1).reason));
        QCOMPARE(m_jobs->state(2).kind, JobState::Done);
    }
};

QTEST_MAIN(TestRunController)
#include "tst_runcontroller.moc"
