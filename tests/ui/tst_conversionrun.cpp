/*
 * Runs whole conversions of real fixture clips through the main window and checks row statuses,
 * the files written to the destination folder, the log text and what the after-done action asked
 * of the computer. init gives each test a fresh temporary folder and form, and newForm replaces
 * the run controller's SystemPower with FakePower, which only records calls into m_power. Tests
 * start a run by clicking startButton and wait on runFinished or runStopped. Several hook
 * jobStarted to change things mid-run: ending or freezing the encoder, editing a later record,
 * removing a folder. Output files are inspected by parsing ffprobe's JSON output.
 */
#include "base/paths.h"
#include "jobs/conversionrun.h"
#include "jobs/joblist.h"
#include "jobs/runcontroller.h"
#include "platform/systempower.h"
#include "platform/toolprocess.h"
#include "ui/logwindow.h"
#include "ui/mainwindow.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"
#include "testsupport.h"
#include "formfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>

#include <csignal>
#include <unistd.h>

namespace {

// Records what the after-done action asked of the computer.
class FakePower : public SystemPower
{
public:
    // calls must outlive the object; succeed sets what every action returns, and false stands for
    // an action the computer refuses.
    explicit FakePower(QStringList *calls, bool succeed = true) : m_calls(calls), m_succeed(succeed) {}
    bool powerOff() override { *m_calls << "powerOff"; return m_succeed; }
    bool hibernate() override { *m_calls << "hibernate"; return m_succeed; }
    bool suspend() override { *m_calls << "suspend"; return m_succeed; }

private:
    // Not owned: it points at the test's m_power.
    QStringList *m_calls;
    bool m_succeed;
};

// Fields keep their empty or zero defaults when a stream is absent; an audio-only output, for
// example, leaves videoCodec empty.
struct Probe
{
    QString videoCodec, audioCodec;
    int width = 0, height = 0;
    double duration = 0;
};

Probe ffprobe(const QString &file)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,codec_name,width,height:format=duration",
                        "-of", "json", file});
    // If ffprobe fails, times out after 20 s or prints no JSON, fromJson yields an empty object
    // and every field of the Probe keeps its default.
    p.waitForFinished(20000);
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    Probe r;
    for (const QJsonValue &s : o["streams"].toArray()) {
        const QJsonObject so = s.toObject();
        // When a file has several streams of one type, the last one listed sets the fields.
        if (so["codec_type"] == "video") {
            r.videoCodec = so["codec_name"].toString();
            r.width = so["width"].toInt();
            r.height = so["height"].toInt();
        } else if (so["codec_type"] == "audio") {
            r.audioCodec = so["codec_name"].toString();
        }
    }
    // ffprobe's JSON gives duration as a string, so it is read as text and then converted; a
    // missing value gives 0.
    r.duration = o["format"].toObject()["duration"].toString().toDouble();
    return r;
}

// The first running child of this process with the given name, or 0.
pid_t childNamed(const QString &name)
{
    return pid_t(TestSupport::ownChildrenNamed(name).value(0));
}

} // namespace

// Whole runs over real clips converted by the real encoder tool, in an offscreen window.
class TestConversionRun : public QObject
{
    Q_OBJECT
private:
    FormFixture m_w;
    // Destination folder for the current test, made fresh in init.
    QString m_dest;
    // Receives FakePower's calls in order; cleared in init so each test sees only its own.
    QStringList m_power;

    // Reads through the current form, so after newForm it refers to the new form's list.
    JobList *jobs() { return m_w.form->jobs(); }
    QString status(int row) { return jobs()->text(row, JobList::StatusColumn); }

    void newForm(const QString &installDir = QString())
    {
        m_w.start(installDir);
        // The fake is installed before any run, so no after-done action reaches the real power
        // calls.
        m_w.form->runner()->setSystemPower(std::make_unique<FakePower>(&m_power));
        m_w.form->pathdir->setText(m_dest);
    }
    // Returns false if runFinished does not arrive within the timeout, 180 s by default.
    bool runToEnd(int timeoutMs = 180000)
    {
        QSignalSpy finished(m_w.form->run(), &ConversionRun::runFinished);
        m_w.form->startButton->click();
        return finished.wait(timeoutMs);
    }
    // The clip is copied under a name the test chooses, because the output takes that name
    // (one.mp4 becomes m_dest/one.mp4). The old copy is removed first because QFile::copy does not
    // overwrite.
    void addCopy(const QString &fixture, const QString &as)
    {
        const QString copy = m_w.path(as);
        QFile::remove(copy);
        QVERIFY(QFile::copy(TestSupport::fixture(fixture), copy));
        m_w.addFiles({copy});
    }

private slots:
    void init()
    {
        m_power.clear();
        m_w.renew(); // every test in a fresh temporary folder
        m_dest = m_w.folder("out");
        newForm();
    }
    void cleanup() { m_w.stop(); }

