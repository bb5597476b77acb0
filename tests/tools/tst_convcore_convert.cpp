// convcore converts generated clips for real; ffprobe and ffmpeg check what came out: the frame
// size with and without padding, the crop, trimming, codecs and containers, the volume.

#include "convcoretest.h"

#include <QTemporaryDir>
#include <QtEndian>

using namespace ConvcoreTest;

namespace {

// The program's command with the parts that vary in the middle (1 s is enough for a picture).
QString middle(const QString &geometry, const QString &tail = QStringLiteral("-vol 100"))
{
    // This is a conversion's option words in the program's own order. Codec, rate and thread
    // options come first, then the geometry words (pad, crop, -s) and finally the tail, which
    // defaults to full volume. An empty geometry leaves the source's size.
    return QStringLiteral("-ss 00:00:00 -t 00:00:01 -vcodec libx264 -y -b 768k -acodec libfaac -ac 2 -ar 44100 "
                          "-ab 128k -qscale 6 -threads 3 %1 %2").arg(geometry, tail);
}

// Grey level of the marks clip in second s, as decoded to RGB.
int markLevel(int s)
{
    // The clip's luma is 60 in second 0 and rises by 40 each second. Limited range is stretched to
    // 0..255 in integer arithmetic, so second 0 gives (60-16)*255/219 = 51 and second 1 gives 97.
    return (60 + 40 * s - 16) * 255 / 219;
}

bool isBlack(int g)
{
    // Below 25 of 255 counts as black. This leaves room for coding noise at the edge of a pad
    // while staying well under markLevel(0) = 51.
    return g < 25;
}

// The order of the top-level boxes of an MP4 file.
QStringList mp4Boxes(const QString &file)
{
    // If the file can't be opened, the list is empty. Then indexOf finds no moov and the check in
    // codecsAndContainers fails.
    QFile f(file);
    QStringList boxes;
    if (!f.open(QIODevice::ReadOnly))
        return boxes;
    while (!f.atEnd()) {
        const QByteArray head = f.read(8);
        // A header shorter than 8 bytes means the end of the file, so the walk stops.
        if (head.size() < 8)
            break;
        quint64 size = qFromBigEndian<quint32>(head.constData());
        // Each top-level box starts with a 32-bit big-endian size and a four-letter type. The type
        // is recorded before the size is checked, so even a box that ends the walk is listed.
        boxes << QString::fromLatin1(head.mid(4, 4));
        if (size == 1) {
            const QByteArray large = f.read(8);
            // Size 1 means a 64-bit size follows. At that point 16 header bytes have been read, so
            // they are subtracted before seeking past the box.
            size = qFromBigEndian<quint64>(large.constData());
            f.seek(f.pos() - 16 + qint64(size));
        } else if (size < 8) {
            // Size 0 (a box running to the end of the file) and any size under 8 stop the walk.
            // Otherwise a bad size could seek backwards forever.
            break;
        } else {
            // A box at offset 100 with size 40 leaves the position at 108 after its header, and
            // the seek goes to 108-8+40 = 140, the next box.
            f.seek(f.pos() - 8 + qint64(size));
        }
    }
    return boxes;
}

} // namespace

class TestConvcoreConvert : public QObject
{
    Q_OBJECT

private slots:
    void frameSize_data();
    void frameSize();
    void cropRemovesRows();
    void trim_data();
    void trim();
    void codecsAndContainers_data();
    void codecsAndContainers();
    void volume_data();
    void volume();
    void audioOnlySource();
    void videoOnlySourceWithAudioAsked();
    void awkwardPaths();

private:
    QTemporaryDir m_dir;
    // This is the mean volume at 100 %. The first volume row measures it and later rows reuse it.
    // It is NaN until then.
    double m_referenceVolume = qQNaN();
};

