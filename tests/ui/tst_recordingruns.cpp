/*
 * Adds recorded media fixtures through a FormFixture-driven main window, runs the conversion with
 * the Start button, then inspects the outputs with ConvcoreTest's probes and the log. Each test
 * gets a fresh fixture in init, with the destination box set so that outputs land in m_dest.
 * runToEnd waits for ConversionRun::runFinished, so the checks after it see finished files. The
 * profile test converts four fixtures in each of the five factory profiles; the other two tests
 * check what is refused, on adding and at Start.
 */
#include "jobs/conversionrun.h"
#include "jobs/joblist.h"
#include "ui/logwindow.h"
#include "ui/mainwindow.h"
#include "testsupport.h"
#include "formfixture.h"
#include "../tools/convcoretest.h"

#include <QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

// What phones and cameras record, added and converted through the real window in every factory
// profile: mono from a decoder of integer samples at its level, the recording's date, place and
// device kept, a clip of half a second added and converted whole, a default subtitle track
// kept. A still picture is refused; a file replaced by a playlist before Start is not read.
class TestRecordingRuns : public QObject
{
    Q_OBJECT
private:
    FormFixture m_w;
    QString m_dest;

    JobList *jobs() { return m_w.form->jobs(); }
    QString copyOf(const QString &fixture)
    {
        // Any old copy is removed first, since QFile::copy does not overwrite; an empty string
        // means the copy failed.
        const QString copy = m_w.path(fixture);
        QFile::remove(copy);
        if (!QFile::copy(TestSupport::fixture(fixture), copy))
            return {};
        return copy;
    }
    bool runToEnd()
    {
        // The spy exists before the click, so a run that ends quickly is still caught; false if no
        // runFinished comes within 180 s.
        QSignalSpy finished(m_w.form->run(), &ConversionRun::runFinished);
        m_w.form->startButton->click();
        return finished.wait(180000);
    }
    QString output(const QString &fixture) const
    {
        // Always ".mp4", whatever the profile; completeBaseName keeps inner dots, so
        // "clip_0.5s.mp4" gives m_dest + "/clip_0.5s.mp4".
        return m_dest + QLatin1Char('/') + QFileInfo(fixture).completeBaseName() + QStringLiteral(".mp4");
    }

private slots:
    void init()
    {
        m_w.renew();
        m_w.start();
        m_dest = m_w.folder(QStringLiteral("out"));
        m_w.form->pathdir->setText(m_dest);
    }
    void cleanup() { m_w.stop(); }

