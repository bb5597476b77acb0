// What cameras and phones record, through the program's own command building and the real
// convcore: the frame has exactly the profile's size, interlaced sources are deinterlaced, HDR
// becomes SDR that looks like the picture it was made from, mono keeps its level in both
// channels, and every video output says what colour its pixels are. Snapshots of interlaced
// and HDR sources get the same repair.

#include "convcoretest.h"

#include <QTemporaryDir>

using namespace ConvcoreTest;

namespace {

// The pattern interlaced_bff_720x576.avi was woven from (scripts/make-fixtures.sh), drawn at
// 25 frames a second: the picture each of its frames should give back.
const QString kSlidingBars = QStringLiteral(
    "color=c=gray:s=1440x576:r=1:d=1,format=yuv420p,"
    "geq=lum='128+90*sin(2*PI*X/90)*cos(PI*Y/H)':cb='128+60*sin(2*PI*X/150)':cr='128+60*cos(PI*Y/H)',"
    "fps=25,crop=720:576:x='mod(400*t,720)':y=0");

// SSIM of a file's pictures against a reference, both brought to 480x320. The reference is a
// file, or a lavfi source when it is one.
double Ssim(const QString &file, const QString &reference, bool lavfiReference)
{
    QStringList args{QStringLiteral("-i"), file};
    if (lavfiReference)
        args << QStringLiteral("-f") << QStringLiteral("lavfi");
    args << QStringLiteral("-i") << reference << QStringLiteral("-lavfi")
         << QStringLiteral("[0:v]scale=480:320,setsar=1[a];[1:v]scale=480:320,setsar=1[b];[a][b]ssim");
    static const QRegularExpression re(QStringLiteral("SSIM .* All:([0-9.]+)"));
    const auto m = re.match(FfmpegReport(args));
    return m.hasMatch() ? m.captured(1).toDouble() : qQNaN();
}

// Mean saturation over all pictures (signalstats SATAVG).
double MeanSaturation(const QString &file, const QStringList &input = {})
{
    const QString report = FfmpegReport((input.isEmpty() ? QStringList{QStringLiteral("-i"), file} : input)
        + QStringList{QStringLiteral("-vf"), QStringLiteral("signalstats,metadata=print:key=lavfi.signalstats.SATAVG")});
    static const QRegularExpression re(QStringLiteral("lavfi\\.signalstats\\.SATAVG=([0-9.]+)"));
    double sum = 0;
    int n = 0;
    for (auto it = re.globalMatch(report); it.hasNext(); ++n)
        sum += it.next().captured(1).toDouble();
    return n ? sum / n : qQNaN();
}

} // namespace

class TestConvcoreCamera : public QObject
{
    Q_OBJECT

private slots:
    void exactFrame_data();
    void exactFrame();
    void deinterlaced_data();
    void deinterlaced();
    void hdrToSdr_data();
    void hdrToSdr();
    void phoneSizeFromLarge_data();
    void phoneSizeFromLarge();
    void hdrMappedAtOutputSize_data();
    void hdrMappedAtOutputSize();
    void referenceWhite_data();
    void referenceWhite();
    void colourTags_data();
    void colourTags();
    void monoKeepsItsLevel_data();
    void monoKeepsItsLevel();
    void stereoAndSurroundAsBefore_data();
    void stereoAndSurroundAsBefore();
    void snapshotRepaired_data();
    void snapshotRepaired();

private:
    QTemporaryDir m_dir;
};

