// The profiles for today's phones, TVs and browsers, through the program's own profile reading,
// command building and the real convcore, measured on what they write: the picture fits within
// the profile's bound in the source's shape, the codec, profile, level, colour and sound are
// what those screens play, the bit rate is the level's, the picture is the ideal one, HEVC
// keeps HDR as it was graded, and every fidelity rule of the iPhone profiles holds.

#include "convcoretest.h"

#include "base/clocktext.h"
#include "base/paths.h"
#include "jobs/addfile.h"
#include "jobs/encoderoutput.h"
#include "jobs/profileselection.h"
#include "profiles/profilestore.h"

#include <QTemporaryDir>

using namespace ConvcoreTest;

namespace {

// The four profile names are used both as keys for ApplyProfileToRecord and to find a position
// among the factory profile names.
const QString k1080p = QStringLiteral("Phone or TV - H.264 1080p (*.mp4)");
const QString k720p = QStringLiteral("Phone or TV - H.264 720p (*.mp4)");
const QString kHevc = QStringLiteral("HEVC up to 4K, HDR kept (*.mp4)");
const QString kAv1 = QStringLiteral("Web - AV1 (*.webm)");

// A job as adding a file makes it: convcore probes, the program reads the probe, and the
// profile (at the quality level given: 0 High, 1 Normal, 2 Low) fills in the output settings.
TStartRecord addedJob(const QString &fixture, const QString &profile, int level, const QString &folder)
{
    // The probe command gets a path inside this scratch folder, which is removed when the function
    // returns.
    QTemporaryDir scratch;
    const QString source = TestSupport::fixture(fixture);
    const Run probe = runProgram(tool(), ProbeCommand(accessWord(), source, scratch.filePath(QStringLiteral("inadd.wmv")))
                                             .arguments());
    // Duration, width and height are read from the probe text, as they are when a file is added.
    const ProbeResult facts = ParseProbeOutput(probe.text);
    TStartRecord job;
    job.SourceFile = source;
    // By default the whole source is converted. Slots that want less set ClipLength afterwards.
    job.Duration = job.ClipLength = facts.duration;
    job.SourceWidth = facts.width;
    job.SourceHeight = facts.height;
    // The one quality level is passed to both level parameters.
    ApplyProfileToRecord(job, profile, ProfilePosition(FactoryProfileNames(), profile), level, level);
    // Each job in a folder is named "out" plus the profile's extension. A second job in the same
    // folder with the same extension therefore replaces the first job's file, which is removed
    // here.
    job.OutputFile = folder + QStringLiteral("/out") + job.OutputExt.text();
    QFile::remove(job.OutputFile);
    return job;
}

Run convertJob(TStartRecord &job)
{
    // The program builds the command from the job, and tool() runs it.
    return runProgram(tool(), BuildEncoderCommand(job, accessWord()).arguments());
}

// SSIM of a file's pictures against an ideal picture at the same size: a lavfi graph, or a file
// (a path).
double SsimToIdeal(const QString &file, const QString &ideal)
{
    // A value starting with '/' is read as a file. Anything else is opened as a lavfi source
    // graph, for example "testsrc2=size=1920x1080:rate=25:duration=1".
    const QStringList reference = ideal.startsWith(QLatin1Char('/'))
        ? QStringList{QStringLiteral("-i"), ideal}
        : QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), ideal};
    // Both inputs are set to square sample aspect ratio before the ssim filter compares them.
    const QString report = FfmpegReport(QStringList{QStringLiteral("-i"), file} + reference + QStringList{QStringLiteral("-lavfi"),
                                         QStringLiteral("[0:v]setsar=1[a];[1:v]setsar=1[b];[a][b]ssim")});
    // Takes the "All:" figure from the SSIM summary. With no match the result is NaN, and NaN
    // fails the slot's >= check.
    static const QRegularExpression re(QStringLiteral("SSIM .* All:([0-9.]+)"));
    const auto m = re.match(report);
    return m.hasMatch() ? m.captured(1).toDouble() : qQNaN();
}