void TestConvcoreConvert::frameSize_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("geometry");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("padTop");    // rows of black above the picture
    QTest::addColumn<int>("padLeft");   // columns of black left of it

    const QString marks = QStringLiteral("marks_320x240.mp4");
    // The program's worked cases for a 480*320 profile.
    QTest::newRow("keep original, letterbox 26") << marks << "-padtop 26 -padbottom 26 -s 480*270" << 480 << 322 << 26 << 0;
    // Here 24+270+26 = 320. The next rows follow the same way: 25+270+25 = 320, 26+428+26 = 480,
    // and 59+202+59 = 320.
    QTest::newRow("keep original, letterbox 24 + 26") << marks << "-padtop 24 -padbottom 26 -s 480*270" << 480 << 320 << 24 << 0;
    QTest::newRow("16:9, letterbox 25") << marks << "-padtop 25 -padbottom 25 -s 480*270" << 480 << 320 << 25 << 0;
    QTest::newRow("4:3, pillarbox 26") << marks << "-padleft 26 -padright 26 -s 428*320" << 480 << 320 << 0 << 26;
    QTest::newRow("equal ratios") << marks << "-s 480*320" << 480 << 320 << 0 << 0;
    QTest::newRow("16:9 at 360*320") << marks << "-padtop 59 -padbottom 59 -s 360*202" << 360 << 320 << 59 << 0;
    QTest::newRow("size with x") << marks << "-s 400x300" << 400 << 300 << 0 << 0;
    QTest::newRow("no size") << marks << "" << 320 << 240 << 0 << 0;
    // Sizes stay even: an odd total gets the extra pixel on the right or bottom.
    QTest::newRow("odd pad sum") << marks << "-padleft 3 -s 320*240" << 324 << 240 << 0 << 3;
    // An odd asked size rounds down, 321*241 to 320*240, as does the odd source's own 853x481.
    QTest::newRow("odd size asked") << marks << "-s 321*241" << 320 << 240 << 0 << 0;
    QTest::newRow("odd source, no size") << "odd_853x481.mkv" << "" << 852 << 480 << 0 << 0;
    QTest::newRow("odd source, its own size") << "odd_853x481.mkv" << "-s 853*481" << 852 << 480 << 0 << 0;
    QTest::newRow("zero size means the source's") << marks << "-s 0*0" << 320 << 240 << 0 << 0;
}

void TestConvcoreConvert::frameSize()
{
    QFETCH(QString, source);
    QFETCH(QString, geometry);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, padTop);
    QFETCH(int, padLeft);
    const QString out = m_dir.filePath(QStringLiteral("size.mp4"));

    const Run r = run(conversion(TestSupport::fixture(source), middle(geometry), out));
    QVERIFY2(r.succeeded(), r.describe().constData());
    const QJsonObject video = stream(probe(out), QStringLiteral("video"));
    QCOMPARE(video.value(QStringLiteral("width")).toInt(), width);
    QCOMPARE(video.value(QStringLiteral("height")).toInt(), height);
    // Whatever padding is asked, every output is 4:2:0 with square pixels.
    QCOMPARE(video.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p"));
    QCOMPARE(video.value(QStringLiteral("sample_aspect_ratio")).toString(), QStringLiteral("1:1"));

    const QImage frame = frameAt(out, 0.5);
    QCOMPARE(frame.size(), QSize(width, height));
    // The checks read the middle column halfway into each band and 3 rows inside the picture. For
    // padTop 26 in 480x322, these are rows 13, 308, 29 and 293.
    if (padTop) {
        QVERIFY(isBlack(grey(frame, width / 2, padTop / 2)));
        QVERIFY(isBlack(grey(frame, width / 2, height - 1 - padTop / 2)));
        QVERIFY(!isBlack(grey(frame, width / 2, padTop + 3)));
        QVERIFY(!isBlack(grey(frame, width / 2, height - padTop - 3)));
    }
    // Only the left side is checked, at column padLeft/2 and 3 columns past the pad. For padLeft
    // 3, these are columns 1 and 6.
    if (padLeft) {
        QVERIFY(isBlack(grey(frame, padLeft / 2, height / 2)));
        QVERIFY(!isBlack(grey(frame, padLeft + 3, height / 2)));
    }
    // With no padding, the marks picture reaches its corners, so the pixels one in from two
    // opposite corners must not be black.
    if (source == QLatin1String("marks_320x240.mp4") && !padTop && !padLeft)
        QVERIFY(!isBlack(grey(frame, 1, 1)) && !isBlack(grey(frame, width - 2, height - 2)));
}

