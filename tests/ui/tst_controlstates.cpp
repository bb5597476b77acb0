/*
 * Checks which of the main window's controls are enabled, disabled, shown or hidden at start-up,
 * during and after a conversion run, on minimising and when the log window is toggled. A
 * FormFixture builds, fills and shows the window in init and stops it in cleanup, so every test
 * starts from a fresh form. The run test waits on ConversionRun signals through QSignalSpy and
 * makes its mid-run checks inside a jobStarted handler, while the job is actually converting.
 */
#include "jobs/conversionrun.h"
#include "jobs/joblist.h"
#include "ui/logwindow.h"
#include "ui/mainwindow.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"
#include "testsupport.h"
#include "formfixture.h"

#include <QScreen>
#include <QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTreeView>

// The main window's controls: enabled, disabled, shown and hidden as files come and go and
// runs start and end.
class TestControlStates : public QObject
{
    Q_OBJECT
private:
    // The one fixture every test shares; it owns the form and the log window that the tests reach
    // through it.
    FormFixture m_w;

private slots:
    void init()
    {
        // mkpath returns false when the folder cannot be made, so the test fails here, before any
        // window is started.
        QVERIFY(QDir().mkpath(m_w.home + "/out"));
        m_w.start();
        m_w.form->pathdir->setText(m_w.path("users/alice/out"));
        // The form is shown so that isVisible on its children means something, because children of
        // a hidden top-level window always report not visible.
        m_w.form->show();
    }
    void cleanup() { m_w.stop(); }

    void atStartUp()
    {
        TForm1 &f = *m_w.form;
        QCOMPARE(f.size(), QSize(795, 562));
        // At its place where the screen holds it there, else moved wholly onto the screen.
        const QRect screen = f.screen()->availableGeometry();
        // An offscreen or small screen may not fit the stored position, so in that case the test
        // only requires the whole window to lie within the available geometry.
        if (screen.contains(QRect(QPoint(249, 113), f.size())))
            QCOMPARE(f.pos(), QPoint(249, 113));
        else
            QVERIFY(screen.contains(f.geometry()));
        // Each widget's object name is the failure message, so a failing loop names the control
        // that broke.
        for (QWidget *w : std::initializer_list<QWidget *>{f.addButton, f.aboutBtn, f.helpBtn, f.mUpBtn, f.mDownBtn,
                                                           f.delBtn, f.clearBtn, f.settingBtn, f.browseBtn, f.OpenBtn,
                                                           f.snapshotBtn, f.shotDirButton, f.logBtn, f.profileBox,
                                                           f.VQualityBtn, f.AQualityBtn, f.afterDoneBox, f.pathdir})
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        // These need a file in the list or a run under way, so with an empty list they start off.
        for (QWidget *w : std::initializer_list<QWidget *>{f.startButton, f.trimBtn, f.CropBtn, f.effectBtn,
                                                           f.previewBtn, f.pauseBtn, f.stopBtn, f.TrackBar1})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        for (QWidget *w : std::initializer_list<QWidget *>{f.listview, f.listEdit, f.moveEdit})
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        QVERIFY(f.progressEdit->isVisible() && f.ProgressBar1->isVisible());
        QCOMPARE(f.progressEdit->text(), QStringLiteral("Please   add   file(s)"));
        QCOMPARE(f.VQualityBtn->currentText(), QStringLiteral("Normal"));
        QCOMPARE(f.AQualityBtn->currentText(), QStringLiteral("Normal"));
        QCOMPARE(f.afterDoneBox->currentText(), QStringLiteral("No Action"));
        QCOMPARE(f.profileBox->currentIndex(), 0);
        // Exactly the factory profiles are listed, with the first one selected.
        QCOMPARE(f.profileBox->count(), FactoryProfileCount);
        // Each tool button carries its caption inside it.
        QCOMPARE(f.addLabel->parentWidget(), static_cast<QWidget *>(f.addButton));
        QCOMPARE(f.addLabel->pos(), QPoint(20, 42));
        QVERIFY(f.helpLabel->toolTip().startsWith(QStringLiteral("what can I help you?")));
        QCOMPARE(f.startButton->geometry(), QRect(612, 456, 172, 98));
        QCOMPARE(f.listview->geometry(), QRect(14, 97, 481, 318));
    }

    void addingDuringARunLeavesStartAlone()
    {
        TForm1 &f = *m_w.form;
        m_w.addFiles({TestSupport::fixture("av_1280x720.mp4")});
        QVERIFY(f.startButton->isEnabled());
        // The spy is attached before the click so that a runFinished emitted early is still
        // caught.
        QSignalSpy finished(f.run(), &ConversionRun::runFinished);
        bool checked = false;
        // Runs at each job start, while that job converts; checked is captured by reference so the
        // test can prove the handler ran at all.
        connect(f.run(), &ConversionRun::jobStarted, this, [&] {
            QVERIFY(!f.startButton->isEnabled());
            QVERIFY(f.ProgressBar1->isTextVisible());
            QVERIFY(!f.progressEdit->isVisible());
            // Clear the list under the run? Its buttons are off; add a file instead.
            f.AddFiles({TestSupport::fixture("audio_only.mp3")});
            QVERIFY(!f.startButton->isEnabled());
            checked = true;
        });
        f.startButton->click();
        // Up to 120 s for the 1280x720 clip to finish.
        QVERIFY(finished.wait(120000));
        QVERIFY(checked);
        // The file added during the run waits for the next run.
        QTRY_VERIFY(!f.addingFiles());
        // Row 1 is the file added mid-run, and "ready" shows the finished run never started it.
        QCOMPARE(f.jobs()->text(1, JobList::StatusColumn), QStringLiteral("ready"));
        QVERIFY(f.startButton->isEnabled());
        QVERIFY(f.progressEdit->isVisible());
        QVERIFY(!f.ProgressBar1->isTextVisible());
    }

    // Minimise takes the whole application away, the log window with it, and restoring the main
    // window brings the log back as it was.
    void minimise_data()
    {
        QTest::addColumn<bool>("logShown");
        QTest::newRow("log window shown") << true;
        QTest::newRow("log window hidden") << false;
    }
    void minimise()
    {
        QFETCH(bool, logShown);
        // Clicking logBtn shows the log; the other row leaves it hidden, so both starting states
        // are covered.
        if (logShown)
            m_w.form->logBtn->click();
        QCOMPARE(m_w.log->isVisible(), logShown);
        m_w.form->minBtn->click();
        // Minimising takes effect only after window-system events, so the check is polled.
        QTRY_VERIFY(m_w.form->isMinimized());
        QVERIFY(!m_w.log->isVisible());
        // showNormal restores the window directly, without a button, and the log must return with
        // it.
        m_w.form->showNormal();
        QTRY_VERIFY(!m_w.form->isMinimized());
        QCOMPARE(m_w.log->isVisible(), logShown);
    }

    void logButtonToggles()
    {
        // The text is captured while the log is shown, to prove that hiding it keeps its contents.
        m_w.form->logBtn->click();
        QVERIFY(m_w.log->isVisible());
        const QString text = m_w.log->text();
        m_w.form->logBtn->click();
        QVERIFY(!m_w.log->isVisible());
        QCOMPARE(m_w.log->text(), text);
    }
};

// QTEST_MAIN supplies main and the application object; the moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestControlStates)
#include "tst_controlstates.moc"
