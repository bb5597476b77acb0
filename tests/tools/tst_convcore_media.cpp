// Media as users bring it, through the program's own probe reading, profiles and command line
// and the real convcore: pictures of non-square pixels and turned pictures come out in their
// displayed shape, a cut-short file fails instead of passing as a fragment, the fraction after
// the last whole second is kept, and the video keeps to what iPhones play.

#include "convcoretest.h"

#include "base/paths.h"
#include "jobs/addfile.h"
#include "jobs/encodercommand.h"
#include "jobs/encoderoutput.h"
#include "profiles/profilestore.h"

#include <QTemporaryDir>

using namespace ConvcoreTest;

namespace {

// The factory profiles, by their position in the profile list.
const QStringList kProfiles = {
    QStringLiteral("iPhone MPEG-4 480x320 (*.mp4)"), QStringLiteral("iPhone MPEG-4 480P (*.mp4)"),
    QStringLiteral("iPhone MPEG-4 Wide Screen (*.mp4)"), QStringLiteral("iPhone MPEG-4 320x240 (*.mp4)"),
    QStringLiteral("Custom iPhone Video (*.mp4)"),
};

// A job as adding a file makes it: convcore probes, the program reads the probe, and the factory
// profile at `position` (High quality) fills in the output settings.
TStartRecord addedJob(const QString &source, int position, const QString &output)
{
    QTemporaryDir scratch;
    const Run probe = runProgram(tool(), ProbeCommand(accessWord(), source, scratch.filePath(QStringLiteral("inadd.wmv")))
                                             .arguments());
    const ProbeResult facts = ParseProbeOutput(probe.text);
    TStartRecord job;
    job.SourceFile = source;
    job.Duration = job.ClipLength = facts.duration;
    job.SourceWidth = facts.width;
    job.SourceHeight = facts.height;
    const ProfileSettings s = ReadProfileSettings(kProfiles[position], position);
    job.VideoSize = s.VideoSize;
    job.FrameRate = s.FrameRate;
    job.VideoCodec = s.VideoCodec;
    job.VideoBitRate = s.videoBitRate(0);
    job.SampleRate = s.SampleRate;
    job.Channels = s.Channels;
    job.AudioCodec = s.AudioCodec;
    job.AudioBitRate = s.audioBitRate(0);
    if (!job.VideoSize.text().contains(QLatin1Char('x')) && !job.VideoSize.text().contains(QLatin1Char('*')))
        job.VideoSize = QStringLiteral("%1x%2").arg(job.SourceWidth).arg(job.SourceHeight);
    job.ProfileName = kProfiles[position];
    job.OutputExt = QStringLiteral(".mp4");
    job.OutputFile = output;
    return job;
}

Run convertJob(TStartRecord &job)
{
    return runProgram(tool(), BuildEncoderCommand(job, accessWord()).arguments());
}

// The smallest rectangle holding every pixel that is not black: where the picture is, inside
// its bars.
QRect pictureArea(const QImage &frame)
{
    QRect area;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (grey(frame, x, y) > 60)
                area |= QRect(x, y, 1, 1);
    return area;
}

// Columns, counted from the left along the middle row, that are white.
int whiteColumnsFromLeft(const QImage &frame)
{
    int x = 0;
    while (x < frame.width() && grey(frame, x, frame.height() / 2) > 225)
        ++x;
    return x;
}

QString resolutionLine(const Run &r)
{
    for (const QString &line : r.lines)
        if (line.startsWith(QLatin1String("  Resolution:")))
            return line;
    return {};
}

QString profileOf(const QJsonObject &video)
{
    return video.value(QStringLiteral("profile")).toString();
}

} // namespace

class TestConvcoreMedia : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void displayedSize_data();
    void displayedSize();
    void barsShowTheShape_data();
    void barsShowTheShape();
    void cropCountsDisplayedPixels();
    void turnedPictureIsTurnedOnce();
    void cutShortInputFails();
    void damagedMiddleIsSkipped();
    void normalEndsPass_data();
    void normalEndsPass();
    void lastFraction_data();
    void lastFraction();
    void factoryProfileLevels_data();
    void factoryProfileLevels();
    void phoneLimits_data();
    void phoneLimits();

private:
    QTemporaryDir m_dir;
};

void TestConvcoreMedia::initTestCase()
{
    UseDeliveredProfiles(m_dir.path());
}