// Crop comes first, then scale, then pad: the white band over the top 40 rows is cut away
// before the rest is scaled and framed.
void TestConvcoreConvert::cropRemovesRows()
{
    const QString out = m_dir.filePath(QStringLiteral("crop.mp4"));
    const QString src = TestSupport::fixture(QStringLiteral("marks_320x240.mp4"));

    // Cropping 40 rows from the top and 10 and 30 columns from the sides of 320x240 leaves 280x200
    // when no size is asked. Row 1 must then show second 0's grey, not the band.
    Run r = run(conversion(src, middle(QStringLiteral("-croptop 40 -cropleft 10 -cropright 30")), out));
    QVERIFY2(r.succeeded(), r.describe().constData());
    QImage frame = frameAt(out, 0.5);
    QCOMPARE(frame.size(), QSize(280, 200));
    QVERIFY(qAbs(grey(frame, 140, 1) - markLevel(0)) < 15);

    // The crop comes first, then the scale to 320*200, then 10 rows of pad above and below, for
    // 320x220. Row 4 lies in the top pad and row 12 two rows into the picture.
    r = run(conversion(src, middle(QStringLiteral("-padtop 10 -padbottom 10 -s 320*200 -croptop 40")), out));
    QVERIFY2(r.succeeded(), r.describe().constData());
    frame = frameAt(out, 0.5);
    QCOMPARE(frame.size(), QSize(320, 220));
    QVERIFY(isBlack(grey(frame, 160, 4)));
    QVERIFY(qAbs(grey(frame, 160, 12) - markLevel(0)) < 15);

    // Without the crop the band is there.
    r = run(conversion(src, middle(QString()), out));
    // The run's result isn't checked here. A picture brighter than 230 in row 1 shows the white
    // band remains when nothing is cropped.
    QVERIFY(grey(frameAt(out, 0.5), 160, 1) > 230);
}

void TestConvcoreConvert::trim_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("length");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("firstSecond");   // the source second the output begins with

    QTest::newRow("second 1 for 2 s") << "00:00:01" << "00:00:02" << 2.0 << 1;
    // The clip is 5 s long, as the unknown-length row shows, so starting at second 3 leaves 2 s
    // whatever length is asked.
    QTest::newRow("length past the end") << "00:00:03" << "00:00:05" << 2.0 << 3;
    QTest::newRow("unknown length converts all") << "00:00:00" << "--:--:--" << 5.0 << 0;
    QTest::newRow("plain seconds") << "2" << "1.5" << 1.5 << 2;
}

void TestConvcoreConvert::trim()
{
    QFETCH(QString, start);
    QFETCH(QString, length);
    QFETCH(double, seconds);
    QFETCH(int, firstSecond);
    const QString out = m_dir.filePath(QStringLiteral("trim.mp4"));

    const QStringList args = QStringList{QStringLiteral("-y"), QStringLiteral("-i"),
                                         TestSupport::fixture(QStringLiteral("marks_320x240.mp4")),
                                         QStringLiteral("-ss"), start, QStringLiteral("-t"), length}
        + words(QStringLiteral("-vcodec mpeg4 -acodec libfaac -ac 2 -vol 100")) + QStringList{out};
    const Run r = run(args);
    QVERIFY2(r.succeeded(), r.describe().constData());
    const QJsonObject probed = probe(out);
    // The duration must match to within 0.1 s. The centre grey of the first picture must be the
    // grey of the source second the cut starts at.
    QVERIFY2(qAbs(duration(probed) - seconds) < 0.1, qPrintable(QString::number(duration(probed))));
    QVERIFY(qAbs(grey(frameAt(out, 0), 160, 120) - markLevel(firstSecond)) < 15);
}