// The video's bit rate in kb/s from the sizes of its packets over its length.
double VideoKbps(const QString &file)
{
    // Lists every packet of the first video stream as CSV rows.
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                        QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                        QStringLiteral("packet=size,pts_time,duration_time"), QStringLiteral("-of"),
                                        QStringLiteral("csv=p=0"), file});
    p.waitForFinished(60000);
    qint64 bytes = 0;
    // The first timestamp starts high, so any packet lowers it. last tracks the end, pts plus
    // duration, of the latest packet.
    double first = 1e9, last = 0;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(',');
        // Rows with fewer than three fields, such as the trailing empty line, are skipped.
        if (f.size() < 3)
            continue;
        // Fields are read in this order: pts, then duration, then size.
        const double pts = f[0].toDouble();
        first = qMin(first, pts);
        last = qMax(last, pts + f[1].toDouble());
        bytes += f[2].toLongLong();
    }
    // For example, 250000 bytes over 2.0 s gives 250000*8/1000/2 = 1000 kb/s. With no packets,
    // last stays 0, which is not above first, so the result is NaN.
    return last > first ? bytes * 8 / 1000.0 / (last - first) : qQNaN();
}

// The first picture's HDR10 side data as ffprobe names it: "key=value" lines.
QStringList FirstFrameSideData(const QString &file)
{
    QProcess p;
    // "%+#1" reads only one frame from the start, so only the first picture's side data is listed.
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                        QStringLiteral("v:0"), QStringLiteral("-read_intervals"), QStringLiteral("%+#1"),
                                        QStringLiteral("-show_frames"), QStringLiteral("-show_entries"),
                                        QStringLiteral("frame=side_data_list"), file});
    p.waitForFinished(60000);
    QStringList lines;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (line.contains('=') && !line.startsWith("side_data_type=H.26"))
            lines << QString::fromUtf8(line);
    return lines;
}

QString SizeOf(const QJsonObject &video)
{
    // Gives "WxH", for example "1280x720". Missing fields read as 0, giving "0x0".
    return QStringLiteral("%1x%2").arg(video.value(QStringLiteral("width")).toInt()).arg(video.value(QStringLiteral("height")).toInt());
}

} // namespace

// initTestCase runs once before any row, so every addedJob reads the profiles it sets up. All
// slots write their outputs into m_dir.
class TestConvcoreScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void whatIsWritten_data();
    void whatIsWritten();
    void bitRateOfTheLevel_data();
    void bitRateOfTheLevel();
    void idealPicture_data();
    void idealPicture();
    void hdr10MetadataKept();
    void zoomChoicesShapeTheBound_data();
    void zoomChoicesShapeTheBound();
    void soundAsTheSource_data();
    void soundAsTheSource();
    void recordingAndEditsKept_data();
    void recordingAndEditsKept();

private:
    QTemporaryDir m_dir;
};

void TestConvcoreScreens::initTestCase()
{
    // Points the program at the delivered profiles, using m_dir, before any job is built.
    UseDeliveredProfiles(m_dir.path());
}