void TestConvcoreMedia::displayedSize_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("resolution");

    QTest::newRow("PAL 16:9 MPEG-2, stored 720x576") << "anamorphic_720x576.mpg" << "  Resolution: 1024x 576";
    QTest::newRow("NTSC 4:3 DV, stored 720x480") << "dv_720x480.avi" << "  Resolution:  640x 480";
    QTest::newRow("stored sideways, rotate tag") << "sideways_320x240.mp4" << "  Resolution:  240x 320";
    QTest::newRow("square pixels, as stored") << "av_640x480.mp4" << "  Resolution:  640x 480";
    QTest::newRow("square pixels, odd size as stored") << "odd_853x481.mkv" << "  Resolution:  853x 481";
    QTest::newRow("stored sideways, turned the other way") << "turned_270_320x240.mp4" << "  Resolution:  240x 320";
    QTest::newRow("upside down, as stored") << "upside_down_320x240.mp4" << "  Resolution:  320x 240";
    QTest::newRow("pixel shape from the container only") << "container_shape.mkv" << "  Resolution:  854x 480";
    QTest::newRow("interlaced PAL 4:3 MPEG-2, stored 720x576") << "interlaced_720x576.mpg" << "  Resolution:  768x 576";
}

// The probe (read with ffmpeg's libraries) and a conversion (ffmpeg's own description) report
// the same displayed size.
void TestConvcoreMedia::displayedSize()
{
    QFETCH(QString, fixture);
    QFETCH(QString, resolution);
    QTemporaryDir dir;
    const QString src = TestSupport::fixture(fixture);

    const Run probe = runProgram(tool(), ProbeCommand(accessWord(), src, dir.filePath(QStringLiteral("inadd.wmv"))).arguments());
    QVERIFY2(probe.succeeded(), probe.describe().constData());
    QCOMPARE(resolutionLine(probe), resolution);

    const Run conv = run(conversion(src, QStringLiteral("-t 00:00:01 -vcodec libx264 -acodec libfaac"),
                                    dir.filePath(QStringLiteral("out.mp4"))));
    QVERIFY2(conv.succeeded(), conv.describe().constData());
    QCOMPARE(resolutionLine(conv), resolution);
}

void TestConvcoreMedia::barsShowTheShape_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("profile");
    QTest::addColumn<int>("zoomMode");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("picture");   // where the picture is inside its bars

    // 16:9 in a 3:2 frame: bars above and below; squeezed to 5:4 it would have had them at the sides.
    // Changed with the exact frame: 480x320 with bars of 24 and 26 (the frame was 480x322).
    QTest::newRow("PAL 16:9, keep original") << "anamorphic_720x576.mpg" << 0 << int(ZoomKeepOriginal)
                                             << QSize(480, 320) << QRect(0, 24, 480, 270);
    QTest::newRow("PAL 16:9, 16:9") << "anamorphic_720x576.mpg" << 0 << int(Zoom16to9) << QSize(480, 320)
                                    << QRect(0, 25, 480, 270);
    QTest::newRow("PAL 16:9, own size") << "anamorphic_720x576.mpg" << 4 << int(ZoomKeepOriginal)
                                        << QSize(1024, 576) << QRect(0, 0, 1024, 576);
    // 4:3 in a 3:2 frame: bars at the sides; taken as 3:2 it would have filled the frame.
    QTest::newRow("DV 4:3, keep original") << "dv_720x480.avi" << 0 << int(ZoomKeepOriginal) << QSize(480, 320)
                                           << QRect(26, 0, 428, 320);
    QTest::newRow("DV 4:3, own size") << "dv_720x480.avi" << 4 << int(ZoomKeepOriginal) << QSize(640, 480)
                                      << QRect(0, 0, 640, 480);
    QTest::newRow("portrait, keep original") << "sideways_320x240.mp4" << 0 << int(ZoomKeepOriginal)
                                             << QSize(480, 320) << QRect(120, 0, 240, 320);
    QTest::newRow("portrait, own size") << "sideways_320x240.mp4" << 4 << int(ZoomKeepOriginal) << QSize(240, 320)
                                        << QRect(0, 0, 240, 320);
    // 853 pixels wide, square: every zoom mode gives even sizes and the bars its arithmetic asks for.
    QTest::newRow("853 wide, full screen") << "grey_853x480.mkv" << 0 << int(ZoomFullScreen) << QSize(480, 320)
                                           << QRect(0, 0, 480, 320);
    // Changed with the exact frame: 480x320 with bars of 24 and 26 (the frame was 480x322).
    QTest::newRow("853 wide, keep original") << "grey_853x480.mkv" << 0 << int(ZoomKeepOriginal)
                                             << QSize(480, 320) << QRect(0, 24, 480, 270);
    QTest::newRow("853 wide, 16:9") << "grey_853x480.mkv" << 0 << int(Zoom16to9) << QSize(480, 320)
                                    << QRect(0, 25, 480, 270);
    QTest::newRow("853 wide, 4:3") << "grey_853x480.mkv" << 0 << int(Zoom4to3) << QSize(480, 320)
                                   << QRect(26, 0, 428, 320);
    QTest::newRow("853 wide, own size, full screen") << "grey_853x480.mkv" << 4 << int(ZoomFullScreen)
                                                     << QSize(852, 480) << QRect(0, 0, 852, 480);
    QTest::newRow("853 wide, own size, keep original") << "grey_853x480.mkv" << 4 << int(ZoomKeepOriginal)
                                                       << QSize(852, 480) << QRect(0, 0, 852, 480);
}