// In the QtTest data-driven pattern used by every pair of slots in this class, the _data slot
// declares columns and adds rows, and the matching test slot runs once per row, reading that row
// with QFETCH.
void TestConvcoreCamera::exactFrame_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("sourceWidth");
    QTest::addColumn<int>("sourceHeight");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("zoomMode");
    QTest::addColumn<QString>("profile"); // H.264 profile the frame size allows

    // The row names say which zoom mode each number selects. Whatever the source's ratio, the
    // written frame must be exactly the size column, so letterboxing and pillarboxing have to fit
    // inside it.
    QTest::newRow("16:9 into 480x320, keep original") << "av_1280x720.mp4" << 1280 << 720 << "480*320" << 1 << "Constrained Baseline";
    QTest::newRow("4:3 into 640x360, keep original") << "av_640x480.mp4" << 640 << 480 << "640*360" << 1 << "Constrained Baseline";
    QTest::newRow("portrait into 640x360, keep original") << "portrait_270x480.mp4" << 270 << 480 << "640*360" << 1 << "Constrained Baseline";
    QTest::newRow("16:9 into 480x320, 16:9") << "av_640x480.mp4" << 640 << 480 << "480*320" << 2 << "Constrained Baseline";
    QTest::newRow("4:3 into 640x360, 4:3") << "av_1280x720.mp4" << 1280 << 720 << "640*360" << 3 << "Constrained Baseline";
    // 4:2:0 of an odd size, which zimg refuses: ffmpeg's scaler sizes it.
    QTest::newRow("odd 4:2:0 into 480x320, keep original") << "odd420_853x481.avi" << 853 << 481 << "480*320" << 1
                                                           << "Constrained Baseline";
}

void TestConvcoreCamera::exactFrame()
{
    QFETCH(QString, source);
    QFETCH(int, sourceWidth);
    QFETCH(int, sourceHeight);
    QFETCH(QString, size);
    QFETCH(int, zoomMode);
    QFETCH(QString, profile);
    // The source's own width and height go to Job with the profile size, zoom mode and an output
    // path in m_dir. The bit rate is then set in the record's own text form.
    TStartRecord job = Job(source, sourceWidth, sourceHeight, size, zoomMode, m_dir.filePath(QStringLiteral("frame.mp4")));
    job.VideoBitRate = QStringLiteral("768 kbps");
    QFile::remove(job.OutputFile);
    const Run r = Convert(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    const QJsonObject video = stream(probe(job.OutputFile), QStringLiteral("video"));
    // Width and height are joined in the W*H form of the size column, so a 480x320 stream compares
    // equal to "480*320".
    QCOMPARE(QStringLiteral("%1*%2").arg(video.value(QStringLiteral("width")).toInt()).arg(video.value(QStringLiteral("height")).toInt()), size);
    // This is ffprobe's name for the H.264 profile of the written stream. Every row expects
    // Constrained Baseline.
    QCOMPARE(video.value(QStringLiteral("profile")).toString(), profile);
}

void TestConvcoreCamera::deinterlaced_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("sourceWidth");
    QTest::addColumn<int>("sourceHeight");
    QTest::addColumn<QString>("ideal");

    // The DV row is compared with kSlidingBars, the pattern its fields were woven from. The 1080i
    // row is compared with testsrc2 at the fixture's size and rate.
    QTest::newRow("DV, bottom field first, order not stated") << "interlaced_bff_720x576.avi" << 720 << 576 << kSlidingBars;
    QTest::newRow("1080i, top field first") << "interlaced_tff_1920x1080.ts" << 1920 << 1080
                                            << "testsrc2=size=1920x1080:rate=25:duration=1";
}

