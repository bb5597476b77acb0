/*
 * Drives the main window's add path end to end. Each test starts a fresh window through the form
 * fixture in init, points the destination field at its own output folder, and feeds files in
 * through addFiles, a drop, or the Add button. It then checks the messages shown, the job list's
 * rows and records, the log, and which buttons are enabled, and cleanup stops the window before
 * the next test. A second class calls the add queue directly, with an install folder set through
 * SetPaths, to see how a probe that outruns its limit and an absent tool are reported.
 */
#include "base/paths.h"
#include "base/probelimit.h"
#include "jobs/addfile.h"
#include "jobs/addqueue.h"
#include "jobs/joblist.h"
#include "platform/toolprocess.h"
#include "profiles/profilestore.h"
#include "ui/logwindow.h"
#include "ui/mainwindow.h"
#include "widgets/messages.h"
#include "testsupport.h"
#include "formfixture.h"

#include <QMimeData>
#include <QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeView>
#include "widgets/picturebutton.h"

// Adding real generated clips through the real encoder tool, into a window started in a
// temporary home folder.
class TestAddFile : public QObject
{
    Q_OBJECT
private:
    // The window under test; init starts it and cleanup stops it, so each test function, and each
    // data row, begins with a newly started window.
    FormFixture m_w;
    QString m_dest;

    JobList *jobs() { return m_w.form->jobs(); }

private slots:
    void init()
    {
        m_w.start();
        // Named after the running test function, so each test writes into its own folder, e.g.
        // out-addsClip; all data rows of one function share that folder.
        m_dest = m_w.path(QStringLiteral("out-%1").arg(QTest::currentTestFunction()));
        QDir().mkpath(m_dest);
        // Set before any file is added, since the destination column and the record's OutputFile
        // are built from this folder.
        m_w.form->pathdir->setText(m_dest);
    }
    void cleanup() { m_w.stop(); }