void TestConvcoreMedia::barsShowTheShape()
{
    QFETCH(QString, fixture);
    QFETCH(int, profile);
    QFETCH(int, zoomMode);
    QFETCH(QSize, frame);
    QFETCH(QRect, picture);
    const QString out = m_dir.filePath(QStringLiteral("shape.mp4"));
    QFile::remove(out);

    TStartRecord job = addedJob(TestSupport::fixture(fixture), profile, out);
    job.ZoomMode = zoomMode;
    const Run r = convertJob(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    const QJsonObject video = stream(probe(out), QStringLiteral("video"));
    QCOMPARE(video.value(QStringLiteral("sample_aspect_ratio")).toString(), QStringLiteral("1:1"));
    const QImage image = frameAt(out, 0.5);
    QCOMPARE(image.size(), frame);
    // A pixel of give at each edge, where the scaler blends picture and bar.
    const QRect found = pictureArea(image);
    QVERIFY2(qAbs(found.left() - picture.left()) <= 1 && qAbs(found.right() - picture.right()) <= 1
                 && qAbs(found.top() - picture.top()) <= 1 && qAbs(found.bottom() - picture.bottom()) <= 1,
             qPrintable(QStringLiteral("picture at %1,%2 %3x%4").arg(found.x()).arg(found.y()).arg(found.width()).arg(found.height())));
}

// The white band covers the displayed left quarter (256 of 1024 displayed pixels, 180 stored
// ones). A crop of 128 from the left counts displayed pixels: half the band is left.
void TestConvcoreMedia::cropCountsDisplayedPixels()
{
    const QString src = TestSupport::fixture(QStringLiteral("anamorphic_720x576.mpg"));
    const QString out = m_dir.filePath(QStringLiteral("crop.mp4"));

    Run r = run(conversion(src, QStringLiteral("-t 00:00:01 -vcodec libx264 -acodec libfaac"), out));
    QVERIFY2(r.succeeded(), r.describe().constData());
    QImage image = frameAt(out, 0.5);
    QCOMPARE(image.size(), QSize(1024, 576));
    QVERIFY2(qAbs(whiteColumnsFromLeft(image) - 256) <= 2, qPrintable(QString::number(whiteColumnsFromLeft(image))));

    r = run(conversion(src, QStringLiteral("-t 00:00:01 -vcodec libx264 -acodec libfaac -cropleft 128 -cropright 64"), out));
    QVERIFY2(r.succeeded(), r.describe().constData());
    image = frameAt(out, 0.5);
    QCOMPARE(image.size(), QSize(832, 576));
    QVERIFY2(qAbs(whiteColumnsFromLeft(image) - 128) <= 2, qPrintable(QString::number(whiteColumnsFromLeft(image))));

    // With a size to scale to, the same crop leaves the same share of the band.
    r = run(conversion(src, QStringLiteral("-t 00:00:01 -vcodec libx264 -acodec libfaac -cropleft 128 -cropright 64 -s 416*288"), out));
    QVERIFY2(r.succeeded(), r.describe().constData());
    image = frameAt(out, 0.5);
    QCOMPARE(image.size(), QSize(416, 288));
    QVERIFY2(qAbs(whiteColumnsFromLeft(image) - 64) <= 2, qPrintable(QString::number(whiteColumnsFromLeft(image))));
}

// The output is upright as the source is displayed (ffmpeg's own display of it is the
// reference), and carries no turn of its own that would turn it a second time.
void TestConvcoreMedia::turnedPictureIsTurnedOnce()
{
    const QString src = TestSupport::fixture(QStringLiteral("sideways_320x240.mp4"));
    const QString out = m_dir.filePath(QStringLiteral("turned.mp4"));
    const Run r = run(conversion(src, QStringLiteral("-t 00:00:01 -vcodec libx264 -acodec libfaac -croptop 20"), out));
    QVERIFY2(r.succeeded(), r.describe().constData());

    const QImage shown = frameAt(src, 0.5);
    QCOMPARE(shown.size(), QSize(240, 320));
    QRect box; // the white box, as displayed
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (grey(shown, x, y) > 225)
                box |= QRect(x, y, 1, 1);
    QVERIFY2(qAbs(box.width() - 60) <= 2 && qAbs(box.height() - 80) <= 2, qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));

    const QImage image = frameAt(out, 0.5);
    QCOMPARE(image.size(), QSize(240, 300));
    // Cropped 20 rows from the displayed top: the box moved up by as many.
    const QPoint inOutput = box.center() - QPoint(0, 20);
    QVERIFY(grey(image, qBound(0, inOutput.x(), 239), qBound(0, inOutput.y(), 299)) > 225);
    const QJsonObject video = stream(probe(out), QStringLiteral("video"));
    QCOMPARE(video.value(QStringLiteral("width")).toInt(), 240);
    QVERIFY2(!QJsonDocument(video).toJson().contains("rotation"), QJsonDocument(video).toJson().constData());
}