void TestConvcoreConvert::codecsAndContainers_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("audioCodec");

    QTest::newRow("h264 + libfaac in mp4") << words("-vcodec libx264  -y -acodec libfaac -ac 2") << "mp4" << "h264" << "aac";
    QTest::newRow("h264 word") << words("-vcodec h264 -acodec aac -ac 2") << "mp4" << "h264" << "aac";
    QTest::newRow("mpeg4 in mp4") << words("-vcodec mpeg4 -acodec libfaac -ac 2") << "mp4" << "mpeg4" << "aac";
    // The xvid word is expected to give a stream ffprobe names mpeg4. The wma word is expected to
    // give wmav2.
    QTest::newRow("xvid + mp3 in avi") << words("-vcodec xvid -acodec mp3 -ac 2 -aspect 4:3") << "avi" << "mpeg4" << "mp3";
    QTest::newRow("wmv2 + wma") << words("-vcodec wmv2 -acodec wma -ac 2") << "wmv" << "wmv2" << "wmav2";
    QTest::newRow("libmp3lame in mp4") << words("-vcodec mpeg4 -acodec libmp3lame") << "mp4" << "mpeg4" << "mp3";
    // Missing values: the next option word, or an empty piece; the container's defaults apply.
    QTest::newRow("values missing") << words("-vcodec -b k -acodec -ac -ar 44100 -ab k") << "mp4" << "h264" << "aac";
    QTest::newRow("values empty") << QStringList{"-vcodec", "", "-acodec", "", "-ac", ""} << "mp4" << "h264" << "aac";
}

void TestConvcoreConvert::codecsAndContainers()
{
    QFETCH(QStringList, options);
    QFETCH(QString, extension);
    QFETCH(QString, videoCodec);
    QFETCH(QString, audioCodec);
    const QString out = m_dir.filePath(QStringLiteral("codec.") + extension);

    const Run r = run(QStringList{QStringLiteral("-y"), QStringLiteral("-i"), TestSupport::fixture(QStringLiteral("av_320x240.avi")),
                                  QStringLiteral("-t"), QStringLiteral("00:00:01")} + options + QStringList{out});
    QVERIFY2(r.succeeded(), r.describe().constData());
    const QJsonObject probed = probe(out);
    const QJsonObject video = stream(probed, QStringLiteral("video"));
    const QJsonObject audio = stream(probed, QStringLiteral("audio"));
    QCOMPARE(video.value(QStringLiteral("codec_name")).toString(), videoCodec);
    QCOMPARE(audio.value(QStringLiteral("codec_name")).toString(), audioCodec);
    if (extension == QLatin1String("mp4")) {
        // What a phone plays: 4:2:0 pictures, AAC-LC, the index before the data.
        QCOMPARE(video.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p"));
        if (audioCodec == QLatin1String("aac"))
            QCOMPARE(audio.value(QStringLiteral("profile")).toString(), QStringLiteral("LC"));
        // Putting moov before mdat means the index precedes the data.
        const QStringList boxes = mp4Boxes(out);
        QVERIFY2(boxes.indexOf(QStringLiteral("moov")) >= 0
                     && boxes.indexOf(QStringLiteral("moov")) < boxes.indexOf(QStringLiteral("mdat")),
                 qPrintable(boxes.join(QLatin1Char(' '))));
    }
    // Only the xvid row asks for an aspect, and its display ratio must then read 4:3.
    if (options.contains(QStringLiteral("-aspect")))
        QCOMPARE(video.value(QStringLiteral("display_aspect_ratio")).toString(), QStringLiteral("4:3"));
}

void TestConvcoreConvert::volume_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<double>("gainDb");   // against 100 %

    // Doubling the amplitude is 20*log10(2) = 6.02 dB, so 400 % is twice that, 12.04 dB.
    QTest::newRow("200% is +6 dB") << 200 << 6.02;
    QTest::newRow("50% is -6 dB") << 50 << -6.02;
    QTest::newRow("400% is +12 dB") << 400 << 12.04;
    QTest::newRow("0% is silence") << 0 << -200.0;
}