    // Each row gives a fixture clip, a profile index in the combo box, the expected duration text,
    // the source width and height (0 for audio only) and the expected VideoSize text. Profiles 0
    // and 2 give a fixed size written W*H, while profile 4 keeps the source size written WxH,
    // which for an audio-only file is 0x0.
    void addsClip_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("profile");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("videoSize");
        QTest::newRow("video and audio") << "av_640x480.mp4" << 0 << "00:00:04" << 640 << 480 << "480*320";
        QTest::newRow("720p") << "av_1280x720.mp4" << 2 << "00:00:03" << 1280 << 720 << "640*360";
        QTest::newRow("audio only") << "audio_only.mp3" << 0 << "00:00:03" << 0 << 0 << "480*320";
        QTest::newRow("source size kept") << "av_640x480.mp4" << 4 << "00:00:04" << 640 << 480 << "640x480";
        QTest::newRow("audio only, source size") << "audio_only.m4a" << 4 << "00:00:03" << 0 << 0 << "0x0";
    }
    void addsClip()
    {
        QFETCH(QString, fixture);
        QFETCH(int, profile);
        QFETCH(QString, duration);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, videoSize);
        // The quality choices are made before the add because the record's bit rates come from the
        // profile at those levels: VBRH for high video quality and ABRL for low audio quality, as
        // compared below.
        m_w.form->profileBox->setCurrentIndex(profile);
        m_w.form->VQualityBtn->setCurrentIndex(0); // High
        m_w.form->AQualityBtn->setCurrentIndex(2); // Low
        // With no rows the trim button is disabled; after one row is added, trim, start and
        // preview must all be enabled.
        QVERIFY(!m_w.form->trimBtn->isEnabled());

        const QString source = TestSupport::fixture(fixture);
        m_w.addFiles({source});
        QCOMPARE(m_w.messageTexts(), QStringList());
        QCOMPARE(jobs()->rowCount(), 1);
        QVERIFY(m_w.form->listview->isVisibleTo(m_w.form.get()));
        QVERIFY(m_w.form->trimBtn->isEnabled() && m_w.form->startButton->isEnabled() && m_w.form->previewBtn->isEnabled());

        // The destination keeps the complete base name and changes the extension, e.g.
        // audio_only.mp3 becomes audio_only.mp4.
        const QString name = QFileInfo(source).completeBaseName() + ".mp4";
        QCOMPARE(jobs()->text(0, JobList::SourceColumn), QFileInfo(source).fileName());
        QCOMPARE(jobs()->text(0, JobList::FileSizeColumn), FileSizeText(QFileInfo(source).size()));
        QCOMPARE(jobs()->text(0, JobList::DurationColumn), duration);
        QCOMPARE(jobs()->text(0, JobList::DestinationColumn), name);
        QCOMPARE(jobs()->text(0, JobList::StatusColumn), QStringLiteral("ready"));

        const TStartRecord &r = jobs()->record(0);
        const QString profileName = m_w.form->profileBox->itemText(profile);
        // Expected codec, rate and channel texts are read from the same profile name and index, so
        // they follow the profile's settings rather than being fixed here.
        const ProfileSettings s = ReadProfileSettings(profileName, profile);
        QCOMPARE(r.SourceFile, source);
        QCOMPARE(r.Duration, duration);
        // A newly added clip is untrimmed: it starts at zero and its clip length equals the whole
        // duration.
        QCOMPARE(r.StartTime, QStringLiteral("00:00:00"));
        QCOMPARE(r.ClipLength, duration);
        QCOMPARE(r.ProfileName.text(), profileName);
        QCOMPARE(r.OutputExt.text(), QStringLiteral(".mp4"));
        QCOMPARE(r.SourceWidth, width);
        QCOMPARE(r.SourceHeight, height);
        QCOMPARE(r.VideoSize.text(), videoSize);
        QCOMPARE(r.FrameRate.text(), s.FrameRate);
        QCOMPARE(r.VideoCodec.text(), s.VideoCodec);
        QCOMPARE(r.VideoBitRate.text(), s.VBRH);
        QCOMPARE(r.AudioBitRate.text(), s.ABRL);
        QCOMPARE(r.SampleRate.text(), s.SampleRate);
        QCOMPARE(r.Channels.text(), s.Channels);
        QCOMPARE(r.AudioCodec.text(), s.AudioCodec);
        // An untouched clip gets zoom mode 1, no crop values and volume 100.
        QCOMPARE(r.ZoomMode, 1);
        QVERIFY(r.CropTop.isEmpty() && r.CropLeft.isEmpty() && r.CropRight.isEmpty() && r.CropBottom.isEmpty());
        QCOMPARE(r.Volume, 100);
        QCOMPARE(r.OutputFile.text(), m_dest + "/" + name);
        // The probe's output went to the log, after the greeting.
        QVERIFY(m_w.log->text().startsWith("You are welcome!\nInput #0"));
        QVERIFY(m_w.log->text().contains("Duration: " + duration));
    }

    // Every bad path gets the same message text; only the details differ, and they must start with
    // "Error: " and contain the row's reason.
    void rejects_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason"); // offered under "Show Details..."
        QTest::newRow("not media") << TestSupport::fixture("not_media.avi") << "not a media file";
        QTest::newRow("zero bytes") << TestSupport::fixture("zero.mp4") << "is empty (0 bytes)";
        QTest::newRow("truncated") << TestSupport::fixture("truncated.mp4") << "incomplete or damaged";
        QTest::newRow("missing") << QString(CLIPWRIGHT_FIXTURE_DIR) + "/no-such-file.mp4" << "does not exist";
        QTest::newRow("folder") << QString(CLIPWRIGHT_FIXTURE_DIR) << "is a folder";
    }
    void rejects()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        m_w.addFiles({path});
        // The two spaces before "is not valid" and the trailing space are part of the expected
        // text.
        QCOMPARE(m_w.messageTexts(), QStringList{"Video or audio file: \"" + path + "\"  is not valid and fails to load. "});
        const QString details = m_w.messages.first().details;
        QVERIFY2(details.startsWith("Error: ") && details.contains(reason), qPrintable(details));
        QVERIFY(m_w.log->text().contains(details)); // the log keeps it as before
        QCOMPARE(jobs()->rowCount(), 0);
        // The failed add leaves the list empty, so the buttons that need a row stay disabled.
        QVERIFY(!m_w.form->trimBtn->isEnabled());
        QVERIFY(!m_w.form->startButton->isEnabled());
    }

    // One bad file between two good ones gives one message, and the good files still become rows
    // in the order given, so row 1 holds the third file.
    void badFileInTheMiddle()
    {
        const QStringList files{TestSupport::fixture("av_320x240.avi"), TestSupport::fixture("not_media.avi"),
                                TestSupport::fixture("audio_only.mp3")};
        m_w.addFiles(files);
        QCOMPARE(m_w.messageTexts().size(), 1);
        QCOMPARE(jobs()->rowCount(), 2);
        QCOMPARE(jobs()->record(0).SourceFile, files[0]);
        QCOMPARE(jobs()->record(1).SourceFile, files[2]);
    }

    void awkwardNames()
    {
        // Folder and file names with spaces, quotes, semicolons, $ expressions and non-ASCII
        // letters; the path must reach SourceFile unchanged, and the probe must still read the
        // four-second duration.
        const QString dir = m_w.path(QString::fromUtf8("a folder; with $HOME"));
        QVERIFY(QDir().mkpath(dir));
        const QString name = dir + QString::fromUtf8("/it's \"my\" clip; $(true) élan ✓.mp4");
        QVERIFY(QFile::copy(TestSupport::fixture("av_640x480.mp4"), name));
        m_w.addFiles({name});
        QCOMPARE(m_w.messageTexts(), QStringList());
        QCOMPARE(jobs()->rowCount(), 1);
        QCOMPARE(jobs()->record(0).SourceFile, name);
        QCOMPARE(jobs()->text(0, JobList::SourceColumn), QFileInfo(name).fileName());
        QCOMPARE(jobs()->record(0).Duration, QStringLiteral("00:00:04"));
    }

    // With av_640x480.mp4 and av_640x480(new).mp4 both taken, the name gets a second mark:
    // av_640x480(new)(new).mp4. The files are created empty because only their names matter.
    void newWhereNameExists()
    {
        for (const char *taken : {"av_640x480.mp4", "av_640x480(new).mp4"}) {
            QFile f(m_dest + "/" + taken);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        m_w.addFiles({TestSupport::fixture("av_640x480.mp4")});
        QCOMPARE(jobs()->text(0, JobList::DestinationColumn), QStringLiteral("av_640x480(new)(new).mp4"));
        QCOMPARE(jobs()->record(0).OutputFile.text(), m_dest + "/av_640x480(new)(new).mp4");
    }

    // An output path keeps within 255 characters by losing characters at the end of the name's
    // stem, never of its folder, its "(new)" marks or its extension.
    void longDestination_data()
    {
        QTest::addColumn<int>("room"); // characters a 255-character path leaves for the name
        QTest::addColumn<QString>("taken"); // a file already in the folder
        QTest::addColumn<QString>("name"); // the name the job gets; empty: the file is refused
        // 14 is exactly the length of av_640x480.mp4.
        QTest::newRow("fits exactly") << 14 << "" << "av_640x480.mp4";
        // After .mp4 (4 characters), room 10 leaves 6 for the stem, so av_640x480 is cut to
        // av_640.
        QTest::newRow("stem shortened") << 10 << "" << "av_640.mp4";
        QTest::newRow("one stem character left") << 5 << "" << "a.mp4";
        // av_640.mp4 is taken, so "(new)" (5) and ".mp4" (4) must fit in 10, which leaves a
        // one-character stem: a(new).mp4.
        QTest::newRow("shortened name taken") << 10 << "av_640.mp4" << "a(new).mp4";
        // Room 4 holds only ".mp4" with no stem, so the file is refused.
        QTest::newRow("no room for a name") << 4 << "" << "";
    }
    void longDestination()
    {
        QFETCH(int, room);
        QFETCH(QString, taken);
        QFETCH(QString, name);
        // A folder whose path is 255 - room - 1 characters long, in steps a file system allows.
        QString folder = m_dest;
        // Worked example: with a 60-character m_dest and room 10, left starts at 184. The first
        // step is 100 (a slash and 100 d's, leaving 83) and the second is 82 (leaving 0), giving
        // 244 = 255 - 10 - 1 characters.
        for (int left = 255 - room - 1 - int(folder.size()); left > 0;) {
            int step = qMin(100, left - 1);
            // With left 102, a step of 100 would leave 1; the step becomes 99 instead, leaving 2
            // for a final "/d".
            if (left - 1 - step == 1)
                --step; // no step may be left with nothing but its "/"
            folder += "/" + QString(step, QLatin1Char('d'));
            left -= step + 1;
        }
        // Checks the arithmetic: the folder plus its slash leaves exactly room characters in a
        // 255-character path.
        QCOMPARE(folder.size(), 255 - room - 1);
        QVERIFY(QDir().mkpath(folder));
        if (!taken.isEmpty())
            FormFixture::touch(folder + "/" + taken);
        m_w.form->pathdir->setText(folder);

        const QString source = TestSupport::fixture("av_640x480.mp4");
        m_w.addFiles({source});
        // An empty expected name means refusal: one Information message with the usual not-valid
        // text, and no row.
        if (name.isEmpty()) {
            QCOMPARE(m_w.messages.size(), 1);
            QCOMPARE(m_w.messages.first().kind, Messages::Kind::Information);
            QCOMPARE(m_w.messages.first().text, "Video or audio file: \"" + source + "\"  is not valid and fails to load. ");
            QCOMPARE(jobs()->rowCount(), 0);
            return;
        }
        QCOMPARE(m_w.messageTexts(), QStringList());
        QCOMPARE(jobs()->text(0, JobList::DestinationColumn), name);
        QCOMPARE(jobs()->record(0).OutputFile.text(), folder + "/" + name);
        // The destination field still holds the long folder after the add.
        QCOMPARE(m_w.form->pathdir->text(), folder);
    }

    void missingDestinationFallsBack()
    {
        // This folder does not exist, so the field and the output path both switch to the user
        // data folder from Paths.
        m_w.form->pathdir->setText(m_w.path("nowhere/at/all"));
        m_w.addFiles({TestSupport::fixture("audio_only.mp3")});
        QCOMPARE(m_w.form->pathdir->text(), Paths().UserDataDir);
        QCOMPARE(jobs()->record(0).OutputFile.text(), Paths().UserDataDir + "/audio_only.mp4");
    }

    void droppedFiles()
    {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(TestSupport::fixture("av_320x240.avi")),
                      QUrl::fromLocalFile(TestSupport::fixture("audio_only.mp3"))});
        // A drag-enter is sent first and must be accepted before the drop is sent to the list's
        // viewport; QTRY_VERIFY then waits until addingFiles turns false before counting the rows.
        QWidget *target = m_w.form->listview->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QTRY_VERIFY(!m_w.form->addingFiles());
        QCOMPARE(jobs()->rowCount(), 2);
        // The rows keep the order of the dropped URLs.
        QCOMPARE(jobs()->text(0, JobList::SourceColumn), QStringLiteral("av_320x240.avi"));
        QCOMPARE(jobs()->text(1, JobList::SourceColumn), QStringLiteral("audio_only.mp3"));
        QVERIFY(m_w.form->listview->isVisibleTo(m_w.form.get()));
    }

    void addButtonUsesDialogChoice()
    {
        // openFilesDialog is replaced, so clicking Add takes this fixed list and shows no dialog.
        m_w.form->openFilesDialog = [] { return QStringList{TestSupport::fixture("audio_only.mp3")}; };
        m_w.form->addButton->click();
        QTRY_VERIFY(!m_w.form->addingFiles());
        QCOMPARE(jobs()->rowCount(), 1);
        // After the add, the probe's scratch file from ProbeScratchFile must no longer exist.
        QVERIFY(!QFileInfo::exists(ProbeScratchFile()));

        // Cancelled with an empty list: the list view is hidden again.
        cleanup();
        // cleanup then init gives a fresh window for the cancelled case within the same test
        // function.
        init();
        // An empty list, as a cancelled dialog gives, must leave the list view hidden.
        m_w.form->openFilesDialog = [] { return QStringList(); };
        m_w.form->addButton->click();
        QVERIFY(!m_w.form->listview->isVisibleTo(m_w.form.get()));
    }

    // Sizes are shown in megabytes of 1048576 bytes, with the locale's thousands separator; below
    // half a megabyte (524288 bytes) no number is shown. For example, 1610612736 bytes is exactly
    // 1536 MB, shown as 1,536 MB.
    void fileSizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << qint64(0) << " MB";
        QTest::newRow("under half") << qint64(524287) << " MB";
        QTest::newRow("12 MB") << qint64(12 * 1048576 + 100) << "12 MB";
        QTest::newRow("1.5 GB") << qint64(1610612736) << "1,536 MB";
        // The first factor is widened to qint64 so that 5 * 1024 * 1048576 does not overflow int.
        QTest::newRow("past 2 GB") << qint64(5) * 1024 * 1048576 << "5,120 MB";
    }
    void fileSizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        // A fixed English (United States) locale keeps the separator a comma whatever the
        // machine's locale is.
        QCOMPARE(FileSizeText(bytes, QLocale(QLocale::English, QLocale::UnitedStates)), text);
    }
};