// Only its first 150 KB are left of an 8 s file whose header still says 8 s: ffmpeg stops
// after half a second without complaint, and the conversion fails and writes nothing.
void TestConvcoreMedia::cutShortInputFails()
{
    QTemporaryDir dir;
    TStartRecord job = addedJob(TestSupport::fixture(QStringLiteral("cut_short.mkv")), 0, dir.filePath(QStringLiteral("cut.mp4")));
    QCOMPARE(job.ClipLength, QStringLiteral("00:00:08"));
    const Run r = convertJob(job);
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 1);
    static const QRegularExpression reason(QStringLiteral(
        "^Error: the input ends at 00:00:0[0-2]\\.\\d\\d of 00:00:08\\.0\\d; the file is cut short or damaged$"));
    QVERIFY2(reason.match(r.lines.last()).hasMatch(), r.describe().constData());
    QVERIFY(!r.text.contains(QLatin1String("global")));
    QVERIFY(entries(dir.path()).isEmpty());

    // Asked for less than is left, it converts what was asked.
    const Run part = run(conversion(job.SourceFile, QStringLiteral("-t 0.3 -vcodec libx264 -acodec libfaac"),
                                    dir.filePath(QStringLiteral("part.mp4"))));
    QVERIFY2(part.succeeded(), part.describe().constData());
}

// 30 KB in the middle of a 4 s stream are overwritten: ffmpeg skips them, the job succeeds with
// all 4 s, and says how many faults were skipped, in words the program does not take for a failure.
void TestConvcoreMedia::damagedMiddleIsSkipped()
{
    const QString out = m_dir.filePath(QStringLiteral("damaged.mp4"));
    QFile::remove(out);
    TStartRecord job = addedJob(TestSupport::fixture(QStringLiteral("damaged_middle.ts")), 0, out);
    const Run r = convertJob(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    static const QRegularExpression note(QStringLiteral("^Note: the input is damaged in places; ffmpeg skipped past [1-9]\\d* faults? in it$"));
    QVERIFY2(r.lines.size() >= 2 && note.match(r.lines[r.lines.size() - 2]).hasMatch(), r.describe().constData());
    QVERIFY(r.lines.last().contains(QLatin1String("global")));
    for (const QString &word : failureWords())
        QVERIFY2(!r.text.contains(word), qPrintable(word));
    QVERIFY2(qAbs(duration(probe(out)) - 4.0) < 0.1, qPrintable(QString::number(duration(probe(out)))));
}

void TestConvcoreMedia::normalEndsPass_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("extension");

    QTest::newRow("fraction after the last second") << "clip_3.92s.mp4" << "00:00:03" << "mp4";
    QTest::newRow("variable frame timing") << "vfr_3s.mkv" << "00:00:03" << "mp4";
    QTest::newRow("transport stream starting late") << "damaged_middle.ts" << "00:00:04" << "mp4";
    QTest::newRow("MPEG-2 program stream") << "anamorphic_720x576.mpg" << "00:00:02" << "mp4";
    QTest::newRow("DV") << "dv_720x480.avi" << "00:00:01" << "mp4";
    QTest::newRow("mp3 to m4a") << "audio_only.mp3" << "00:00:03" << "m4a";
    // Its length is a guess from the bit rate, far off; a guess is not held against the file.
    QTest::newRow("VBR mp3 without its length header") << "vbr_no_header.mp3" << "00:00:14" << "m4a";
    QTest::newRow("picture only") << "video_only.mp4" << "00:00:02" << "mp4";
    QTest::newRow("frame rate lowered") << "av_640x480.mp4" << "00:00:04 -r 10" << "mp4";
}