    void everyFactoryProfile_data()
    {
        QTest::addColumn<int>("profile");
        // One row for each profile index, 0 to 4.
        for (int p = 0; p < 5; ++p)
            QTest::addRow("profile %d", p) << p;
    }
    void everyFactoryProfile()
    {
        QFETCH(int, profile);
        m_w.form->profileBox->setCurrentIndex(profile);
        const QStringList fixtures{QStringLiteral("mono_flac16.flac"), QStringLiteral("phone_recording.mov"),
                                   QStringLiteral("clip_0.5s.mp4"), QStringLiteral("subtitles_default.mkv")};
        QStringList copies;
        for (const QString &f : fixtures)
            copies << copyOf(f);
        m_w.addFiles(copies);
        QCOMPARE(m_w.messageTexts(), QStringList());
        QCOMPARE(jobs()->rowCount(), 4);
        // The half-second clip shows 00:00:00 as its length in the column and in the record, yet
        // is still converted whole.
        QCOMPARE(jobs()->text(2, JobList::DurationColumn), QStringLiteral("00:00:00"));
        QCOMPARE(jobs()->record(2).ClipLength, QStringLiteral("00:00:00"));

        QVERIFY(runToEnd());
        for (int r = 0; r < 4; ++r)
            QCOMPARE(jobs()->text(r, JobList::StatusColumn), QStringLiteral("100%"));

        // The source's first channel level; each of the two output channels must lie within 0.5 of
        // it.
        const QList<double> source = ConvcoreTest::ChannelLevels(copies[0]);
        const QList<double> mono = ConvcoreTest::ChannelLevels(output(fixtures[0]));
        QCOMPARE(mono.size(), 2);
        for (double level : mono)
            QVERIFY2(qAbs(level - source.value(0)) <= 0.5, qPrintable(QStringLiteral("%1 against %2").arg(level).arg(source.value(0))));

        const QJsonObject phone = ConvcoreTest::probe(output(fixtures[1]));
        // Container tags of the phone recording must come through: creation time, location and
        // device model.
        const QJsonObject tags = phone.value(QStringLiteral("format")).toObject().value(QStringLiteral("tags")).toObject();
        QCOMPARE(tags.value(QStringLiteral("creation_time")).toString(), QStringLiteral("2024-07-14T10:11:12.000000Z"));
        QCOMPARE(tags.value(QStringLiteral("com.apple.quicktime.location.ISO6709")).toString(),
                 QStringLiteral("+48.8584+002.2945+035.000/"));
        QCOMPARE(tags.value(QStringLiteral("com.apple.quicktime.model")).toString(), QStringLiteral("iPhone 12"));

        const double shortLength = ConvcoreTest::duration(ConvcoreTest::probe(output(fixtures[2])));
        // The half-second clip's output must last between 0.45 and 0.6 s.
        QVERIFY2(shortLength >= 0.45 && shortLength <= 0.6, qPrintable(QString::number(shortLength)));

        const QJsonObject subtitle = ConvcoreTest::stream(ConvcoreTest::probe(output(fixtures[3])), QStringLiteral("subtitle"));
        // The output keeps one subtitle stream, as mov_text, and the log names the track that was
        // left out.
        QCOMPARE(subtitle.value(QStringLiteral("codec_name")).toString(), QStringLiteral("mov_text"));
        QVERIFY(m_w.log->text().contains(QStringLiteral("Note: subtitle track 3 (ass, fra) is left out")));
    }

    void stillPictureRefused()
    {
        const QString still = copyOf(QStringLiteral("still_picture.png"));
        m_w.addFiles({still});
        // A still picture makes no row and one message naming the file; its details mention the
        // still picture.
        QCOMPARE(jobs()->rowCount(), 0);
        QCOMPARE(m_w.messageTexts(),
                 QStringList{QStringLiteral("Video or audio file: \"%1\"  is not valid and fails to load. ").arg(still)});
        QVERIFY(m_w.messages.first().details.contains(QStringLiteral("still picture")));
    }

    void playlistReplacesAddedFile()
    {
        const QString clip = copyOf(QStringLiteral("av_640x480.mp4"));
        m_w.addFiles({clip});
        QCOMPARE(jobs()->rowCount(), 1);
        // Before Start the file is replaced by a playlist that names another file of this computer.
        const QString named = copyOf(QStringLiteral("damaged_middle.ts"));
        // The new playlist takes the added file's exact path, so the row still points at it.
        QVERIFY(QFile::remove(clip));
        QFile playlist(clip);
        QVERIFY(playlist.open(QIODevice::WriteOnly));
        playlist.write(QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\n%1\n#EXT-X-ENDLIST\n").arg(named).toUtf8());
        playlist.close();

        QVERIFY(runToEnd());
        // The run still finishes, but the row shows a blank status, no output is written and the
        // log says why.
        QCOMPARE(jobs()->text(0, JobList::StatusColumn), QStringLiteral(" -  -  -  "));
        QVERIFY(!QFile::exists(output(QStringLiteral("av_640x480.mp4"))));
        QVERIFY(m_w.log->text().contains(QStringLiteral("the input is not a media file that can be read")));
    }
};

QTEST_MAIN(TestRecordingRuns)
#include "tst_recordingruns.moc"