// A probe that never ends and a tool that is not there: scripted stand-ins in a folder of their own.
class TestAddFileFaults : public QObject
{
    Q_OBJECT
    // Adds one file through the add queue as the window does, and returns its outcome.
    static AddOutcome addOne(const QString &name, const AddChoices &choices, int probeLimitMs = ProbeReadLimitMs)
    {
        AddQueue queue;
        // The second argument is half the first, e.g. 300 and 150 in hangingProbeIsEnded.
        queue.setProbeLimit(probeLimitMs, probeLimitMs / 2);
        QList<AddOutcome> done;
        // fileDone reports each file's outcome; the lambda appends to done by reference while the
        // spy waits.
        QObject::connect(&queue, &AddQueue::fileDone, [&](const AddOutcome &out) { done << out; });
        QSignalSpy finished(&queue, &AddQueue::addFinished);
        queue.add({name}, choices);
        // Waits up to 60 s for addFinished; a timeout, or any number of outcomes other than one,
        // returns a default AddOutcome for the caller's comparisons to see.
        if (!finished.wait(60000) || done.size() != 1)
            return {};
        return done.first();
    }

private slots:
    void hangingProbeIsEnded()
    {
        // The install folder holds a convcore script that only sleeps 60 s. With a 300 ms probe
        // limit the add must end as Rejected with the usual message, and no convcore may still be
        // running afterwards.
        QTemporaryDir install;
        QFile tool(install.filePath("convcore"));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\nexec sleep 60\n");
        tool.close();
        // Owner read and execute bits: the script cannot be run as the tool without execute
        // permission.
        tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        AppPaths p;
        p.InstallDir = install.path();
        SetPaths(p);
        AddChoices choices;
        choices.profileName = "iPhone MPEG-4 480x320 (*.mp4)";
        const AddOutcome out = addOne(TestSupport::fixture("av_640x480.mp4"), choices, 300);
        QCOMPARE(out.kind, AddOutcome::Rejected);
        QCOMPARE(out.message, "Video or audio file: \"" + TestSupport::fixture("av_640x480.mp4")
                                  + "\"  is not valid and fails to load. ");
        QCOMPARE(EndProcessesByName("convcore"), 0); // nothing left running
    }

    void missingTool()
    {
        // An install folder with no tool in it gives CannotStart, and a message with the bare file
        // name, no quotes and no trailing space, unlike the Rejected text.
        QTemporaryDir install;
        AppPaths p;
        p.InstallDir = install.path();
        SetPaths(p);
        AddChoices choices;
        const AddOutcome out = addOne(TestSupport::fixture("av_640x480.mp4"), choices);
        QCOMPARE(out.kind, AddOutcome::CannotStart);
        QCOMPARE(out.message, QStringLiteral("Video or audio file: av_640x480.mp4  is not valid and fails to load."));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestAddFile a;
    TestAddFileFaults b;
    // A bitwise OR of the two exit codes, so the result is nonzero when either class has failures.
    return QTest::qExec(&a, argc, argv) | QTest::qExec(&b, argc, argv);
}
#include "tst_addfile.moc"