void TestConvcoreCamera::deinterlaced()
{
    QFETCH(QString, source);
    QFETCH(int, sourceWidth);
    QFETCH(int, sourceHeight);
    QFETCH(QString, ideal);
    TStartRecord job = Job(source, sourceWidth, sourceHeight, QStringLiteral("480*320"), ZoomFullScreen,
                           m_dir.filePath(QStringLiteral("deinterlaced.mp4")));
    QFile::remove(job.OutputFile);
    const Run r = Convert(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    const QJsonObject video = stream(probe(job.OutputFile), QStringLiteral("video"));
    QCOMPARE(video.value(QStringLiteral("width")).toInt(), 480);
    QCOMPARE(video.value(QStringLiteral("height")).toInt(), 320);
    // Seen at 25/1, the deinterlacer gives one picture per source frame rather than one per field,
    // which would read 50/1.
    QCOMPARE(video.value(QStringLiteral("avg_frame_rate")).toString(), QStringLiteral("25/1"));
    // Woven fields score about 0.96 (DV) and 0.98 (1080i) here.
    const double ssim = Ssim(job.OutputFile, ideal, true);
    // The 0.99 floor sits above the 0.96 and 0.98 that woven fields score. A conversion that
    // leaves the fields woven fails here.
    QVERIFY2(ssim >= 0.99, qPrintable(QString::number(ssim)));
}

// A large picture made phone-sized: the ideal picture, letterboxed where the program puts it.
void TestConvcoreCamera::phoneSizeFromLarge_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("ideal");
    // Both rows start from the same 1920x1080 pattern. The 16:9 picture scales to 480x270 and is
    // padded by 25 above in 480x320 (25+270+25 = 320), or scales to 320x180 and is padded by 30 in
    // 320x240 (30+180+30 = 240).
    const QString source = QStringLiteral("testsrc2=size=1920x1080:rate=25:duration=1,");
    QTest::newRow("480x320") << "480*320" << source + "scale=480:270:flags=lanczos,pad=480:320:0:25";
    QTest::newRow("320x240") << "320*240" << source + "scale=320:180:flags=lanczos,pad=320:240:0:30";
}

void TestConvcoreCamera::phoneSizeFromLarge()
{
    QFETCH(QString, size);
    QFETCH(QString, ideal);
    TStartRecord job = Job(QStringLiteral("av_1920x1080.mp4"), 1920, 1080, size, ZoomKeepOriginal,
                           m_dir.filePath(QStringLiteral("phone.mp4")));
    QFile::remove(job.OutputFile);
    const Run r = Convert(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    const QJsonObject video = stream(probe(job.OutputFile), QStringLiteral("video"));
    QCOMPARE(QStringLiteral("%1*%2").arg(video.value(QStringLiteral("width")).toInt()).arg(video.value(QStringLiteral("height")).toInt()),
             size);
    // About 0.999; the scaler's fastest filter scores under 0.9 on grain.
    const double ssim = Ssim(job.OutputFile, ideal, true);
    // The 0.995 floor sits between the about 0.999 a good filter reaches and the under 0.9 of the
    // fastest scaler.
    QVERIFY2(ssim >= 0.995, qPrintable(QString::number(ssim)));
}

void TestConvcoreCamera::hdrToSdr_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("HLG, HEVC") << "hdr_hlg_720x480.mp4";
    QTest::newRow("PQ, H.264 High 10") << "hdr_pq_720x480.mp4";
}

void TestConvcoreCamera::hdrToSdr()
{
    QFETCH(QString, source);
    // Both fixtures are 720x480. They are made to fit 480*320 keeping their ratio, so the frame
    // holds a letterboxed picture.
    TStartRecord job = Job(source, 720, 480, QStringLiteral("480*320"), ZoomKeepOriginal, m_dir.filePath(QStringLiteral("sdr.mp4")));
    QFile::remove(job.OutputFile);
    const Run r = Convert(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    const QJsonObject video = stream(probe(job.OutputFile), QStringLiteral("video"));
    // An 8-bit 4:2:0 output tagged BT.709 on every field is what makes the result SDR. ColourOf
    // gives the stream's colour description as one slash-joined string, compared whole.
    QCOMPARE(video.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p"));
    QCOMPARE(ColourOf(video), QStringLiteral("bt709/bt709/bt709/tv"));

    // The HDR code values passed through as they are score about 0.86 and a saturation of 39.
    const QString original = QStringLiteral("testsrc2=size=720x480:rate=25:duration=1");
    // The 0.93 floor lies above the about 0.86 of HDR code values passed through untouched.
    const double ssim = Ssim(job.OutputFile, original, true);
    QVERIFY2(ssim >= 0.93, qPrintable(QString::number(ssim)));
    const double saturation = MeanSaturation(job.OutputFile);
    // The original's saturation is measured straight from the lavfi source, passing input words
    // instead of a file name.
    const double originalSaturation = MeanSaturation({}, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), original});
    // The output's mean saturation must stay within 15 % of the original's. With an original of
    // 40, anything from 34 to 46 passes.
    QVERIFY2(qAbs(saturation - originalSaturation) <= 0.15 * originalSaturation,
             qPrintable(QStringLiteral("%1 against %2").arg(saturation).arg(originalSaturation)));
}

