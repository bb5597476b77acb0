/*
 * End-to-end tests that drive the main form through FormFixture, open the trim, crop and effect
 * dialogs from their tool buttons, and convert for real. ffprobe and ffmpeg, started by name, are
 * then used to measure duration, first frame and loudness of the output. init gives each test a
 * fresh fixture, an output folder and the first profile before the form starts, and cleanup stops
 * the fixture. The last two tests keep a dialog open inside its modal loop while a run goes on,
 * and check how an edit is treated when its job has finished or has already started.
 */
#include "formfixture.h"

#include "edits/cropdialog.h"
#include "edits/effectdialog.h"
#include "edits/timeedit.h"
#include "edits/trimdialog.h"
#include "jobs/conversionrun.h"
#include "widgets/dialogparts.h"

#include <QImage>
#include <QRegularExpression>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    // Merged so that ffmpeg's report, which the volumedetect filter writes to stderr, comes back
    // in the same text as ffprobe's output.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAll());
}

double durationOf(const QString &file)
{
    return run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", file})
        .trimmed()
        .toDouble();
}

QImage firstFrame(const QString &file, const QString &png)
{
    // -y lets the PNG be overwritten, and -frames:v 1 decodes only the first frame.
    run("ffmpeg", {"-nostdin", "-v", "error", "-y", "-i", file, "-frames:v", "1", png});
    return QImage(png);
}

double meanVolume(const QString &file)
{
    const QString out = run("ffmpeg", {"-nostdin", "-i", file, "-af", "volumedetect", "-vn", "-f", "null", "-"});
    const auto m = QRegularExpression("mean_volume: (-?[0-9.]+) dB").match(out);
    // 1000 dB stands for a missing reading; it is far from any real level, so the comparison in
    // the test fails.
    return m.hasMatch() ? m.captured(1).toDouble() : 1000;
}

} // namespace

// Edits made in the dialogs, converted for real by the encoder tool and looked at with
// ffprobe and ffmpeg; and dialogs left open while a run goes on behind them.
class TestEditConversion : public QObject
{
    Q_OBJECT
private:
    FormFixture f;
    QString m_dest;

    JobList *jobs() { return f.jobs(); }
    void addCopy(const QString &fixture, const QString &as)
    {
        const QString copy = f.path(as);
        // QFile::copy does not overwrite an existing file, so a copy left by an earlier test is
        // removed first.
        QFile::remove(copy);
        QVERIFY(QFile::copy(TestSupport::fixture(fixture), copy));
        f.addFiles({copy});
    }
    bool runToEnd()
    {
        // The spy is made before the click so a quick finish is still caught.
        QSignalSpy finished(f.form->run(), &ConversionRun::runFinished);
        f.form->startButton->click();
        return finished.wait(180000);
    }
    // Presses a tool button and runs `whileOpen` inside the dialog's modal loop.
    template <class Dialog>
    bool openWith(TPictureButton *button, const std::function<void(Dialog *)> &whileOpen)
    {
        return f.openDialog<Dialog>(button, whileOpen);
    }

private slots:
    void init()
    {
        f.renew();
        m_dest = f.folder("out");
        f.start();
        f.form->pathdir->setText(m_dest);
        f.form->profileBox->setCurrentIndex(0); // 480*320, H.264 and AAC
    }
    void cleanup() { f.stop(); }