// Files that end where they say, in every common way of ending: none is taken for cut short.
void TestConvcoreMedia::normalEndsPass()
{
    QFETCH(QString, fixture);
    QFETCH(QString, length);
    QFETCH(QString, extension);
    QTemporaryDir dir;
    const Run r = run(conversion(TestSupport::fixture(fixture),
                                 QStringLiteral("-ss 00:00:00 -t %1 -vcodec libx264 -acodec libfaac -s 320*240").arg(length),
                                 dir.filePath(QStringLiteral("out.") + extension)));
    QVERIFY2(r.succeeded(), r.describe().constData());
}

void TestConvcoreMedia::lastFraction_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("length");
    QTest::addColumn<double>("seconds");

    // The trim dialog's whole seconds: an end at 00:00:03, the last whole second, is the end.
    QTest::newRow("whole clip") << "00:00:00" << "00:00:03" << 3.92;
    QTest::newRow("from second 1 to the end") << "00:00:01" << "00:00:02" << 2.92;
    QTest::newRow("length beyond the end") << "00:00:02" << "00:00:05" << 1.92;
    // Ending earlier, it ends exactly there.
    QTest::newRow("seconds 0 to 2") << "00:00:00" << "00:00:02" << 2.0;
    QTest::newRow("seconds 1 to 2") << "00:00:01" << "00:00:01" << 1.0;
}

void TestConvcoreMedia::lastFraction()
{
    QFETCH(QString, start);
    QFETCH(QString, length);
    QFETCH(double, seconds);
    const QString out = m_dir.filePath(QStringLiteral("fraction.mp4"));
    QFile::remove(out);

    TStartRecord job = addedJob(TestSupport::fixture(QStringLiteral("clip_3.92s.mp4")), 0, out);
    QCOMPARE(job.Duration, QStringLiteral("00:00:03"));
    job.StartTime = start;
    job.ClipLength = length;
    const Run r = convertJob(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    const QJsonObject probed = probe(out);
    QVERIFY2(qAbs(duration(probed) - seconds) <= 0.05, qPrintable(QString::number(duration(probed))));
    const double video = stream(probed, QStringLiteral("video")).value(QStringLiteral("duration")).toString().toDouble();
    QVERIFY2(qAbs(video - seconds) <= 0.05, qPrintable(QString::number(video)));
}

void TestConvcoreMedia::factoryProfileLevels_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("profile");
    QTest::addColumn<QString>("codecProfile");
    QTest::addColumn<int>("level");   // as ffprobe gives it: 30 is H.264 level 3.0

    const QString hd = QStringLiteral("av_1280x720.mp4");
    QTest::newRow("480x320") << hd << 0 << "Constrained Baseline" << 30;
    QTest::newRow("480P") << hd << 1 << "Main" << 31;
    QTest::newRow("Wide Screen") << hd << 2 << "Constrained Baseline" << 30;
    // 320x240 at 768 kbps is more than Simple Profile level 3 (384 kbps) allows: level 4a.
    QTest::newRow("320x240, MPEG-4 Part 2") << hd << 3 << "Simple Profile" << 4;
    QTest::newRow("Custom, 640x480 source") << "av_640x480.mp4" << 4 << "Constrained Baseline" << 30;
    QTest::newRow("Custom, 1280x720 source") << hd << 4 << "Main" << 31;
    QTest::newRow("Custom, 1920x1080 source") << "av_1920x1080.mp4" << 4 << "High" << 41;
    QTest::newRow("Custom, PAL 16:9 source") << "anamorphic_720x576.mpg" << 4 << "Main" << 31;
}