void TestConvcoreCamera::hdrMappedAtOutputSize_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("transfer");
    QTest::newRow("HLG") << "hdr_hlg_720x480.mp4" << "arib-std-b67";
    QTest::newRow("PQ") << "hdr_pq_720x480.mp4" << "smpte2084";
    QTest::newRow("HLG, full HD, turned") << "hdr_hlg_turned_1920x1080.mp4" << "arib-std-b67";
}

void TestConvcoreCamera::hdrMappedAtOutputSize()
{
    // Scaled in its own signal and mapped at the size written: the same picture as mapping the
    // whole source first and scaling the SDR result.
    QFETCH(QString, source);
    QFETCH(QString, transfer);
    // The source size is given as 0 by 0. The source is probed the way it is when added, before
    // the conversion runs.
    TStartRecord job = Job(source, 0, 0, QStringLiteral("480*320"), ZoomFullScreen, m_dir.filePath(QStringLiteral("small.mp4")));
    QFile::remove(job.OutputFile);
    QVERIFY(ProbeAsAdded(job.SourceFile).succeeded());
    const Run r = Convert(job);
    QVERIFY2(r.succeeded(), r.describe().constData());

    const QString mappedFirst = m_dir.filePath(QStringLiteral("mapped-first.mp4"));
    // This is the reference path. zscale takes the row's transfer to linear light in BT.709
    // primaries with 203 as nominal peak, tonemap maps in 32-bit float RGB, and zscale returns
    // BT.709 limited range. Scaling to 480x320 comes only after, so this reference is mapped at
    // full size. A change to convcore's mapping parameters must be matched in this string.
    const QString toneMap = QStringLiteral("zscale=tin=%1:pin=bt2020:min=bt2020nc:rin=tv:t=linear:npl=203:p=bt709,"
                                           "format=gbrpf32le,tonemap=mobius:param=0.85:desat=0:peak=4.926,"
                                           "zscale=t=bt709:m=bt709:r=tv,format=yuv420p").arg(transfer);
    // CRF 12 keeps the reference's own coding loss small against the 0.98 floor. Audio is left out
    // because only pictures are compared.
    QVERIFY(runProgram(QStringLiteral("ffmpeg"),
                       {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-i"), job.SourceFile,
                        QStringLiteral("-vf"), toneMap + QStringLiteral(",scale=480:320,setsar=1"), QStringLiteral("-c:v"),
                        QStringLiteral("libx264"), QStringLiteral("-crf"), QStringLiteral("12"), QStringLiteral("-an"), mappedFirst})
                .succeeded());
    // Passing false means the reference is a file here, so no -f lavfi is put before it.
    const double ssim = Ssim(job.OutputFile, mappedFirst, false);
    QVERIFY2(ssim >= 0.98, qPrintable(QString::number(ssim)));
    const double saturation = MeanSaturation(job.OutputFile);
    const double expected = MeanSaturation(mappedFirst);
    // The tolerance is 3 % of the mapped-first saturation. An expected 30 accepts 29.1 to 30.9.
    QVERIFY2(qAbs(saturation - expected) <= 0.03 * expected, qPrintable(QStringLiteral("%1 against %2").arg(saturation).arg(expected)));
}

void TestConvcoreCamera::referenceWhite_data()
{
    QTest::addColumn<QString>("transfer");
    QTest::newRow("HLG") << "arib-std-b67";
    QTest::newRow("PQ") << "smpte2084";
}

