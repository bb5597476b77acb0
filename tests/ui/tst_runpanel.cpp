// The run as the main window shows it, on its own without the window: the Start button's face
// and hint, the standing in the title and the progress bar, and stopping a run by every way the
// button offers (a press on it while it is off, its key, the keypad's Enter), over a real run.
#include "ui/runpanel.h"

#include "jobrows.h"
#include "jobs/conversionrun.h"
#include "jobs/runcontroller.h"
#include "platform/conversionguard.h"
#include "platform/suspendguard.h"
#include "scriptedencoder.h"
#include "testsupport.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"

#include <QShortcut>
#include <QTemporaryDir>
#include <QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QProgressBar>

class TestRunPanel : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<JobList> jobs;
    std::unique_ptr<RunController> runner;
    std::unique_ptr<RunPanel> panel;
    RunPanel::Controls c{};
    QStringList messages;
    QList<QMessageBox::StandardButton> answers;

private slots:
    void init()
    {
        QVERIFY(TestSupport::setUpPaths(dir.filePath("home")));
        messages.clear();
        answers.clear();
        Messages::SetHandler([this](Messages::Kind, const QString &text, const QString &) {
            messages << text;
            return answers.isEmpty() ? QMessageBox::No : answers.takeFirst();
        });
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Clipwright"));
        window->resize(400, 200);
        c = {new TPictureButton(window.get()), new QProgressBar(window.get()), new TPictureButton(window.get()),
             new QComboBox(window.get())};
        c.start->setGeometry(10, 10, 100, 60);
        c.start->setAccessibleName(QStringLiteral("Start"));
        c.start->setKey(QKeySequence(Qt::CTRL | Qt::Key_Return));
        c.afterDone->addItems({"No Action", "Browse Output"});
        jobs = std::make_unique<JobList>();
        jobs->append(TestSupport::jobRow(TestSupport::fixture("long_320x240.mp4"), dir.filePath("out/long.mp4"), "00:00:20"));
        QDir().mkpath(dir.filePath("out"));
        runner = std::make_unique<RunController>(jobs.get());
        runner->setGuard(std::make_unique<ConversionGuard>(std::make_unique<NoSuspendGuard>(QStringLiteral("a test"))));
        panel = std::make_unique<RunPanel>(runner.get(), c, window.get());
        // What the window's UpdateControlStates does with the run's state.
        connect(panel.get(), &RunPanel::stateChanged, this, [this] {
            c.start->setEnabled(!runner->isConverting());
            panel->stopKey()->setEnabled(runner->isUnderWay() && !c.start->isEnabled());
        });
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup()
    {
        panel.reset();
        runner.reset();
        window.reset();
        jobs.reset();
        Messages::SetHandler({});
    }

    // While the button is off during a run, each way of pressing it asks; No goes on, Yes stops.
    void stopsByEveryWay_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a press on the button") << "press";
        QTest::newRow("its key") << "key";
        QTest::newRow("the keypad's Enter") << "keypad";
    }
    void stopsByEveryWay()
    {
        QFETCH(QString, how);
        QSignalSpy progress(runner->run(), &ConversionRun::progress);
        QVERIFY(!panel->stopKey()->isEnabled());
        panel->startOrStop();
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 60000);
        QVERIFY(runner->isConverting());
        QVERIFY(!c.start->isEnabled());
        QVERIFY(panel->stopKey()->isEnabled());
        // The hint names the key that does what it says.
        QCOMPARE(c.start->toolTip(), QStringLiteral("Stop converting  (%1)").arg(QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText)));
        QVERIFY(window->windowTitle().endsWith(QStringLiteral(" - Clipwright")));
        QVERIFY(c.progress->maximum() > 1);
        QCOMPARE(c.progress->toolTip() + QStringLiteral(" - Clipwright"), window->windowTitle());
        auto ask = [&] {
            if (how == "press")
                QTest::mouseClick(c.start, Qt::LeftButton);
            else if (how == "key")
                QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Return));
            else
                QTest::keyClick(window.get(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        };
        ask();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().startsWith(QStringLiteral("Do you want to stop converting?")));
        QVERIFY(runner->isConverting());
        answers << QMessageBox::Yes;
        ask();
        QCOMPARE(messages.size(), 2);
        // The window does not wait for the encoder: the run ends once it has exited.
        QTRY_COMPARE(runner->state(), RunController::State::Idle);
        QCOMPARE(jobs->state(0).kind, JobState::Ready);
        QCOMPARE(window->windowTitle(), QStringLiteral("Clipwright"));
        QVERIFY(c.start->isEnabled());
        QVERIFY(!panel->stopKey()->isEnabled());
        QCOMPARE(c.start->toolTip(), QStringLiteral("Start  (%1)").arg(QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText)));
    }

    // The list ends while the stop question is open: the question closes by itself, and its
    // late Yes stops nothing. (A scripted stand-in for the encoder ends the job during the wait.)
    void stopQuestionClosesWhenTheListEnds()
    {
        auto scripted = std::make_unique<ScriptedEncoder>();
        ScriptedEncoder *e = scripted.get();
        runner->run()->setEncoder(std::move(scripted));
        QSignalSpy finished(runner->run(), &ConversionRun::runFinished);
        QSignalSpy stopped(runner->run(), &ConversionRun::runStopped);
        panel->startOrStop();
        QTRY_VERIFY(e->isRunning());
        bool withdrawn = false;
        Messages::SetHandler([&](Messages::Kind, const QString &text, const QString &) {
            messages << text;
            e->finish("made"); // while the question waits, the last job ends
            QTest::qWaitFor([&] { return !runner->isUnderWay(); }, 5000);
            withdrawn = Messages::IsWithdrawn(text);
            return QMessageBox::Yes;
        });
        QTest::mouseClick(c.start, Qt::LeftButton);
        QCOMPARE(messages.size(), 1);
        QVERIFY(withdrawn);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(stopped.size(), 0);
        QCOMPARE(jobs->state(0).kind, JobState::Done);
    }

    // The after-done list sets the run's action.
    void afterDoneFollowsTheList()
    {
        c.afterDone->setCurrentIndex(1);
        QCOMPARE(runner->afterDoneAction(), AfterDoneAction(1));
    }
};

QTEST_MAIN(TestRunPanel)
#include "tst_runpanel.moc"
