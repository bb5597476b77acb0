/*
 * Drives the main form's profile list and its video and audio quality lists through a FormFixture,
 * then reads the job records to see what each choice wrote into them. Each test starts from a
 * fresh fixture whose profile folder holds a user profile file with two sections, so the list
 * shows the factory profiles followed by two user ones. Rows are added on the factory profile at
 * position 3, with outputs in the folder set in init. Choices go through choose, which acts as a
 * user's pick; setting an index alone only changes what a list shows and changes no job. Output
 * path building and the display of a bit rate as a quality level are checked on their own.
 */
#include "formfixture.h"

#include "base/clocktext.h"
#include "jobs/profileselection.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

// Choosing a profile and quality levels for the selected jobs, and showing a job's levels.
class TestProfileSelection : public QObject
{
    Q_OBJECT
private:
    // Owns the form, the job list and the temporary folders; renewed in every init and stopped in
    // every cleanup.
    FormFixture f;
    // Output folder put in the form's path box in init; a profile choice builds each output path
    // inside it.
    QString m_out;

    // The record of the job in that row, as the job list holds it now.
    const TStartRecord &job(int row) { return f.jobs()->record(row); }
    // Joins ten fields with '|' in a fixed order, so one compare covers everything a profile
    // choice sets; an empty field shows as nothing between two bars, as in "||".
    QString fields(int row)
    {
        const TStartRecord &r = job(row);
        return QStringList{r.ProfileName, r.OutputExt, r.VideoSize, r.FrameRate, r.VideoCodec, r.VideoBitRate,
                           r.SampleRate, r.Channels, r.AudioCodec, r.AudioBitRate}
            .join('|');
    }
    // QComboBox::setCurrentIndex does not emit activated, and the form acts on activated, so
    // without the emit no job would change.
    void choose(QComboBox *box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index); // what a choice in the open list sends
    }
    // Adds rows /src/clipN.avi with outputs in m_out, each four seconds long and on factory
    // profile 3; a count of 0 adds nothing.
    int addRows(int count)
    {
        for (int r = 0; r < count; ++r)
            f.addRow(QString("/src/clip%1.avi").arg(r), m_out + QString("/clip%1.mp4").arg(r), "00:00:04",
                     FactoryProfileNames().at(3));
        return count;
    }