// Plain patches graded at BT.2408's reference white (203 cd/m2), twice that and the 1000 cd/m2
// peak: reference white lands at 90-95 % of SDR white in linear light (code 224 to 229.5 of
// 235), and what is brighter rolls off above it without clipping.
void TestConvcoreCamera::referenceWhite()
{
    QFETCH(QString, transfer);
    QList<double> levels;
    // Each pass grades a patch, converts it and records its mean luma. levels ends up holding the
    // results for 203, 406 and 1000 in that order.
    for (int nits : {203, 406, 1000}) {
        const QString patch = m_dir.filePath(QStringLiteral("patch-%1.mkv").arg(nits));
        // White is declared BT.709, taken to linear light with npl 100, then encoded in BT.2020
        // with the row's transfer and npl set to the pass's level, as 10-bit 4:2:0. The -color_*
        // options tag the file as that HDR signal, and FFV1 stores it without loss.
        const QString graded = QStringLiteral("setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv,"
                                              "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt2020:t=%1:m=bt2020nc:"
                                              "r=tv:npl=%2,format=yuv420p10le").arg(transfer).arg(nits);
        QVERIFY(runProgram(QStringLiteral("ffmpeg"),
                           {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                            QStringLiteral("-i"), QStringLiteral("color=c=white:s=160x120:r=25:d=0.2"), QStringLiteral("-vf"),
                            graded, QStringLiteral("-color_primaries"), QStringLiteral("bt2020"), QStringLiteral("-color_trc"),
                            transfer, QStringLiteral("-colorspace"), QStringLiteral("bt2020nc"), QStringLiteral("-c:v"),
                            QStringLiteral("ffv1"), patch})
                    .succeeded());
        // Job gets an empty source name, and SourceFile is then set to the patch just made. Every
        // pass writes over the same white.mp4.
        TStartRecord job = Job(QString(), 160, 120, QStringLiteral("160*120"), ZoomFullScreen, m_dir.filePath(QStringLiteral("white.mp4")));
        job.SourceFile = patch;
        QFile::remove(job.OutputFile);
        const Run r = Convert(job);
        QVERIFY2(r.succeeded(), r.describe().constData());
        const QString report = FfmpegReport({QStringLiteral("-i"), job.OutputFile, QStringLiteral("-vf"),
                                             QStringLiteral("signalstats,metadata=print")});
        // signalstats prints a YAVG line per picture. A white patch is flat, so the first match is
        // taken as the level.
        static const QRegularExpression re(QStringLiteral("lavfi\\.signalstats\\.YAVG=([0-9.]+)"));
        const auto m = re.match(report);
        QVERIFY(m.hasMatch());
        levels << m.captured(1).toDouble();
    }
    // Reference white must land between 224 and 229.5. Twice it must read more than 2 codes
    // higher, and the peak higher still, but at most 235.5, half a code above limited-range white.
    QVERIFY2(levels[0] >= 224 && levels[0] <= 229.5, qPrintable(QString::number(levels[0])));
    QVERIFY2(levels[1] > levels[0] + 2 && levels[2] > levels[1] && levels[2] <= 235.5,
             qPrintable(QStringLiteral("%1, %2, %3").arg(levels[0]).arg(levels[1]).arg(levels[2])));
}

void TestConvcoreCamera::colourTags_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("sourceWidth");
    QTest::addColumn<int>("sourceHeight");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("tags");

    // Untagged sources are expected to be tagged by their size, SD as smpte170m and HD as bt709. A
    // tagged source keeps its own tags, and the MPEG-4 Part 2 and interlaced rows must get the
    // same tags as the others.
    QTest::newRow("untagged SD: BT.601") << "marks_320x240.mp4" << 320 << 240 << "h264" << "smpte170m/smpte170m/smpte170m/tv";
    QTest::newRow("untagged HD: BT.709") << "av_1280x720.mp4" << 1280 << 720 << "h264" << "bt709/bt709/bt709/tv";
    QTest::newRow("tagged: carried over") << "tagged_bt470bg_320x240.mp4" << 320 << 240 << "h264" << "bt470bg/bt470bg/bt470bg/tv";
    QTest::newRow("MPEG-4 Part 2 in MP4") << "marks_320x240.mp4" << 320 << 240 << "mpeg4" << "smpte170m/smpte170m/smpte170m/tv";
    QTest::newRow("interlaced HD") << "interlaced_tff_1920x1080.ts" << 1920 << 1080 << "h264" << "bt709/bt709/bt709/tv";
}

