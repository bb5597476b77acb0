// SPDX-License-Identifier: GPL-3.0-or-later
// What the profiles for today's screens write plays in the program's own player: viewcore opens
// each output, shows a picture that is not black and plays it to its end.
// needs: x11

#include "convcoretest.h"
#include "x11display.h"

#include "jobs/addfile.h"
#include "jobs/encoderoutput.h"
#include "profiles/profilestore.h"
#include "base/paths.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace ConvcoreTest;

namespace {

// The built player under a name of its own: other tests end every process called viewcore.
QString player()
{
    static QTemporaryDir folder;
    static const QString copy = [] {
        const QString path = folder.filePath(QStringLiteral("viewcore_screens"));
        if (!QDir().mkpath(folder.filePath(QStringLiteral("Config")))
            || !QFile::copy(TestSupport::binDir() + QStringLiteral("/Config/clipwright.ini"),
                            folder.filePath(QStringLiteral("Config/clipwright.ini")))
            || !QFile::copy(TestSupport::binDir() + QStringLiteral("/viewcore"), path))
            qFatal("cannot copy the built viewcore from %s", qPrintable(TestSupport::binDir()));
        return path;
    }();
    return copy;
}

} // namespace

class TestScreensPlayback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void plays_data();
    void plays();

private:
    X11Display m_x;
    QTemporaryDir m_dir;
};

void TestScreensPlayback::initTestCase()
{
    QVERIFY2(m_x.isOpen(), "no X server to play on");
    UseDeliveredProfiles(m_dir.path());
}

void TestScreensPlayback::plays_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("profile");
    QTest::newRow("H.264 1080p") << "moving_320x240.mp4" << "Phone or TV - H.264 1080p (*.mp4)";
    QTest::newRow("H.264 720p") << "moving_320x240.mp4" << "Phone or TV - H.264 720p (*.mp4)";
    // (Three seconds: the player shows its window a second after the first frame, and a clip of
    // one second can end before that.)
    QTest::newRow("HEVC, HLG kept") << "hdr_hlg_3s_320x240.mp4" << "HEVC up to 4K, HDR kept (*.mp4)";
    QTest::newRow("AV1 in WebM") << "moving_320x240.mp4" << "Web - AV1 (*.webm)";
}

void TestScreensPlayback::plays()
{
    QFETCH(QString, fixture);
    QFETCH(QString, profile);
    const int position = ProfilePosition(FactoryProfileNames(), profile);
    const ProfileSettings s = ReadProfileSettings(profile, position);
    TStartRecord job = Job(fixture, 0, 0, s.VideoSize, ZoomKeepOriginal,
                           m_dir.filePath(QStringLiteral("played") + OutputExtOf(profile)));
    job.ProfileName = profile;
    job.VideoCodec = s.VideoCodec;
    job.VideoBitRate = s.videoBitRate(2);
    job.AudioCodec = s.AudioCodec;
    job.SampleRate = s.SampleRate;
    job.Channels = s.Channels;
    job.AudioBitRate = s.audioBitRate(2);
    job.ClipLength = QStringLiteral("00:00:02");
    QFile::remove(job.OutputFile);
    const Run r = Convert(job);
    QVERIFY2(r.succeeded(), r.describe().constData());

    QProcess viewer;
    viewer.start(player(), {accessWord(), QStringLiteral("-ss"), QStringLiteral("0"), QStringLiteral("-x"),
                            QStringLiteral("320"), QStringLiteral("-y"), QStringLiteral("240"), job.OutputFile});
    QVERIFY(viewer.waitForStarted());
    quint32 window = 0;
    QVERIFY2(QTest::qWaitFor([&] {
                 for (quint32 w : m_x.windowsTitled(QStringLiteral("Preview")))
                     if (m_x.pidOf(w) == viewer.processId())
                         window = w;
                 return window != 0 || viewer.state() == QProcess::NotRunning;
             }, 20000) && window,
             viewer.readAllStandardError().constData());
    // Nobody takes the window here, so it shows itself: its picture is the clip's, not black.
    bool picture = false;
    QTest::qWaitFor([&] {
        const QImage shot = m_x.grab(window);
        for (int y = 0; !shot.isNull() && y < shot.height() && !picture; y += 8)
            for (int x = 0; x < shot.width() && !picture; x += 8)
                picture = qGray(shot.pixel(x, y)) > 40;
        return picture || viewer.state() == QProcess::NotRunning;
    }, 10000);
    QVERIFY2(picture, "the player showed no picture");
    QVERIFY2(viewer.waitForFinished(30000), "the player did not reach the end of the clip");
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), 0);
}

QTEST_MAIN(TestScreensPlayback)
#include "tst_screens_playback.moc"