void TestConvcoreMedia::factoryProfileLevels()
{
    QFETCH(QString, fixture);
    QFETCH(int, profile);
    QFETCH(QString, codecProfile);
    QFETCH(int, level);
    const QString out = m_dir.filePath(QStringLiteral("level.mp4"));
    QFile::remove(out);

    TStartRecord job = addedJob(TestSupport::fixture(fixture), profile, out);
    job.ClipLength = QStringLiteral("00:00:01");
    const Run r = convertJob(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    const QJsonObject video = stream(probe(out), QStringLiteral("video"));
    QCOMPARE(profileOf(video), codecProfile);
    QCOMPARE(video.value(QStringLiteral("level")).toInt(), level);
}

void TestConvcoreMedia::phoneLimits_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("refusal");    // empty: converted
    QTest::addColumn<QString>("codecProfile");
    QTest::addColumn<int>("level");

    const QString marks = QStringLiteral("marks_320x240.mp4");
    QTest::newRow("MPEG-4 Part 2 at 1280x720 in MP4")
        << marks << "-vcodec mpeg4 -b 1200k -s 1280*720" << "mp4" << "MPEG-4 Part 2 video up to 640x480" << "" << 0;
    QTest::newRow("MPEG-4 Part 2 of a 1280x720 source's own size")
        << "av_1280x720.mp4" << "-vcodec mpeg4 -b 1200k" << "mp4" << "this output would be 1280x720" << "" << 0;
    QTest::newRow("Xvid at 720x480 in MP4")
        << marks << "-vcodec xvid -b 1200k -s 720*480" << "mp4" << "MPEG-4 Part 2 video up to 640x480" << "" << 0;
    QTest::newRow("H.264 at 8K") << marks << "-vcodec h264 -s 7680*4320" << "mp4" << "no iPhone plays H.264" << "" << 0;
    QTest::newRow("MPEG-4 Part 2 at 640x480, 2 Mbps")
        << marks << "-vcodec mpeg4 -b 2000k -s 640*480" << "mp4" << "" << "Simple Profile" << 4;
    QTest::newRow("Xvid in MP4 states its level")
        << marks << "-vcodec xvid -b 768k -s 320*240" << "mp4" << "" << "Simple Profile" << 4;
    QTest::newRow("MPEG-4 Part 2 at 1280x720 in AVI, not a phone's file")
        << marks << "-vcodec mpeg4 -b 1200k -s 1280*720" << "avi" << "" << "Simple Profile" << 6;
    QTest::newRow("MPEG-4 Part 2, small and slow") << marks << "-vcodec mpeg4 -b 64k -s 176*144 -r 15" << "mp4" << ""
                                                   << "Simple Profile" << 1;
    QTest::newRow("H.264 at 60 frames a second rises a level")
        << marks << "-vcodec h264 -b 1000k -s 640*360 -r 60" << "mp4" << "" << "Constrained Baseline" << 31;
    QTest::newRow("H.264 at 1920x1080") << marks << "-vcodec h264 -b 1000k -s 1920*1080" << "mp4" << "" << "High" << 41;
}

void TestConvcoreMedia::phoneLimits()
{
    QFETCH(QString, fixture);
    QFETCH(QString, options);
    QFETCH(QString, extension);
    QFETCH(QString, refusal);
    QFETCH(QString, codecProfile);
    QFETCH(int, level);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.") + extension);

    const Run r = run(conversion(TestSupport::fixture(fixture),
                                 QStringLiteral("-ss 00:00:00 -t 00:00:01 -acodec libfaac -ac 2 ") + options, out));
    if (!refusal.isEmpty()) {
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.lines.last().startsWith(QLatin1String("Error: ")) && r.lines.last().contains(refusal),
                 r.describe().constData());
        QVERIFY(entries(dir.path()).isEmpty());
        return;
    }
    QVERIFY2(r.succeeded(), r.describe().constData());
    const QJsonObject video = stream(probe(out), QStringLiteral("video"));
    QCOMPARE(profileOf(video), codecProfile);
    QCOMPARE(video.value(QStringLiteral("level")).toInt(), level);
}

QTEST_GUILESS_MAIN(TestConvcoreMedia)
#include "tst_convcore_media.moc"