void TestConvcoreCamera::colourTags()
{
    QFETCH(QString, source);
    QFETCH(int, sourceWidth);
    QFETCH(int, sourceHeight);
    QFETCH(QString, codec);
    QFETCH(QString, tags);
    TStartRecord job = Job(source, sourceWidth, sourceHeight, QStringLiteral("480*320"), ZoomFullScreen,
                           m_dir.filePath(QStringLiteral("tags.mp4")));
    // The codec is set per row, so the same tagging rule is checked for both H.264 and MPEG-4 Part
    // 2 output.
    job.VideoCodec = codec;
    job.VideoBitRate = QStringLiteral("768 kbps");
    QFile::remove(job.OutputFile);
    const Run r = Convert(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    QCOMPARE(ColourOf(stream(probe(job.OutputFile), QStringLiteral("video"))), tags);
}

void TestConvcoreCamera::monoKeepsItsLevel_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("probed"); // added first, as the program does, or converted straight away
    // Decoders that give floating-point samples and ones that give integers (FLAC, PCM) alike.
    for (const char *source : {"mono_tone.mp4", "mono_aac.m4a", "mono_mp3.mp3", "mono_flac16.flac", "mono_flac24.flac",
                               "mono_s16.wav", "mono_s24.wav", "mono_mp2.mp2", "mono_ac3.ac3", "mono_opus.opus",
                               "mono_vorbis.ogg", "mono_wma.wma", "mono_pcm_video.avi"})
        QTest::addRow("%s", source) << source << true;
    // Only these two rows convert without the adding step. Every row from the loop above takes it.
    QTest::newRow("FLAC, never probed") << "mono_flac16.flac" << false;
    QTest::newRow("PCM beside video, never probed") << "mono_pcm_video.avi" << false;
}

void TestConvcoreCamera::monoKeepsItsLevel()
{
    QFETCH(QString, fixture);
    QFETCH(bool, probed);
    TStartRecord job = Job(fixture, 160, 120, QStringLiteral("160*120"), ZoomFullScreen,
                           m_dir.filePath(QStringLiteral("mono.mp4")));
    // One second of each tone is enough to measure a level.
    job.ClipLength = QStringLiteral("00:00:01");
    QFile::remove(job.OutputFile);
    // AddedOrNot receives the row's probed flag and m_dir's path. A false return fails the row
    // before anything is converted.
    QVERIFY(AddedOrNot(job, probed, m_dir.path()));
    const Run r = Convert(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    // A mono source must come out with two channels.
    QCOMPARE(stream(probe(job.OutputFile), QStringLiteral("audio")).value(QStringLiteral("channels")).toInt(), 2);

    // ChannelLevels gives one level in dB per channel. Each output channel must lie within 0.5 dB
    // of the single source channel, so a source at -20 dB accepts -20.5 to -19.5 on both sides.
    const QList<double> source = ChannelLevels(job.SourceFile);
    const QList<double> written = ChannelLevels(job.OutputFile);
    QCOMPARE(source.size(), 1);
    QCOMPARE(written.size(), 2);
    for (double level : written) // ffmpeg's own upmix gives 3 dB less
        QVERIFY2(qAbs(level - source[0]) <= 0.5, qPrintable(QStringLiteral("%1 against %2 dB").arg(level).arg(source[0])));
}

void TestConvcoreCamera::stereoAndSurroundAsBefore_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("stereo, a tone and level on each side") << "stereo_tones.flac";
    QTest::newRow("5.1, mixed down") << "surround_5.1.flac";
}