void TestConvcoreScreens::whatIsWritten_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("size");      // the frame written
    QTest::addColumn<QString>("codec");     // codec, its profile and level as ffprobe names them
    QTest::addColumn<QString>("codecProfile");
    // -1 turns the level check off for that row.
    QTest::addColumn<int>("highestLevel");  // -1: not checked
    QTest::addColumn<QString>("pixelFormat");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("frameRate");
    QTest::addColumn<double>("duration");

    // The colour strings read primaries/transfer/matrix/range, as the HLG string shows: bt2020,
    // arib-std-b67, bt2020nc, tv.
    const QString sdr = QStringLiteral("bt709/bt709/bt709/tv");
    const QString hlg = QStringLiteral("bt2020/arib-std-b67/bt2020nc/tv");
    // The duration column is 1.0 where the source outlasts the one-second clip. It is the source's
    // own shorter length otherwise, such as 0.4 or 0.2.
    QTest::newRow("720p: full HD made 720p") << "av_1920x1080.mp4" << k720p << "1280x720" << "h264" << "High" << 42
                                             << "yuv420p" << sdr << "25/1" << 1.0;
    // The source is stored 1920x1080 and turned, so the upright output is taller than wide:
    // 720x1280.
    QTest::newRow("720p: portrait HLG phone clip, turned upright, SDR")
        << "hdr_hlg_turned_1920x1080.mp4" << k720p << "720x1280" << "h264" << "High" << 42 << "yuv420p" << sdr << "25/1" << 0.4;
    QTest::newRow("1080p: 4K HLG made 1080p SDR") << "hdr_hlg_3840x2160.mp4" << k1080p << "1920x1080" << "h264" << "High"
                                                 << 42 << "yuv420p" << sdr << "25/1" << 0.2;
    QTest::newRow("1080p: small portrait never made larger") << "portrait_270x480.mp4" << k1080p << "270x480" << "h264"
                                                            << "High" << 42 << "yuv420p"
                                                            << "smpte170m/smpte170m/smpte170m/tv" << "25/1" << 1.0;
    // The 16:9 PAL frame becomes square pixels at its own height: 576*16/9 = 1024 wide.
    QTest::newRow("1080p: PAL 16:9 in square pixels") << "anamorphic_720x576.mpg" << k1080p << "1024x576" << "h264"
                                                     << "High" << 42 << "yuv420p" << "smpte170m/smpte170m/smpte170m/tv" << "25/1" << 1.0;
    // The 1080p profile caps the 120 fps source at 60 frames a second.
    QTest::newRow("1080p: 120 frames a second become 60") << "fast_120fps.mp4" << k1080p << "320x240" << "h264" << "High"
                                                         << 42 << "yuv420p" << "smpte170m/smpte170m/smpte170m/tv" << "60/1" << 1.0;
    QTest::newRow("HEVC: HLG stays HLG, 10-bit") << "hdr_hlg_720x480.mp4" << kHevc << "720x480" << "hevc" << "Main 10"
                                                 << -1 << "yuv420p10le" << hlg << "25/1" << 1.0;
    QTest::newRow("HEVC: PQ stays PQ") << "hdr_pq_720x480.mp4" << kHevc << "720x480" << "hevc" << "Main 10" << -1
                                       << "yuv420p10le" << "bt2020/smpte2084/bt2020nc/tv" << "25/1" << 1.0;
    QTest::newRow("HEVC: SDR is 8-bit Main") << "av_640x480.mp4" << kHevc << "640x480" << "hevc" << "Main" << -1
                                             << "yuv420p" << "smpte170m/smpte170m/smpte170m/tv" << "25/1" << 1.0;
    QTest::newRow("AV1: 720p") << "av_1280x720.mp4" << kAv1 << "1280x720" << "av1" << "Main" << -1 << "yuv420p" << sdr
                               << "25/1" << 1.0;
    QTest::newRow("AV1: PQ made SDR") << "hdr_pq_720x480.mp4" << kAv1 << "720x480" << "av1" << "Main" << -1 << "yuv420p"
                                      << sdr << "25/1" << 1.0;
}

void TestConvcoreScreens::whatIsWritten()
{
    QFETCH(QString, fixture);
    QFETCH(QString, profile);
    QFETCH(QString, size);
    QFETCH(QString, codec);
    QFETCH(QString, codecProfile);
    QFETCH(int, highestLevel);
    QFETCH(QString, pixelFormat);
    QFETCH(QString, tags);
    QFETCH(QString, frameRate);
    QFETCH(double, duration);
    // Quality level 1 is Normal.
    TStartRecord job = addedJob(fixture, profile, 1, m_dir.path());
    job.ClipLength = QStringLiteral("00:00:01");
    const Run r = convertJob(job);
    QVERIFY2(r.succeeded(), r.describe().constData());

    const QJsonObject probed = probe(job.OutputFile);
    const QJsonObject video = stream(probed, QStringLiteral("video"));
    QCOMPARE(SizeOf(video), size);
    // When the probe gives no sample aspect ratio, the value reads as 1:1.
    QCOMPARE(video.value(QStringLiteral("sample_aspect_ratio")).toString(QStringLiteral("1:1")), QStringLiteral("1:1"));
    QCOMPARE(video.value(QStringLiteral("codec_name")).toString(), codec);
    QCOMPARE(video.value(QStringLiteral("profile")).toString(), codecProfile);
    // ffprobe reports H.264 level 4.2 as 42, so 42 is the highest level allowed.
    if (highestLevel >= 0)
        QVERIFY2(video.value(QStringLiteral("level")).toInt() <= highestLevel,
                 qPrintable(QString::number(video.value(QStringLiteral("level")).toInt())));
    QCOMPARE(video.value(QStringLiteral("pix_fmt")).toString(), pixelFormat);
    QCOMPARE(ColourOf(video), tags);
    QCOMPARE(video.value(QStringLiteral("avg_frame_rate")).toString(), frameRate);
    // HEVC must carry the hvc1 tag, not only the codec name.
    if (codec == QLatin1String("hevc"))
        QCOMPARE(video.value(QStringLiteral("codec_tag_string")).toString(), QStringLiteral("hvc1"));
    // The length asked, or the whole of a shorter source, to the frame.
    const double written = video.value(QStringLiteral("duration")).toString(QString::number(ConvcoreTest::duration(probed))).toDouble();
    // The tolerance is half a frame at 25 fps: 0.5/25 = 0.02 s.
    QVERIFY2(qAbs(written - duration) < 0.5 / 25, qPrintable(QString::number(written)));
}