    // Worked cases: 10/40 gives 25. 1/8 is 12.5 and rounds to even, 12, while 3/8 is 37.5 and
    // rounds to even, 38. A total of 0 gives -1 instead of a division.
    void percentage_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("percent");
        QTest::newRow("10 of 40") << 10 << 40 << 25;
        QTest::newRow("half to even, down") << 1 << 8 << 12;
        QTest::newRow("half to even, up") << 3 << 8 << 38;
        QTest::newRow("all") << 40 << 40 << 100;
        QTest::newRow("no length") << 5 << 0 << -1;
    }
    void percentage()
    {
        QFETCH(int, seconds);
        QFETCH(int, total);
        QFETCH(int, percent);
        QCOMPARE(ConversionRun::Percentage(seconds, total), percent);
    }

    void convertsThreeClips()
    {
        m_w.form->profileBox->setCurrentIndex(0); // 480*320, H.264 + AAC
        addCopy("av_640x480.mp4", "one.mp4");
        addCopy("av_320x240.avi", "two.avi");
        addCopy("audio_only.mp3", "three.mp3");
        QCOMPARE(jobs()->rowCount(), 3);
        m_w.form->afterDoneBox->setCurrentIndex(2); // Turn Off

        QSignalSpy started(m_w.form->run(), &ConversionRun::jobStarted);
        QSignalSpy finished(m_w.form->run(), &ConversionRun::runFinished);
        m_w.form->startButton->click();
        // Straight after the click, and before any job finishes, delete and clear are already off.
        QVERIFY(!m_w.form->delBtn->isEnabled() && !m_w.form->clearBtn->isEnabled());
        QVERIFY(!m_w.form->progressEdit->isVisible());
        // A second press while the run is under way starts nothing.
        QVERIFY(!m_w.form->run()->start());
        QVERIFY(finished.wait(180000));
        // One jobStarted for each of the three rows.
        QCOMPARE(started.size(), 3);

        for (int r = 0; r < 3; ++r)
            QCOMPARE(status(r), QStringLiteral("100%"));
        const Probe one = ffprobe(m_dest + "/one.mp4");
        QCOMPARE(one.videoCodec, QStringLiteral("h264"));
        QCOMPARE(one.audioCodec, QStringLiteral("aac"));
        QCOMPARE(one.width, 480);
        QCOMPARE(one.height, 320);
        // Durations must be within 0.3 s of the source lengths, 4 s here and 2 s for the second
        // clip.
        QVERIFY2(qAbs(one.duration - 4.0) < 0.3, qPrintable(QString::number(one.duration)));
        const Probe two = ffprobe(m_dest + "/two.mp4");
        QCOMPARE(two.width, 480);
        QCOMPARE(two.height, 320);
        QVERIFY(qAbs(two.duration - 2.0) < 0.3);
        const Probe three = ffprobe(m_dest + "/three.mp4");
        // The audio-only source gives an output with no video stream, so the codec stays empty.
        QCOMPARE(three.videoCodec, QString());
        QCOMPARE(three.audioCodec, QStringLiteral("aac"));

        QVERIFY(m_w.log->text().contains("global headers"));
        QVERIFY(m_w.log->text().contains("time="));
        // m_power is compared whole, so powerOff must be the one and only call.
        QCOMPARE(m_power, QStringList{"powerOff"});
        QVERIFY(!m_w.form->isVisible()); // Turn Off closed the window first
        QVERIFY(m_w.form->delBtn->isEnabled() && m_w.form->clearBtn->isEnabled());
    }

    void badFileInTheMiddle()
    {
        // b.avi is removed after it was added, so its row fails at run time, and the run must
        // carry on to c.mp3.
        addCopy("av_320x240.avi", "a.avi");
        addCopy("av_320x240.avi", "b.avi");
        addCopy("audio_only.mp3", "c.mp3");
        QVERIFY(QFile::remove(m_w.path("b.avi"))); // gone after it was added
        QVERIFY(runToEnd());
        QCOMPARE(status(0), QStringLiteral("100%"));
        QCOMPARE(status(1), QStringLiteral(" -  -  -  "));
        QCOMPARE(status(2), QStringLiteral("100%"));
        QVERIFY(QFileInfo::exists(m_dest + "/a.mp4"));
        QVERIFY(!QFileInfo::exists(m_dest + "/b.mp4"));
        QVERIFY(QFileInfo::exists(m_dest + "/c.mp4"));
        QVERIFY(m_w.form->startButton->isEnabled());
        // With the default after-done setting, nothing is recorded.
        QCOMPARE(m_power, QStringList()); // "No Action"

        // The next run converts only the failed row again (and fails it again).
        QSignalSpy started(m_w.form->run(), &ConversionRun::jobStarted);
        // The second run starts once, with row index 1: the done rows are skipped and only the
        // failed row is tried again.
        QVERIFY(runToEnd());
        QCOMPARE(started.size(), 1);
        // The first argument of the first jobStarted emission is the row number.
        QCOMPARE(started[0][0].toInt(), 1);
    }

    void encoderKilledFromOutside()
    {
        addCopy("av_1280x720.mp4", "big.mp4");
        addCopy("audio_only.mp3", "after.mp3");
        // Ending the encoder as soon as row 0 starts kills it mid-file; row 1 must still convert
        // afterwards.
        connect(m_w.form->run(), &ConversionRun::jobStarted, this, [](int row) {
            if (row == 0)
                EndProcessesByName("convcore.exe");
        });
        QVERIFY(runToEnd());
        QCOMPARE(status(0), QStringLiteral(" -  -  -  "));
        QCOMPARE(status(1), QStringLiteral("100%"));
        QVERIFY(m_w.log->text().contains("Error: the encoder was ended before it finished the file."));
    }

    void stoppedEncoderIsEnded()
    {
        addCopy("av_1280x720.mp4", "stalls.mp4");
        addCopy("audio_only.mp3", "after.mp3");
        // The stall timeout is cut to 4000 ms so the frozen encoder is noticed quickly.
        m_w.form->run()->setStallTimeout(4000);
        pid_t stopped = 0;
        connect(m_w.form->run(), &ConversionRun::jobStarted, this, [&](int row) {
            if (row != 0)
                return;
            // The encoder this process started stops dead, as on a hung device.
            stopped = childNamed("convcore");
            if (stopped > 0)
                ::kill(stopped, SIGSTOP);
        });
        QVERIFY(runToEnd());
        QVERIFY(stopped > 0);
        QCOMPARE(status(0), QStringLiteral(" -  -  -  "));
        QCOMPARE(status(1), QStringLiteral("100%"));
        QVERIFY(m_w.log->text().contains("the encoder stopped responding"));
        // More than 1000 bytes shows that the next job produced real output after the stall.
        QVERIFY(QFileInfo(m_dest + "/after.mp4").size() > 1000);
        // The stopped encoder was ended, not left behind.
        QTRY_VERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(stopped)));
    }

    void laterJobEditedDuringRun()
    {
        addCopy("av_320x240.avi", "first.avi");
        addCopy("av_640x480.mp4", "second.mp4");
        connect(m_w.form->run(), &ConversionRun::jobStarted, this, [this](int row) {
            if (row == 0) {
                // Record 1 is edited while row 0 converts. An output of 320x240 then shows that a
                // record is read when its own job starts, not when the run starts.
                jobs()->changeRecord(1, [&](TStartRecord &j) {
                    j.VideoSize = QStringLiteral("320*240");
                    j.ZoomMode = ZoomFullScreen;
                });
            }
        });
        QVERIFY(runToEnd());
        const Probe second = ffprobe(m_dest + "/second.mp4");
        QCOMPARE(second.width, 320);
        QCOMPARE(second.height, 240);
    }

    void destinationRemovedDuringRun()
    {
        const QString gone = m_w.path("vanishing");
        QVERIFY(QDir().mkpath(gone));
        addCopy("av_320x240.avi", "x.avi");
        addCopy("audio_only.mp3", "y.mp3");
        // Row 1's output goes into the folder that is removed once row 0 starts, so row 1 has
        // nowhere to write.
        jobs()->changeRecord(1, [&](TStartRecord &j) { j.OutputFile = gone + "/y.mp4"; });
        connect(m_w.form->run(), &ConversionRun::jobStarted, this, [gone](int row) {
            if (row == 0)
                QDir(gone).removeRecursively();
        });
        QVERIFY(runToEnd());
        QCOMPARE(status(0), QStringLiteral("100%"));
        QCOMPARE(status(1), QStringLiteral(" -  -  -  "));
        QVERIFY(m_w.log->text().contains("Error: "));
    }

    void namesThatClashTwice()
    {
        addCopy("audio_only.mp3", "clip.mp3");
        // Both the plain name and its first numbered variant are already taken by files with known
        // contents.
        for (const char *taken : {"clip.mp4", "clip-1.mp4"}) {
            QFile f(m_dest + "/" + taken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        // as if the files came after the add
        jobs()->changeRecord(0, [&](TStartRecord &j) { j.OutputFile = m_dest + "/clip.mp4"; });
        QVERIFY(runToEnd());
        // An empty reason means the clash produced no error.
        QCOMPARE(jobs()->state(0).reason, QString());
        QCOMPARE(status(0), QStringLiteral("100%"));
        // Traced: clip.mp4 is taken, then clip-1.mp4 is taken, so the output becomes clip-1-1.mp4.
        QCOMPARE(jobs()->text(0, JobList::DestinationColumn), QStringLiteral("clip-1-1.mp4"));
        QVERIFY(QFileInfo(m_dest + "/clip-1-1.mp4").size() > 1000);
        // The earlier file must keep its bytes unchanged, not be overwritten.
        QFile kept(m_dest + "/clip.mp4");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep me"));
    }

    void everyRowDoneStillRunsAfterDone()
    {
        addCopy("audio_only.mp3", "done.mp3");
        // The output exists and the row is marked done, so the run has no job to start but must
        // still carry out Stand By (index 4), which gives suspend.
        m_w.touch(jobs()->record(0).OutputFile); // its output is there
        jobs()->setState(0, JobState::done());
        m_w.form->afterDoneBox->setCurrentIndex(4); // Stand By
        QSignalSpy started(m_w.form->run(), &ConversionRun::jobStarted);
        // 5 s is enough because nothing gets converted.
        QVERIFY(runToEnd(5000));
        QCOMPARE(started.size(), 0);
        QCOMPARE(m_power, QStringList{"suspend"});
        QVERIFY(m_w.form->mUpBtn->isEnabled());
    }

    void encoderMissing()
    {
        // A program folder with its settings but without the encoder tool.
        QTemporaryDir install;
        // The install folder holds only the two ini files, copied from the build folder, and no
        // encoder tool.
        QVERIFY(QDir().mkpath(install.filePath("Config")));
        for (const char *ini : {"Config/config.ini", "Config/clipwright.ini"})
            QVERIFY(QFile::copy(TestSupport::binDir() + "/" + ini, install.filePath(ini)));
        // Stops the form built by init before a form is started from the new install folder.
        cleanup();
        newForm(install.path());
        // Replaces the fake from newForm with one whose actions all return false.
        m_w.form->runner()->setSystemPower(std::make_unique<FakePower>(&m_power, false));
        for (const JobState &state : {JobState::ready(), JobState::failed()}) {
            JobList::Row row;
            row.record = std::make_shared<TStartRecord>();
            row.record->SourceFile = TestSupport::fixture("audio_only.mp3");
            row.record->OutputFile = m_dest + "/never.mp4";
            row.state = state;
            // Two rows are appended straight to the list, one ready and one failed, each with the
            // same source and output.
            jobs()->append(row);
        }
        m_w.form->afterDoneBox->setCurrentIndex(3); // Hibernate, refused
        // The button is enabled by hand so that the click reaches the run with these appended
        // rows.
        m_w.form->startButton->setEnabled(true);
        QVERIFY(runToEnd(5000));
        // The ready row stays ready because the encoder could not start, and the failed row keeps
        // its dashes.
        QCOMPARE(status(0), QStringLiteral("ready"));
        QCOMPARE(status(1), QStringLiteral(" -  -  -  "));
        QCOMPARE(m_power, QStringList{"hibernate"});
        // A refused Hibernate gets this message, text exactly as shown.
        QCOMPARE(m_w.messageTexts(), QStringList{"Can't  Hiberate !"});
        QVERIFY(m_w.log->text().contains("convcore could not be started"));
    }

    // "Converting..." pressed, or Esc, during a run asks to stop: No goes on, Yes ends the
    // current job and the run, keeps what was converted and leaves nothing half-made.
    void stopDuringARun_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Converting... pressed") << "press";
        QTest::newRow("Esc") << "esc";
        // The key its hint names while it shows "Converting...".
        QTest::newRow("Ctrl+Return") << "key";
    }
    void stopDuringARun()
    {
        QFETCH(QString, how);
        addCopy("audio_only.mp3", "first.mp3");
        addCopy("long_320x240.mp4", "long.mp4");
        addCopy("audio_only.mp3", "third.mp3");
        m_w.form->afterDoneBox->setCurrentIndex(2); // Turn Off, which a stopped run must not do
        QSignalSpy started(m_w.form->run(), &ConversionRun::jobStarted);
        QSignalSpy stopped(m_w.form->run(), &ConversionRun::runStopped);
        QSignalSpy finished(m_w.form->run(), &ConversionRun::runFinished);
        QSignalSpy progress(m_w.form->run(), &ConversionRun::progress);
        m_w.form->startButton->click();
        // Waits until the second row, the long clip, has started.
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 2, 60000);
        // Progress is cleared and then waited for again, so the stop is asked while the long job
        // is encoding and not at its very start.
        progress.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 60000); // the long job is well under way
        QVERIFY(!m_w.form->startButton->isEnabled()); // it shows "Converting..."
        const QKeySequence startKey(Qt::CTRL | Qt::Key_Return);
        // The tooltip ends with Ctrl+Return's native text in parentheses, the key the "key" row
        // then presses.
        QVERIFY(m_w.form->startButton->toolTip().endsWith("(" + startKey.toString(QKeySequence::NativeText) + ")"));
        // Asks for a stop in the way this data row names.
        auto ask = [&] {
            if (how == "esc")
                QTest::keyClick(m_w.form.get(), Qt::Key_Escape);
            else if (how == "key")
                QTest::keySequence(m_w.form.get(), startKey);
            else
                QTest::mouseClick(m_w.form->startButton, Qt::LeftButton);
        };
        const QString question = "Do you want to stop converting?\r\n\r\nThe file being converted now is not "
                                 "made; the files already converted are kept.";

        // The queued answer is the reply the fixture gives to the next message box.
        m_w.answers << QMessageBox::No;
        ask();
        QCOMPARE(m_w.messageTexts(), QStringList{question});
        QCOMPARE(m_w.messages.first().kind, Messages::Kind::Confirm);
        // Gives a "No" that was wrongly acted on 300 ms to show itself.
        QTest::qWait(300);
        QVERIFY(m_w.form->runner()->isConverting());
        QCOMPARE(stopped.size(), 0);

        m_w.answers << QMessageBox::Yes;
        ask();
        QCOMPARE(m_w.messageTexts().size(), 2);
        // A stopped run emits runStopped and never runFinished.
        QTRY_COMPARE(stopped.size(), 1);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(status(0), QStringLiteral("100%"));
        // The stopped row goes back to ready, and the third row was never started.
        QCOMPARE(status(1), QStringLiteral("ready"));
        QCOMPARE(status(2), QStringLiteral("ready"));
        QVERIFY(QFileInfo(m_dest + "/first.mp4").size() > 1000);
        // Nothing of the stopped file, not even a hidden piece.
        QCOMPARE(QDir(m_dest).entryList(QDir::Files | QDir::Hidden), QStringList{"first.mp4"});
        // The encoder child process must be gone as well.
        QTRY_VERIFY(TestSupport::ownChildrenNamed("convcore").isEmpty());
        QVERIFY(!m_w.form->runner()->guard()->isConverting());
        // Both the guard and the controller must report idle.
        QCOMPARE(m_w.form->runner()->state(), RunController::State::Idle);
        QCOMPARE(m_power, QStringList());
        QVERIFY(m_w.form->isVisible());
        QVERIFY(m_w.form->startButton->isEnabled() && m_w.form->delBtn->isEnabled());
        QCOMPARE(m_w.form->windowTitle(), QStringLiteral("Clipwright"));
        // Waits 700 ms to confirm that no later row starts after the stop.
        QTest::qWait(700);
        QCOMPARE(started.size(), 2); // no further row started
    }

    void zeroLengthJobEndsCleanly()
    {
        // Nothing to convert: no division by zero, the row fails and the run goes on.
        addCopy("audio_only.mp3", "zero.mp3");
        addCopy("audio_only.mp3", "next.mp3");
        // A clip length of zero gives a total of 0, the case Percentage answers with -1.
        jobs()->changeRecord(0, [&](TStartRecord &j) { j.ClipLength = QStringLiteral("00:00:00"); });
        QVERIFY(runToEnd());
        QCOMPARE(status(0), QStringLiteral(" -  -  -  "));
        QCOMPARE(status(1), QStringLiteral("100%"));
    }
};

// QTEST_MAIN supplies main; the moc include is needed for the Q_OBJECT class in this file.
QTEST_MAIN(TestConversionRun)
#include "tst_conversionrun.moc"