void TestConvcoreCamera::stereoAndSurroundAsBefore()
{
    QFETCH(QString, source);
    // These are audio-only fixtures, so width and height are 0. The source is probed as when added
    // before converting.
    TStartRecord job = Job(source, 0, 0, QStringLiteral("160*120"), ZoomFullScreen, m_dir.filePath(QStringLiteral("sound.mp4")));
    QFile::remove(job.OutputFile);
    QVERIFY(ProbeAsAdded(job.SourceFile).succeeded());
    const Run r = Convert(job);
    QVERIFY2(r.succeeded(), r.describe().constData());

    // What ffmpeg's own mix to two channels gives, as every conversion did before.
    const QString reference = m_dir.filePath(QStringLiteral("reference.m4a"));
    // The reference is ffmpeg's own mix to two channels at 44100 Hz as 128k AAC. Each output
    // channel must lie within 0.1 dB of the matching reference channel.
    QVERIFY(runProgram(QStringLiteral("ffmpeg"),
                       {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-i"), job.SourceFile,
                        QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"), QStringLiteral("44100"),
                        QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k"), reference})
                .succeeded());
    const QList<double> expected = ChannelLevels(reference);
    const QList<double> written = ChannelLevels(job.OutputFile);
    // Both files must have exactly two channels before the per-channel comparison below can index
    // them.
    QCOMPARE(written.size(), 2);
    QCOMPARE(expected.size(), 2);
    for (int c = 0; c < 2; ++c)
        QVERIFY2(qAbs(written[c] - expected[c]) <= 0.1,
                 qPrintable(QStringLiteral("channel %1: %2 against %3 dB").arg(c).arg(written[c]).arg(expected[c])));
}

void TestConvcoreCamera::snapshotRepaired_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("ideal");
    QTest::addColumn<double>("minimum");

    // The bars' colours reach beyond RGB: their ideal is clipped to RGB as the bitmap is.
    // Woven fields score 0.87 there.
    QTest::newRow("interlaced") << "interlaced_bff_720x576.avi" << kSlidingBars + QStringLiteral(",%1,format=rgb24") << 0.99;
    // Each ideal keeps a %1 where snapshotRepaired puts the trim. In the interlaced row the rgb24
    // clip comes after the trim. The HLG row's floor is the same 0.93 as in hdrToSdr.
    QTest::newRow("HLG") << "hdr_hlg_720x480.mp4" << "testsrc2=size=720x480:rate=25:duration=1,%1" << 0.93;
}

void TestConvcoreCamera::snapshotRepaired()
{
    QFETCH(QString, source);
    QFETCH(QString, ideal);
    QFETCH(double, minimum);
    // The bitmap is named after the fixture with -0.bmp added, in m_dir. The command seeks to 0
    // and keeps a tiny duration, so one picture is written through image2.
    const QString out = m_dir.filePath(QStringLiteral("%1-0.bmp").arg(source));
    QFile::remove(out);
    const Run r = run(QStringList{QStringLiteral("-i"), TestSupport::fixture(source)}
                      + words(QStringLiteral("  -f  image2  -t  0.0001 -ss  ")) + QStringList{QStringLiteral("0"), out});
    QVERIFY2(r.succeeded(), r.describe().constData());
    // The first picture of the reference is the one at second 0.
    const double ssim = Ssim(out, ideal.arg(QStringLiteral("trim=end_frame=1")), true);
    // Each row has its own floor: 0.99 for the interlaced source, against the 0.87 of woven
    // fields, and 0.93 for HLG.
    QVERIFY2(ssim >= minimum, qPrintable(QString::number(ssim)));
}

QTEST_GUILESS_MAIN(TestConvcoreCamera)
#include "tst_convcore_camera.moc"