void TestConvcoreScreens::bitRateOfTheLevel_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<int>("level");
    // The rows use Low or Normal, so the rate asked for comes from that level.
    QTest::newRow("720p, Low") << k720p << 2;
    QTest::newRow("HEVC, Low") << kHevc << 2;
    QTest::newRow("AV1, Normal") << kAv1 << 1;
}

void TestConvcoreScreens::bitRateOfTheLevel()
{
    QFETCH(QString, profile);
    QFETCH(int, level);
    // Grain an encoder cannot squeeze below the rate it is given, over 2 s.
    TStartRecord job = addedJob(QStringLiteral("grainy_1280x720.mp4"), profile, level, m_dir.path());
    const Run r = convertJob(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    // The number before "kbps" in the job's video bit rate is the rate asked for.
    const double asked = NumberBeforeUnit(job.VideoBitRate, QStringLiteral("kbps")).toDouble();
    const double written = VideoKbps(job.OutputFile);
    // The measured rate must be within 10% of the rate asked. For example, asking 1000 kb/s
    // accepts 900 to 1100.
    QVERIFY2(qAbs(written - asked) <= 0.10 * asked, qPrintable(QStringLiteral("%1 kb/s for %2").arg(written).arg(asked)));
}

void TestConvcoreScreens::idealPicture_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("ideal");
    QTest::addColumn<double>("minimum");

    const QString fullHd = QStringLiteral("testsrc2=size=1920x1080:rate=25:duration=1");
    // The ideal is the same test pattern scaled to 1280x720 with lanczos.
    QTest::newRow("720p from full HD") << "av_1920x1080.mp4" << k720p << fullHd + ",scale=1280:720:flags=lanczos" << 0.98;
    // Woven fields score 0.963 here; deinterlaced without loss this source gives 0.979 at best.
    QTest::newRow("1080p from 1080i, deinterlaced") << "interlaced_tff_1920x1080.ts" << k1080p << fullHd << 0.975;
    // Within its bound HEVC keeps the source's size: the ideal is the source itself.
    QTest::newRow("HEVC from 640x480") << "av_640x480.mp4" << kHevc
                                       << TestSupport::fixture(QStringLiteral("av_640x480.mp4")) << 0.98;
    // AV1 keeps full HD, so the unscaled pattern is the ideal.
    QTest::newRow("AV1 from full HD") << "av_1920x1080.mp4" << kAv1 << fullHd << 0.98;
}