    void trimmedToThreeSeconds()
    {
        // Each second of this clip has its own grey; the output must begin with second 2.
        addCopy("marks_320x240.mp4", "marks.mp4");
        QCOMPARE(jobs()->rowCount(), 1);
        QVERIFY(openWith<TtrimFrm>(f.form->trimBtn, [](TtrimFrm *trim) {
            // The end field starts at the clip's five seconds.
            QCOMPARE(trim->edit2->text(), QString("00:00:05"));
            trim->edit1->setFocus();
            // Selects the last digit of "00:00:00", so typing '2' turns the start into 00:00:02
            // and the length becomes 5 - 2 = 3 seconds.
            trim->edit1->setSelection(7, 1);
            QTest::keyClick(trim->edit1, '2');
            QCOMPARE(trim->Edit3->text(), QString("00:00:03"));
            QTest::keyClick(trim->edit1, Qt::Key_Return);
        }));
        QCOMPARE(jobs()->record(0).StartTime, QString("00:00:02"));
        QCOMPARE(jobs()->record(0).ClipLength, QString("00:00:03"));
        QVERIFY(runToEnd());
        QCOMPARE(jobs()->text(0, JobList::StatusColumn), QString("100%"));
        const QString out = m_dest + "/marks.mp4";
        const double seconds = durationOf(out);
        QVERIFY2(qAbs(seconds - 3.0) < 0.25, qPrintable(QString::number(seconds)));
        const QImage frame = firstFrame(out, f.path("first.png"));
        QVERIFY(!frame.isNull());
        const int grey = qGray(frame.pixel(frame.width() / 2, frame.height() * 3 / 4));
        QVERIFY2(qAbs(grey - 144) < 15, qPrintable(QString::number(grey))); // 60 + 40 * 2 in video range
    }

    void croppedToTheBlue()
    {
        // Borders of 20 (top), 30 (bottom), 40 (left) and 10 (right) pixels around a blue picture.
        addCopy("borders_320x240.mp4", "borders.mp4");
        QVERIFY(openWith<TCropFrm>(f.form->CropBtn, [](TCropFrm *crop) {
            crop->zoomCombox->setCurrentIndex(0); // Full Screen: the cropped picture fills the frame
            const std::pair<QSpinBox *, int> amounts[] = {
                {crop->Upedit, 20}, {crop->downedit, 30}, {crop->leftedit, 40}, {crop->rightedit, 10}};
            for (const auto &[spin, amount] : amounts) {
                spin->setFocus();
                // The spin boxes step by two, so amount / 2 presses reach the amount, as the check
                // after the loop confirms.
                for (int i = 0; i < amount / 2; ++i)
                    QTest::keyClick(spin, Qt::Key_Up);
                QCOMPARE(spin->value(), amount);
            }
            crop->suiButton2->click();
        }));
        const TStartRecord &job = jobs()->record(0);
        QCOMPARE(QStringList({job.CropTop, job.CropBottom, job.CropLeft, job.CropRight}),
                 QStringList({"20", "30", "40", "10"}));
        QVERIFY(runToEnd());
        QCOMPARE(jobs()->text(0, JobList::StatusColumn), QString("100%"));
        const QImage frame = firstFrame(m_dest + "/borders.mp4", f.path("frame.png"));
        // The output size comes from the profile, whatever the size of the crop.
        QCOMPARE(frame.size(), QSize(480, 320));
        const int w = frame.width(), h = frame.height();
        // Points two to four pixels inside each edge and two corners must all be blue, so no trace
        // of any border is left.
        for (const QPoint &edge : {QPoint(w / 2, 2), QPoint(w / 2, h - 3), QPoint(2, h / 2), QPoint(w - 3, h / 2),
                                   QPoint(3, 3), QPoint(w - 4, h - 4)}) {
            const QColor c = frame.pixelColor(edge);
            QVERIFY2(c.blue() > 180 && c.red() < 70 && c.green() < 70,
                     qPrintable(QString("(%1, %2) is %3").arg(edge.x()).arg(edge.y()).arg(c.name())));
        }
    }