private slots:
    void init()
    {
        // A user profile that leaves most keys out, and one with a long extension tail.
        f.renew();
        QVERIFY(QDir().mkpath(f.profileDir()));
        QFile ini(f.profileDir() + "/userprofile.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Sparse gives only a size, a codec and VBRH, the rate the High video level picks here, so
        // its other fields come from defaults; Odd has an extension and a channels text longer
        // than their fields.
        ini.write("[Sparse (*.mkv)]\r\nVideoSize=320*240\r\nVideoCodec=mpeg4\r\nVBRH=900 kbps\r\n"
                  "[Odd (*.matroska-video-files)]\r\nAC=1 Channel Mono, downmixed from any layout\r\n");
        ini.close();
        // Started only after the file is written, so the profile list takes in both user sections.
        f.start();
        m_out = f.folder("out");
        f.form->pathdir->setText(m_out);
    }
    void cleanup() { f.stop(); }

    void profileFields_data()
    {
        // Position indexes the profile list (FactoryProfileCount is Sparse, the next is Odd);
        // video and audio index the quality lists, 0 High, 1 Normal, 2 Low.
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("video");
        QTest::addColumn<int>("audio");
        QTest::addColumn<QString>("expected");
        QTest::newRow("factory, normal") << 0 << 1 << 1
                                         << "iPhone MPEG-4 480x320 (*.mp4)|.mp4|480*320|Auto|h264|1200 kbps|44100 "
                                            "Hz|2 Channels Stereo|libfaac|128 kbps";
        QTest::newRow("factory, high and low") << 1 << 0 << 2
                                               << "iPhone MPEG-4 480P (*.mp4)|.mp4|720*480|Auto|h264|2500 kbps|48000 "
                                                  "Hz|2 Channels Stereo|libfaac|96 kbps";
        // With Normal video and no key for that level, the rate falls back to 1200 kbps; the audio
        // codec has no default and stays empty between two bars.
        QTest::newRow("user profile, keys missing")
            << FactoryProfileCount << 1 << 0 << "Sparse (*.mkv)|.mkv|320*240|Auto|mpeg4|1200 kbps|44100 Hz|2 Channels Stereo||128 kbps";
        // With High video the section's own VBRH value, 900 kbps, replaces the default.
        QTest::newRow("user profile, level present") << FactoryProfileCount << 0 << 1
                                                     << "Sparse (*.mkv)|.mkv|320*240|Auto|mpeg4|900 kbps|44100 Hz|2 "
                                                        "Channels Stereo||128 kbps";
        // The extension loses its last letter and the channels text stops after "do"; size and
        // codec stay empty.
        QTest::newRow("texts cut to their fields")
            << FactoryProfileCount + 1 << 1 << 1 << "Odd (*.matroska-video-files)|.matroska-video-file||Auto||1200 kbps|44100 Hz|1 Channel "
                              "Mono, do||128 kbps";
    }
    void profileFields()
    {
        QFETCH(int, position);
        QFETCH(int, video);
        QFETCH(int, audio);
        QFETCH(QString, expected);
        QCOMPARE(f.form->profileBox->count(), FactoryProfileCount + 2);
        addRows(1);
        // The levels are set before the profile is chosen, because the choice reads them.
        f.form->VQualityBtn->setCurrentIndex(video);
        f.form->AQualityBtn->setCurrentIndex(audio);
        choose(f.form->profileBox, position);
        QCOMPARE(fields(0), expected);
        const QString ext = job(0).OutputExt;
        // The choice rebuilds the output path as m_out, the stem and the profile's extension, and
        // the Destination column shows the new name.
        QCOMPARE(job(0).OutputFile.text(), m_out + "/clip0" + ext);
        QCOMPARE(f.jobs()->text(0, JobList::DestinationColumn), "clip0" + ext);
    }

    void targets_data()
    {
        // With nothing selected, a list of one row still changes, two unselected rows are left
        // alone, and an empty list changes nothing.
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("changed");
        QTest::newRow("empty list") << 0 << QList<int>{} << QList<int>{};
        QTest::newRow("one row, none selected") << 1 << QList<int>{} << QList<int>{0};
        QTest::newRow("two rows, none selected") << 2 << QList<int>{} << QList<int>{};
        QTest::newRow("two rows, both selected") << 2 << QList<int>{0, 1} << QList<int>{0, 1};
        QTest::newRow("three rows, last selected") << 3 << QList<int>{2} << QList<int>{2};
    }
    void targets()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, changed);
        addRows(rows);
        f.select(selected);
        // Kept only when a row exists, for the check that an unchanged first row is left whole.
        const QString before = rows ? fields(0) : QString();

        // Factory profile 2 sets a normal video rate of 1500 kbps, against the 1200 kbps of
        // profile 3 that the rows start on.
        choose(f.form->profileBox, 2);
        QCOMPARE(f.form->profileBox->currentIndex(), 2); // the list keeps the choice in any case
        for (int r = 0; r < rows; ++r) {
            QCOMPARE(job(r).ProfileName.text(), changed.contains(r) ? FactoryProfileNames().at(2)
                                                                    : FactoryProfileNames().at(3));
            QCOMPARE(job(r).VideoBitRate.text(), changed.contains(r) ? "1500 kbps" : "1200 kbps");
        }
        // Quality choices reach the same rows: High video gives 2000 kbps and Low audio 96 kbps,
        // while the other rows keep 1200 and 128.
        choose(f.form->VQualityBtn, 0);
        choose(f.form->AQualityBtn, 2);
        for (int r = 0; r < rows; ++r) {
            QCOMPARE(job(r).VideoBitRate.text(), changed.contains(r) ? "2000 kbps" : "1200 kbps");
            QCOMPARE(job(r).AudioBitRate.text(), changed.contains(r) ? "96 kbps" : "128 kbps");
        }
        // For "one row, none selected", selected is empty and changed is {0}, so the lone row ends
        // up selected.
        QCOMPARE(SelectedRows(f.form->selection()), changed.isEmpty() ? selected : changed);
        // All ten fields must match, not just the rates.
        if (rows && !changed.contains(0))
            QCOMPARE(fields(0), before);
    }

    void qualityUsesShownProfile()
    {
        // Two rows of different profiles get the bit rate of the profile the list shows.
        addRows(2);
        f.select({0, 1});
        choose(f.form->profileBox, 1);
        f.form->profileBox->setCurrentIndex(FactoryProfileCount); // shown, not chosen: no job changes
        QCOMPARE(job(0).ProfileName.text(), FactoryProfileNames().at(1));
        // Row 1 moves to factory profile 0 directly, so the two rows now differ.
        f.jobs()->changeRecord(1, [&](TStartRecord &j) { j.ProfileName = FactoryProfileNames().at(0); });
        choose(f.form->VQualityBtn, 0);
        // Both rows get Sparse's High rate, 900 kbps, though neither row is on Sparse: the rate
        // comes from the profile the list shows.
        QCOMPARE(job(0).VideoBitRate.text(), QString("900 kbps"));
        QCOMPARE(job(1).VideoBitRate.text(), QString("900 kbps"));
        choose(f.form->VQualityBtn, 2); // the sparse profile has no low rate
        // Sparse has no low rate, so the rate falls back to 1200 kbps.
        QCOMPARE(job(0).VideoBitRate.text(), QString("1200 kbps"));
        choose(f.form->AQualityBtn, 0);
        // Sparse has no audio keys, so High audio gives the default 128 kbps.
        QCOMPARE(job(1).AudioBitRate.text(), QString("128 kbps"));
    }

    void newNameWhenOutputExists()
    {
        // The same profile chosen again after the row was converted: its output now exists.
        addRows(1);
        choose(f.form->profileBox, 3);
        QCOMPARE(job(0).OutputFile.text(), m_out + "/clip0.mp4");
        FormFixture::touch(m_out + "/clip0.mp4");
        // The second choice finds clip0.mp4 on disk and puts "(new)" before the extension.
        choose(f.form->profileBox, 3);
        QCOMPARE(job(0).OutputFile.text(), m_out + "/clip0(new).mp4");
        QCOMPARE(f.jobs()->text(0, JobList::DestinationColumn), QString("clip0(new).mp4"));
    }

    void unusableFolderGivesWayToUserData_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("missing") << "missing/here";
        // Six path parts of 41 letters each: the folder exists, but its path leaves no room for a
        // file name.
        QTest::newRow("too long for any name") << QString("long/%1/%1/%1/%1/%1/%1").arg(QString(41, 'x'));
    }
    void unusableFolderGivesWayToUserData()
    {
        QFETCH(QString, folder);
        const QString path = f.path(folder);
        // Only the long folder is created; the missing one has to stay missing.
        if (folder.startsWith("long"))
            QVERIFY(QDir().mkpath(path));
        addRows(1);
        f.form->pathdir->setText(path);
        choose(f.form->profileBox, 0);
        // In either case the choice puts UserDataDir in the path box and builds the output there.
        QCOMPARE(f.form->pathdir->text(), Paths().UserDataDir);
        QCOMPARE(job(0).OutputFile.text(), Paths().UserDataDir + "/clip0.mp4");
    }

    void outputPathKeepsExtension()
    {
        // A name too long for the folder loses letters of its stem, never its extension or folder.
        const QString folder = f.folder(QString("fit/%1/%1/%1/%1/%1").arg(QString(40, 'y')));
        // A 300-letter stem, longer than the whole path may be.
        const QString source = QString(300, 's') + ".avi";
        const QString path = ProfileOutputPath(folder, source, ".mp4");
        // Folder, separator, cut stem and extension together come to exactly 255 characters.
        QCOMPARE(path.size(), 255);
        QVERIFY(path.startsWith(folder + "/sss"));
        QVERIFY(path.endsWith("s.mp4"));
        FormFixture::touch(path);
        // The first path now exists, so the name gains "(new)" and the stem loses five more
        // letters to stay at 255.
        const QString second = ProfileOutputPath(folder, source, ".mp4");
        QCOMPARE(second.size(), 255);
        QVERIFY(second.endsWith("s(new).mp4"));
    }

    void showLevel_data()
    {
        // Video rates are measured against 1200 kbps: above is High, equal Normal, below Low;
        // audio rates go against their own normal, so 1000 kbps is High and 96 kbps Low.
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("level");
        QTest::newRow("above normal") << "1300 kbps" << true << "High";
        QTest::newRow("normal") << "1200 kbps" << true << "Normal";
        QTest::newRow("below normal") << "800 kbps" << true << "Low";
        QTest::newRow("audio above") << "1000 kbps" << false << "High";
        QTest::newRow("audio below") << "96 kbps" << false << "Low";
    }
    void showLevel()
    {
        QFETCH(QString, rate);
        QFETCH(bool, video);
        QFETCH(QString, level);
        QComboBox *box = video ? f.form->VQualityBtn : f.form->AQualityBtn;
        f.form->ShowQualityLevel(rate, video);
        QCOMPARE(box->currentText(), level);
    }

    void showLevelOfBadRate()
    {
        // High is set first, to show that a failed call leaves it in place.
        f.form->VQualityBtn->setCurrentIndex(0);
        // The rate "fast" has no number, so ShowQualityLevel throws EConvertError before it
        // changes the box.
        QVERIFY_THROWS_EXCEPTION(EConvertError, f.form->ShowQualityLevel("fast", true));
        QCOMPARE(f.form->VQualityBtn->currentText(), QString("High"));
    }
};

QTEST_MAIN(TestProfileSelection)
#include "tst_profileselection.moc"