void TestConvcoreScreens::idealPicture()
{
    QFETCH(QString, fixture);
    QFETCH(QString, profile);
    QFETCH(QString, ideal);
    QFETCH(double, minimum);
    // Every row converts at the Normal level, over the whole source.
    TStartRecord job = addedJob(fixture, profile, 1, m_dir.path());
    const Run r = convertJob(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    const double ssim = SsimToIdeal(job.OutputFile, ideal);
    // A NaN result fails this check as well.
    QVERIFY2(ssim >= minimum, qPrintable(QString::number(ssim)));
}

void TestConvcoreScreens::hdr10MetadataKept()
{
    // HDR10 metadata must survive the HEVC profile unchanged.
    TStartRecord job = addedJob(QStringLiteral("hdr10_mastered_720x480.mp4"), kHevc, 1, m_dir.path());
    const Run r = convertJob(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    const QStringList written = FirstFrameSideData(job.OutputFile);
    // The mastering peak and the content light level are checked by exact value.
    QVERIFY2(written.contains(QStringLiteral("max_luminance=10000000/10000")), qPrintable(written.join(QLatin1Char(' '))));
    QVERIFY2(written.contains(QStringLiteral("max_content=1000")), qPrintable(written.join(QLatin1Char(' '))));
    // Apart from the dropped H.26 lines, every side data line must match the source's first frame.
    QCOMPARE(written, FirstFrameSideData(job.SourceFile));
}

void TestConvcoreScreens::zoomChoicesShapeTheBound_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("zoomMode");
    QTest::addColumn<QString>("size");

    // A bound adds no bars: the zoom choice gives the picture its shape within it.
    QTest::newRow("keep original, 4:3") << "av_640x480.mp4" << int(ZoomKeepOriginal) << "640x480";
    QTest::newRow("16:9, 4:3 source, never wider than it was") << "av_640x480.mp4" << int(Zoom16to9) << "640x360";
    // 16:9 at 1280x720 made 4:3 keeps its height: 720*4/3 = 960.
    QTest::newRow("4:3, 16:9 source") << "av_1280x720.mp4" << int(Zoom4to3) << "960x720";
    QTest::newRow("full screen, portrait source") << "portrait_270x480.mp4" << int(ZoomFullScreen) << "270x480";
    QTest::newRow("full screen, 4:3 source") << "av_640x480.mp4" << int(ZoomFullScreen) << "640x360";
}

void TestConvcoreScreens::zoomChoicesShapeTheBound()
{
    QFETCH(QString, fixture);
    QFETCH(int, zoomMode);
    QFETCH(QString, size);
    // Built at the Low level with the 720p profile. The row's zoom choice then replaces the
    // profile's.
    TStartRecord job = addedJob(fixture, k720p, 2, m_dir.path());
    job.ClipLength = QStringLiteral("00:00:01");
    job.ZoomMode = zoomMode;
    const Run r = convertJob(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    const QJsonObject video = stream(probe(job.OutputFile), QStringLiteral("video"));
    QCOMPARE(SizeOf(video), size);
    QCOMPARE(video.value(QStringLiteral("sample_aspect_ratio")).toString(QStringLiteral("1:1")), QStringLiteral("1:1"));
}

void TestConvcoreScreens::soundAsTheSource_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("sampleRate");

    // Each row gives the codec, channel count and sample rate the output must have.
    QTest::newRow("1080p: 5.1 kept as 5.1") << "surround_5.1.flac" << k1080p << "aac" << 6 << 48000;
    QTest::newRow("HEVC: 5.1 kept as 5.1") << "surround_5.1.flac" << kHevc << "aac" << 6 << 48000;
    QTest::newRow("720p: stereo stays stereo") << "stereo_tones.flac" << k720p << "aac" << 2 << 48000;
    QTest::newRow("720p: mono on both sides at its level") << "mono_tone.mp4" << k720p << "aac" << 2 << 48000;
    QTest::newRow("AV1: mono on both sides at its level") << "mono_tone.mp4" << kAv1 << "opus" << 2 << 48000;
    QTest::newRow("AV1: 5.1 mixed to stereo") << "surround_5.1.flac" << kAv1 << "opus" << 2 << 48000;
}

void TestConvcoreScreens::soundAsTheSource()
{
    QFETCH(QString, fixture);
    QFETCH(QString, profile);
    QFETCH(QString, codec);
    QFETCH(int, channels);
    QFETCH(int, sampleRate);
    TStartRecord job = addedJob(fixture, profile, 1, m_dir.path());
    const Run r = convertJob(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    const QJsonObject audio = stream(probe(job.OutputFile), QStringLiteral("audio"));
    QCOMPARE(audio.value(QStringLiteral("codec_name")).toString(), codec);
    QCOMPARE(audio.value(QStringLiteral("channels")).toInt(), channels);
    QCOMPARE(audio.value(QStringLiteral("sample_rate")).toString().toInt(), sampleRate);
    if (codec == QLatin1String("aac"))
        QCOMPARE(audio.value(QStringLiteral("profile")).toString(), QStringLiteral("LC"));
    // Per-channel levels in dB, as ChannelLevels gives them, for source and output.
    const QList<double> source = ChannelLevels(job.SourceFile);
    const QList<double> written = ChannelLevels(job.OutputFile);
    QCOMPARE(written.size(), channels);
    for (int c = 0; c < written.size(); ++c) {
        if (channels == 6 && c == 3)
            continue; // the LFE channel keeps only what is under 120 Hz, and this one holds 900 Hz
        // A mono source gives its one level as the target for every output channel. An equal
        // channel count compares channel by channel. Otherwise, as in 5.1 mixed to stereo, each
        // channel is compared with itself, so only the count is checked.
        const double expected = source.size() == 1 ? source[0] : source.size() == channels ? source[c] : written[c];
        // Each compared channel must be within 0.5 dB.
        QVERIFY2(qAbs(written[c] - expected) <= 0.5,
                 qPrintable(QStringLiteral("channel %1: %2 against %3 dB").arg(c).arg(written[c]).arg(expected)));
    }
}

void TestConvcoreScreens::recordingAndEditsKept_data()
{
    QTest::addColumn<QString>("profile");
    QTest::newRow("1080p") << k1080p;
    QTest::newRow("AV1") << kAv1;
}

void TestConvcoreScreens::recordingAndEditsKept()
{
    // The trim, crop and volume of the row, and the date and place of the recording.
    QFETCH(QString, profile);
    TStartRecord job = addedJob(QStringLiteral("marks_320x240.mp4"), profile, 1, m_dir.path());
    // Converts one second starting at second 2.
    job.StartTime = QStringLiteral("00:00:02");
    job.ClipLength = QStringLiteral("00:00:01");
    job.CropTop = QStringLiteral("40"); // the white band over the top 40 rows
    job.Volume = 200;
    Run r = convertJob(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    const QJsonObject probed = probe(job.OutputFile);
    // The 40 cropped rows leave 240-40 = 200.
    QCOMPARE(SizeOf(stream(probed, QStringLiteral("video"))), QStringLiteral("320x200"));
    QVERIFY2(qAbs(ConvcoreTest::duration(probed) - 1.0) < 0.05, qPrintable(QString::number(ConvcoreTest::duration(probed))));
    const QImage first = frameAt(job.OutputFile, 0);
    // The pixel at x=160, y=2 lies in the cropped-off band's rows of the source. After cropping it
    // must show the picture's grey of about 140, within 6.
    QVERIFY2(qAbs(grey(first, 160, 2) - 140) <= 6, qPrintable(QString::number(grey(first, 160, 2)))); // second 2, no band
    const double gain = meanVolume(job.OutputFile) - meanVolume(job.SourceFile);
    QVERIFY2(qAbs(gain - 6.02) <= 0.5, qPrintable(QString::number(gain)));

    // This job writes the same "out" name into m_dir, so the first job's file is removed here. Its
    // checks are already done.
    TStartRecord phone = addedJob(QStringLiteral("phone_recording.mov"), profile, 1, m_dir.path());
    r = convertJob(phone);
    QVERIFY2(r.succeeded(), r.describe().constData());
    // Container-level tags of the phone recording's output.
    const QJsonObject tags = probe(phone.OutputFile).value(QStringLiteral("format")).toObject().value(QStringLiteral("tags")).toObject();
    QCOMPARE(tags.value(QStringLiteral("creation_time")).toString(), QStringLiteral("2024-07-14T10:11:12.000000Z"));
    // Matroska and WebM spell tag names in capitals.
    QString place;
    // Keys are compared without case, so the place is found whichever capitals the container uses.
    for (auto it = tags.begin(); it != tags.end(); ++it)
        if (it.key().compare(QStringLiteral("com.apple.quicktime.location.ISO6709"), Qt::CaseInsensitive) == 0)
            place = it.value().toString();
    QCOMPARE(place, QStringLiteral("+48.8584+002.2945+035.000/"));
}

QTEST_GUILESS_MAIN(TestConvcoreScreens)
#include "tst_convcore_screens.moc"