void TestConvcoreConvert::volume()
{
    QFETCH(int, percent);
    QFETCH(double, gainDb);
    const QString src = TestSupport::fixture(QStringLiteral("tone_320x240.mp4"));
    // Each percentage writes its own file. A failed conversion gives NaN, which fails the QVERIFYs
    // below rather than measuring an older file.
    auto levelAt = [&](int p) {
        const QString out = m_dir.filePath(QStringLiteral("vol%1.mp4").arg(p));
        const Run r = run(conversion(src, middle(QString(), QStringLiteral("-vol %1").arg(p)), out));
        return r.exitCode == 0 ? meanVolume(out) : qQNaN();
    };
    if (qIsNaN(m_referenceVolume))
        m_referenceVolume = levelAt(100);
    // The reference must be a real level above -60 dB for the gains to be measured against it.
    QVERIFY(!qIsNaN(m_referenceVolume) && m_referenceVolume > -60);

    const double level = levelAt(percent);
    QVERIFY(!qIsNaN(level));
    // A 0 % volume is checked against an absolute floor of -80 dB rather than as a gain from the
    // reference.
    if (percent == 0)
        QVERIFY2(level < -80, qPrintable(QString::number(level)));
    else
        QVERIFY2(qAbs(level - m_referenceVolume - gainDb) < 0.5, qPrintable(QString::number(level - m_referenceVolume)));
}

void TestConvcoreConvert::audioOnlySource()
{
    const QString out = m_dir.filePath(QStringLiteral("audio.mp4"));
    // Geometry words on a source with no video must not fail the conversion. No Resolution: line
    // is printed, and the output holds only AAC audio.
    const Run r = run(conversion(TestSupport::fixture(QStringLiteral("audio_only.mp3")),
                                 middle(QStringLiteral("-padtop 26 -padbottom 26 -s 480*270 -croptop 8")), out));
    QVERIFY2(r.succeeded(), r.describe().constData());
    QVERIFY(!r.text.contains(QLatin1String("Resolution:")));
    const QJsonObject probed = probe(out);
    QVERIFY(stream(probed, QStringLiteral("video")).isEmpty());
    QCOMPARE(stream(probed, QStringLiteral("audio")).value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
}

void TestConvcoreConvert::videoOnlySourceWithAudioAsked()
{
    const QString out = m_dir.filePath(QStringLiteral("video.mp4"));
    // Asking for a volume change on a source with no audio still succeeds. It writes video only,
    // at the asked width.
    const Run r = run(conversion(TestSupport::fixture(QStringLiteral("video_only.mp4")),
                                 middle(QStringLiteral("-s 320*240"), QStringLiteral("-vol 200")), out));
    QVERIFY2(r.succeeded(), r.describe().constData());
    const QJsonObject probed = probe(out);
    QVERIFY(stream(probed, QStringLiteral("audio")).isEmpty());
    QCOMPARE(stream(probed, QStringLiteral("video")).value(QStringLiteral("width")).toInt(), 320);
}

// Paths go to ffmpeg as arguments, never through a shell: blanks, quotes, $, ; and letters
// beyond ASCII are just characters of a name.
void TestConvcoreConvert::awkwardPaths()
{
    QTemporaryDir dir;
    // The folder and file names mix blanks, both kinds of quotes, shell substitution syntax,
    // semicolons and non-ASCII letters.
    const QString folder = dir.filePath(QStringLiteral("a b 'q' \"dq\" $HOME; ü名"));
    QVERIFY(QDir().mkpath(folder));
    const QString src = folder + QStringLiteral("/clip $(touch pwned); `id` é.mp4");
    QVERIFY(QFile::copy(TestSupport::fixture(QStringLiteral("av_640x480.mp4")), src));
    const QString out = folder + QStringLiteral("/out 'x' \"y\" $z; ñ.mp4");

    const Run r = run(conversion(src, middle(QStringLiteral("-s 320*240")), out));
    QVERIFY2(r.succeeded(), r.describe().constData());
    // The program's first line of output must name the source exactly as it was given, in single
    // quotes.
    QVERIFY(r.lines.first().endsWith(QStringLiteral("from 'clip $(touch pwned); `id` é.mp4':")));
    QCOMPARE(stream(probe(out), QStringLiteral("video")).value(QStringLiteral("width")).toInt(), 320);
    // The folder must end up holding exactly the copied source and the output.
    QCOMPARE(entries(folder).size(), 2);
    // No file named pwned may appear in the working directory, so nothing in the name was run.
    QVERIFY(!QFile::exists(QStringLiteral("pwned")));
}

QTEST_GUILESS_MAIN(TestConvcoreConvert)
#include "tst_convcore_convert.moc"