    void doubleVolumeIsSixDecibelsLouder()
    {
        addCopy("tone_320x240.mp4", "plain.mp4");
        addCopy("tone_320x240.mp4", "louder.mp4");
        QCOMPARE(jobs()->rowCount(), 2);
        // Only the second row is selected, so the volume change reaches louder.mp4 alone.
        f.select({1});
        QVERIFY(openWith<TEffectFrm>(f.form->effectBtn, [](TEffectFrm *effect) {
            // Ten steps of 10 raise the volume from 100 to 200 percent.
            for (int i = 0; i < 10; ++i)
                QTest::keyClick(effect->TrackBar1, Qt::Key_PageUp);
            QCOMPARE(effect->vsize->text(), QString("200"));
            QTest::keyClick(effect->TrackBar1, Qt::Key_Return);
        }));
        QCOMPARE(jobs()->record(0).Volume, 100);
        QCOMPARE(jobs()->record(1).Volume, 200);
        QVERIFY(runToEnd());
        QCOMPARE(jobs()->text(0, JobList::StatusColumn), QString("100%"));
        QCOMPARE(jobs()->text(1, JobList::StatusColumn), QString("100%"));
        const double plain = meanVolume(m_dest + "/plain.mp4");
        const double louder = meanVolume(m_dest + "/louder.mp4");
        // Doubling the amplitude adds 20 * log10(2), about 6.02 dB, to the mean volume; 0.5 dB of
        // slack is allowed.
        QVERIFY2(qAbs(louder - plain - 6.02) < 0.5, qPrintable(QString("%1 dB against %2 dB").arg(louder).arg(plain)));
    }

    void runEndsWhileADialogIsOpen()
    {
        addCopy("audio_only.mp3", "first.mp3");
        QSignalSpy finished(f.form->run(), &ConversionRun::runFinished);
        f.form->startButton->click();
        // Added after the start, this job is not part of the running conversion and is still open
        // to edits.
        addCopy("audio_only.m4a", "later.m4a"); // after the run began: not part of it
        QCOMPARE(jobs()->rowCount(), 2);
        f.select({1});
        QVERIFY(openWith<TEffectFrm>(f.form->effectBtn, [&](TEffectFrm *effect) {
            // The spy's wait runs an event loop inside the dialog's modal loop, so the run can
            // finish while the dialog stays open.
            QVERIFY(finished.wait(120000));
            QCOMPARE(jobs()->text(0, JobList::StatusColumn), QString("100%"));
            QVERIFY(effect->isVisible());
            QTest::keyClick(effect->TrackBar1, Qt::Key_PageUp);
            effect->okBtn->click();
        }));
        // One PageUp step from 100 gives 110, and no message is shown.
        QCOMPARE(jobs()->record(1).Volume, 110);
        QVERIFY(f.messages.isEmpty());
        // The converted job can be opened afterwards as well.
        f.select({0});
        QVERIFY(openWith<TtrimFrm>(f.form->trimBtn, [](TtrimFrm *trim) { trim->BitBtn3->click(); }));
    }

    void runReachesTheJobWhileItsDialogIsOpen()
    {
        addCopy("audio_only.mp3", "first.mp3");
        addCopy("audio_only.m4a", "second.m4a");
        QSignalSpy finished(f.form->run(), &ConversionRun::runFinished);
        QSignalSpy started(f.form->run(), &ConversionRun::jobStarted);
        f.form->startButton->click();
        f.select({1});
        QVERIFY(openWith<TCropFrm>(f.form->CropBtn, [&](TCropFrm *crop) {
            // The second job start means the conversion has reached the very job whose dialog is
            // open.
            while (started.size() < 2)
                QVERIFY(started.wait(120000));
            crop->zoomCombox->setCurrentIndex(3);
            crop->suiButton2->click();
        }));
        // Its command line was made from the record as it was; the change is refused, not lost silently.
        QCOMPARE(f.messageTexts(),
                 QStringList{"The conversion of this file began while the dialog was open, so the change was not applied."});
        QCOMPARE(jobs()->record(1).ZoomMode, ZoomKeepOriginal);
        QVERIFY(finished.wait(120000));
    }
};

QTEST_MAIN(TestEditConversion)
#include "tst_editconversion.moc"
