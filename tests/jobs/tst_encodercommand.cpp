/*
 * Tests how a job record becomes an encoder command line. BaseJob gives a job as a plain MPEG-4
 * profile leaves it, Apply edits its fields from a short "Field=value|..." string, and
 * BuildEncoderCommand turns the job into a ToolCommand whose text() and arguments() are compared
 * with exact expectations. Building also writes back into the job: a size it worked out into
 * VideoSize, and a free name into OutputFile when the output name is taken. Each name it tries
 * goes to an optional callback, and it throws EOutputNameError when no name fits. The last test
 * runs the real encoder on the command and checks the file with ffprobe.
 */
#include "base/clocktext.h"
#include "jobs/encodercommand.h"
#include "jobs/encoderoutput.h"
#include "jobs/startrecord.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Appears verbatim after "-i" in every expected text and argument list below.
const QString kSource = QStringLiteral("/media/in/clip.mp4");
// The output sits in a folder no test creates, so its name is free; text() checks that building
// never changes it.
const QString kOutput = QStringLiteral("/nonexistent/out/clip.mp4");

// A job as the add path leaves it for a plain MPEG-4 profile.
TStartRecord BaseJob()
{
    // Only these fields are set here; the "-b 1200k", "-ar 44100", "-ab 128k" and "-ac 2" seen in
    // the expected commands come from the record's own defaults.
    TStartRecord job;
    job.SourceFile = kSource;
    job.Duration = QStringLiteral("00:01:23");
    job.StartTime = QStringLiteral("00:00:10");
    job.ClipLength = QStringLiteral("00:01:23.45");
    job.ProfileName = QStringLiteral("iPhone MPEG-4 480x320 (*.mp4)");
    job.OutputExt = QStringLiteral(".mp4");
    job.SourceWidth = 640;
    job.SourceHeight = 480;
    job.VideoSize = QStringLiteral("480*320");
    job.VideoCodec = QStringLiteral("mpeg4");
    job.AudioCodec = QStringLiteral("aac");
    job.ZoomMode = ZoomFullScreen;
    job.OutputFile = kOutput;
    return job;
}

// Applies "Field=value|Field=value" to a job; "Source=WxH" sets the probed size.
void Apply(TStartRecord &job, const QString &changes)
{
    // Empty pieces are skipped, so "" leaves the base job as it is; only the first '=' splits, so
    // a value may hold further ones.
    for (const QString &change : changes.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const qsizetype eq = change.indexOf(QLatin1Char('='));
        const QString field = change.left(eq);
        const QString value = change.mid(eq + 1);
        if (field == QLatin1String("Source")) {
            // "0x0" gives a job with no picture; text that is no number reads as 0.
            job.SourceWidth = value.section(QLatin1Char('x'), 0, 0).toInt();
            job.SourceHeight = value.section(QLatin1Char('x'), 1, 1).toInt();
        } else if (field == QLatin1String("ZoomMode")) {
            job.ZoomMode = value.toInt();
        } else if (field == QLatin1String("Volume")) {
            job.Volume = value.toInt();
        } else if (field == QLatin1String("ClipLength")) {
            job.ClipLength = value;
        } else if (field == QLatin1String("SourceFile")) {
            job.SourceFile = value;
        } else if (field == QLatin1String("OutputFile")) {
            job.OutputFile = value;
        } else if (field == QLatin1String("ProfileName")) {
            job.ProfileName = value;
        } else {
            // Every field bounded to 10 characters is picked by pointer and assigned through it,
            // so the bound cuts overlong values exactly as on the real record.
            BoundedText<10> *text = field == QLatin1String("VideoCodec")     ? &job.VideoCodec
                                    : field == QLatin1String("VideoBitRate") ? &job.VideoBitRate
                                    : field == QLatin1String("FrameRate")    ? &job.FrameRate
                                    : field == QLatin1String("AudioCodec")   ? &job.AudioCodec
                                    : field == QLatin1String("SampleRate")   ? &job.SampleRate
                                    : field == QLatin1String("AudioBitRate") ? &job.AudioBitRate
                                    : field == QLatin1String("VideoSize")    ? &job.VideoSize
                                                                             : nullptr;
            if (text) {
                *text = value;
            } else if (field == QLatin1String("Channels")) {
                job.Channels = value;
            } else if (field.startsWith(QLatin1String("Crop"))) {
                // Any field starting with "Crop" that is not top, left or right lands on
                // CropBottom.
                BoundedText<5> &crop = field == QLatin1String("CropTop")    ? job.CropTop
                                       : field == QLatin1String("CropLeft") ? job.CropLeft
                                       : field == QLatin1String("CropRight") ? job.CropRight
                                                                             : job.CropBottom;
                crop = value;
            } else {
                // An unknown field ends the run, so a misspelt row cannot quietly test the base
                // job instead.
                qFatal("unknown field %s", qPrintable(field));
            }
        }
    }
}

} // namespace

// Each data-driven test pairs a *_data table with a body that builds the command from BaseJob plus
// that row's changes.
class TestEncoderCommand : public QObject
{
    Q_OBJECT
private slots:
    void recordKeepsBounds();
    void text_data();
    void text();
    void arguments_data();
    void arguments();
    void nameClash_data();
    void nameClash();
    void nameClashKeepsFolderWithinLimit();
    void nameClashWithoutRoomFails();
    void videoSizeRewriteLasts();
    void convertsForReal();
};

// Checks the record's defaults and that each bounded field keeps only its first N characters.
void TestEncoderCommand::recordKeepsBounds()
{
    const TStartRecord fresh;
    QCOMPARE(fresh.StartTime, QStringLiteral("00:00:00"));
    QCOMPARE(fresh.ZoomMode, ZoomKeepOriginal);
    QCOMPARE(fresh.Volume, 100);
    QCOMPARE(fresh.FrameRate.text(), QStringLiteral("Auto"));
    QCOMPARE(fresh.Channels.text(), QStringLiteral("2 Channels Stereo"));
    QVERIFY(fresh.CropTop.isEmpty() && fresh.CropBottom.isEmpty());

    TStartRecord job;
    // 101 characters in, the 100 allowed kept; below, Channels keeps 18 and CropTop 5.
    job.ProfileName = QString(101, QLatin1Char('p'));
    QCOMPARE(job.ProfileName.text(), QString(100, QLatin1Char('p')));
    job.Channels = QStringLiteral("6 Channels Surround 5.1");
    QCOMPARE(job.Channels.text(), QStringLiteral("6 Channels Surroun"));
    job.CropTop = QStringLiteral("123456");
    QCOMPARE(job.CropTop.text(), QStringLiteral("12345"));
    // Characters, not UTF-16 units: a pair is kept whole and counts once.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    // 21 characters go in (the point and 20 pairs); 20 are kept, the point and 19 pairs, so the
    // last pair is dropped whole, never split.
    job.OutputExt = QStringLiteral(".") + clef.repeated(20);
    QCOMPARE(job.OutputExt.text(), QStringLiteral(".") + clef.repeated(19));
    QCOMPARE(TextLength(job.OutputExt), 20);
}

void TestEncoderCommand::text_data()
{
    QTest::addColumn<QString>("changes");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("sizeAfter");

    // Blanks are part of the expected text: text() is compared character for character, so doubled
    // and single spaces both count.
    const QString head = QStringLiteral("convcore kvt -i \"/media/in/clip.mp4\"  -ss  00:00:10  -t  00:01:23");
    const QString video = QStringLiteral("  -vcodec  mpeg4  -b 1200k");
    const QString audio = QStringLiteral("  -acodec  aac  -ac  2  -ar  44100 -ab 128k  -qscale 6");
    const QString threads = QStringLiteral(" -threads 3");
    const QString tail = QStringLiteral("   -vol  100   \"/nonexistent/out/clip.mp4\"");
    const QString plain = head + video + audio + threads;
    // Shorthand only; each row gives changes, the exact text, and VideoSize as the job holds it
    // after building.
    const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };

    // h264 goes out as libx264 and "768 kbps" as "768k"; the video piece here opens with a single
    // blank.
    row("h264 profile, byte for byte")
        << "VideoCodec=h264|VideoBitRate=768 kbps|AudioCodec=libfaac"
        << "convcore kvt -i \"/media/in/clip.mp4\"  -ss  00:00:10  -t  00:01:23 -vcodec libx264  -b 768k"
           "  -acodec  libfaac  -ac  2  -ar  44100 -ab 128k  -qscale 6 -threads 3  -s 480*320   -vol  100"
           "   \"/nonexistent/out/clip.mp4\""
        << "480*320";
    row("H264 in capitals is a plain codec") << "VideoCodec=H264"
        << head + "  -vcodec  H264  -b 1200k" + audio + threads + "  -s 480*320" + tail << "480*320";
    // With wmv2 the " -threads 3" piece is left out.
    row("wmv2 sends no threads") << "VideoCodec=wmv2"
        << head + "  -vcodec  wmv2  -b 1200k" + audio + "  -s 480*320" + tail << "480*320";
    row("empty codecs keep their option words") << "VideoCodec=|AudioCodec="
        << head + "  -vcodec    -b 1200k  -acodec    -ac  2  -ar  44100 -ab 128k  -qscale 6" + threads + "  -s 480*320" + tail
        << "480*320";
    // wma is sent as wmav2, and the audio piece then opens with one blank instead of two.
    row("wma becomes wmav2") << "AudioCodec=wma"
        << head + video + " -acodec  wmav2  -ac  2  -ar  44100 -ab 128k  -qscale 6" + threads + "  -s 480*320" + tail
        << "480*320";
    row("frame rate other than Auto") << "FrameRate=25"
        << head + video + "  -r  25" + audio + threads + "  -s 480*320" + tail << "480*320";
    // Only "Auto" exactly leaves out -r; any other spelling is passed on.
    row("auto in small letters is sent") << "FrameRate=auto"
        << head + video + "  -r  auto" + audio + threads + "  -s 480*320" + tail << "480*320";
    row("empty channels") << "Channels="
        << head + video + "  -acodec  aac  -ac    -ar  44100 -ab 128k  -qscale 6" + threads + "  -s 480*320" + tail << "480*320";
    // A sample rate not ending in "Hz" drops the whole "-ar" pair.
    row("sample rate without Hz") << "SampleRate=44100"
        << head + video + "  -acodec  aac  -ac  2 -ab 128k  -qscale 6" + threads + "  -s 480*320" + tail << "480*320";
    // Without "kbps" the "-b" and "-ab" pairs are both dropped, and "-qscale 6" with them.
    row("bit rates without kbps") << "VideoBitRate=1200|AudioBitRate=128"
        << head + "  -vcodec  mpeg4  -acodec  aac  -ac  2  -ar  44100" + threads + "  -s 480*320" + tail << "480*320";
    // What comes before "kbps" is sent, here nothing, so "-b k".
    row("bit rate that starts with kbps") << "VideoBitRate=kbps"
        << head + "  -vcodec  mpeg4  -b k" + audio + threads + "  -s 480*320" + tail << "480*320";
    // The base "00:01:23.45" goes out as "00:01:23"; a shorter length such as "00:01" is sent
    // whole.
    row("short clip length sent whole") << "ClipLength=00:01"
        << QString(head).replace("00:01:23", "00:01") + video + audio + threads + "  -s 480*320" + tail << "480*320";
    // Crops always go top, left, right, bottom, whatever order the job's fields were set in.
    row("crops in their order") << "CropBottom=6|CropTop=10|CropRight=4|CropLeft=2"
        << plain + "  -s 480*320  -croptop  10  -cropleft  2  -cropright  4  -cropbottom  6" + tail << "480*320";
    row("volume sent as it is") << "Volume=250"
        << plain + "  -s 480*320" + QString(tail).replace("100", "250") << "480*320";

    // The size and padding group, worked cases first.
    // Changed with the exact frame: 24 + 26 instead of 26 + 26, so the frame stays 480x320.
    row("keep original 1280x720: odd pad split into even ones") << "ZoomMode=1|Source=1280x720"
        << plain + "  -padtop 24  -padbottom 26  -s 480*270" + tail << "480*320";
    // 16:9 of 480 wide is 270 high; 50 spare gives 25 above and 25 below.
    row("16:9: odd top pad stays") << "ZoomMode=2"
        << plain + "  -padtop 25  -padbottom 25  -s 480*270" + tail << "480*320";
    // 4:3 of 320 high is about 426.7 wide, sent as 428; (480 - 428) / 2 gives 26 each side.
    row("4:3: pillarbox, odd inner width grows") << "ZoomMode=3"
        << plain + "  -padleft 26  -padright 26  -s 428*320" + tail << "480*320";
    // A 640x480 source is 4:3, so keeping it gives the same command as the 4:3 choice.
    row("keep original 640x480") << "ZoomMode=1|Source=640x480"
        << plain + "  -padleft 26  -padright 26  -s 428*320" + tail << "480*320";
    // 720x480 has the frame's own 3:2 shape, so no pads are sent.
    row("keep original, equal ratios") << "ZoomMode=1|Source=720x480" << plain + "  -s 480*320" + tail << "480*320";
    // 360 wide at 16:9 is 202.5 high, sent as 202; (320 - 202) / 2 is 59 each.
    row("16:9: a half rounds to even") << "ZoomMode=2|VideoSize=360*320"
        << plain + "  -padtop 59  -padbottom 59  -s 360*202" + tail << "360*320";
    // With "Auto" the source size is sent as "640*480" and stored back in the job as "640x480".
    row("no size: the source's, kept") << "ZoomMode=1|VideoSize=Auto" << plain + "  -s 640*480" + tail << "640x480";
    // A size written with 'x' in full screen is sent as nothing at all and left unchanged in the
    // job.
    row("x size in full screen sends nothing") << "VideoSize=480x320" << plain + tail << "480x320";
    // 480 wide at 4:3 is 360 high; (402 - 360) / 2 is 21 each.
    row("4:3: odd letterbox pad stays") << "ZoomMode=3|VideoSize=480*402"
        << plain + "  -padtop 21  -padbottom 21  -s 480*360" + tail << "480*402";
    // Changed with the exact frame: 36 + 38 instead of 38 + 38, so the frame stays 502 wide.
    row("16:9: odd pillarbox pad split into even ones") << "ZoomMode=2|VideoSize=502*240"
        << plain + "  -padleft 36  -padright 38  -s 428*240" + tail << "502*240";
    // Changed with the exact frame: 48 + 50 instead of 50 + 50, so the frame stays 100 wide.
    row("pillarbox half rounds to even") << "ZoomMode=1|Source=1x2|VideoSize=100*5"
        << plain + "  -padleft 48  -padright 50  -s 2*5" + tail << "100*5";
    // 12 wide at 16:9 is 6.75 high, sent as 8, taller than the 7-high frame; the pads stop at 0.
    row("pad never negative") << "ZoomMode=2|VideoSize=12*7"
        << plain + "  -padtop 0  -padbottom 0  -s 12*8" + tail << "12*7";
    // A zoom mode outside the known ones sends no size or pads.
    row("unknown zoom mode") << "ZoomMode=7" << plain + tail << "480*320";
    // An empty size falls back to the source's, which the 10-character bound cuts to "12345x6789".
    row("fallback cut to 10 characters") << "VideoSize=|Source=12345x67890" << plain + tail << "12345x6789";

    // What is left open: no picture, or a size that is no number, sends no size at all.
    row("keep original without a source picture") << "ZoomMode=1|Source=0x0" << plain + tail << "480*320";
    // With no picture the fallback is "0x0", stored in the job but never sent.
    row("audio only: fallback 0x0") << "ZoomMode=1|Source=0x0|VideoSize=Auto" << plain + tail << "0x0";
    row("zero height in 16:9") << "ZoomMode=2|VideoSize=480*0" << plain + tail << "480*0";
    row("not a number in full screen") << "VideoSize=big*small" << plain + tail << "big*small";
    row("not a number in 4:3") << "ZoomMode=3|VideoSize=480*" << plain + tail << "480*";

    // A bound goes to the encoder as it is, which fits the picture within it; the zoom choice
    // gives the picture its shape ("Full Screen": the bound's own, turned like the source).
    row("bound, keep original") << "ZoomMode=1|Source=3840x2160|VideoSize=\u22641920*1080"
        << plain + "  -fit 1920*1080" + tail << "\u22641920*1080";
    row("bound, 4:3") << "ZoomMode=3|VideoSize=\u22641280x720" << plain + "  -fit 1280*720  -aspect 4:3" + tail
                      << "\u22641280x720";
    // In full screen the bound's shape is turned to match a portrait source: 1920*1080 becomes
    // aspect 1080:1920.
    row("bound, full screen, portrait source") << "ZoomMode=0|Source=1080x1920|VideoSize=\u22641920*1080"
        << plain + "  -fit 1920*1080  -aspect 1080:1920" + tail << "\u22641920*1080";
    // Cropped by 200 on each side, 640x480 becomes 240x480, portrait, so the aspect is 360:640;
    // the crops still follow it.
    row("bound, full screen, portrait once cropped") << "ZoomMode=0|Source=640x480|CropLeft=200|CropRight=200|VideoSize=\u2264640*360"
        << plain + "  -fit 640*360  -aspect 360:640  -cropleft  200  -cropright  200" + tail << "\u2264640*360";
    // This channel choice is sent as "2,6".
    row("stereo, or 5.1 kept") << "Channels=2 or 5.1 Channels"
        << head + video + "  -acodec  aac  -ac  2,6  -ar  44100 -ab 128k  -qscale 6" + threads + "  -s 480*320" + tail
        << "480*320";
    // "Custom iPhone Video" raises its phone-sized bit rates for a larger picture: by the ratio
    // of the areas to the power 0.75, to the next 100 kb/s, at most 40,000 kb/s.
    row("custom: 720x480 as asked") << "ProfileName=Custom iPhone Video (*.mp4)|VideoSize=Auto|Source=720x480|ZoomMode=1"
        << plain + "  -s 720*480" + tail << "720x480";
    // The profile name matches in any case. 4K is 24 times 720x480's area; 24^0.75 is about 10.84,
    // and 2500 × 10.84 ≈ 27110 is sent as 27100k.
    row("custom: 4K raised") << "ProfileName=custom iphone video (*.mp4)|VideoSize=Auto|Source=3840x2160|VideoBitRate=2500 kbps"
        << head + "  -vcodec  mpeg4  -b 27100k" + audio + threads + tail << "3840x2160";
    // Full HD is 6 times the area; 6^0.75 ≈ 3.834 and 1200 × 3.834 ≈ 4601, sent as 4600k.
    row("custom: full HD chosen") << "ProfileName=Custom iPhone Video (*.mp4)|VideoSize=1920*1080|Source=3840x2160"
        << head + "  -vcodec  mpeg4  -b 4600k" + audio + threads + "  -s 1920*1080" + tail << "1920*1080";
    // 8K is 96 times the area; 9000 × 96^0.75 is far past 40,000, so 40000k is sent.
    row("custom: never beyond 40,000") << "ProfileName=Custom iPhone Video (*.mp4)|VideoSize=Auto|Source=7680x4320|VideoBitRate=9000 kbps"
        << head + "  -vcodec  mpeg4  -b 40000k" + audio + threads + tail << "7680x4320";
    // Any other profile keeps its rate at every size.
    row("another profile keeps its rate at 4K") << "ProfileName=Mine (*.mp4)|VideoSize=Auto|Source=3840x2160"
        << plain + tail << "3840x2160";

    // -aspect for xvid carries the size that was sent.
    row("xvid pillarbox aspect") << "VideoCodec=xvid|ZoomMode=1"
        << head + "  -vcodec  xvid  -b 1200k" + audio + threads + "  -padleft 26  -padright 26  -s 428*320  -aspect  428:320" + tail
        << "480*320";
    row("xvid full screen aspect") << "VideoCodec=xvid|VideoSize=480x320"
        << head + "  -vcodec  xvid  -b 1200k" + audio + threads + "  -aspect  480:320" + tail << "480x320";
    // With no usable size neither -s nor -aspect is sent.
    row("xvid without a usable size") << "VideoCodec=xvid|VideoSize=Auto|Source=0x0"
        << head + "  -vcodec  xvid  -b 1200k" + audio + threads + tail << "0x0";
}

// Runs one text_data row and checks the text, the size left in the job, and that the output name
// was not touched.
void TestEncoderCommand::text()
{
    QFETCH(QString, changes);
    QFETCH(QString, expected);
    QFETCH(QString, sizeAfter);
    TStartRecord job = BaseJob();
    Apply(job, changes);
    // "kvt" is passed through as the command's first argument.
    const ToolCommand cmd = BuildEncoderCommand(job, QStringLiteral("kvt"));
    QCOMPARE(cmd.text(), expected);
    QCOMPARE(job.VideoSize.text(), sizeAfter);
    QCOMPARE(job.OutputFile.text(), kOutput);

    // Where no value holds a blank, the argument list is the text's words, empty values aside:
    // the text says what is run. Neither has "-y": the encoder never replaces a file that turned
    // up at the output's name.
    QStringList args = cmd.arguments();
    // Empty values are arguments of their own but leave no word in the text, so they are dropped
    // before the comparison.
    args.removeAll(QString());
    // Splitting on blanks matches the arguments only because no value in these rows holds a blank;
    // the quotes round the paths are removed first.
    const QStringList words = QString(expected).remove(QLatin1Char('"')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY(!words.contains(QStringLiteral("-y")));
    // The text opens with the tool's name, which is not one of the arguments.
    QCOMPARE(QStringList{QStringLiteral("convcore")} + args, words);
}

// Checks the argument list itself, where values with blanks or shell characters must stay whole.
void TestEncoderCommand::arguments_data()
{
    QTest::addColumn<QString>("changes");
    QTest::addColumn<QStringList>("expected");

    const QStringList head{"kvt", "-i", kSource, "-ss", "00:00:10", "-t", "00:01:23"};
    const QStringList audio{"-acodec", "aac", "-ac", "2", "-ar", "44100", "-ab", "128k", "-qscale", "6", "-threads", "3"};
    const QStringList tail{"-s", "480*320", "-vol", "100", kOutput};

    QTest::newRow("h264 splits its piece into words")
        << "VideoCodec=h264" << head + QStringList{"-vcodec", "libx264", "-b", "1200k"} + audio + tail;
    QTest::newRow("empty values stay explicit") << "VideoCodec=|AudioCodec=|Channels="
        << head + QStringList{"-vcodec", "", "-b", "1200k", "-acodec", "", "-ac", "", "-ar", "44100", "-ab", "128k",
                              "-qscale", "6", "-threads", "3"} + tail;
    // A value with blanks stays a single argument, so it cannot add options of its own.
    QTest::newRow("a value with blanks is one argument") << "FrameRate=25 -an"
        << head + QStringList{"-vcodec", "mpeg4", "-b", "1200k", "-r", "25 -an"} + audio + tail;
    // Quotes, "$", ";" and backquotes reach the encoder as they are, since nothing runs the list
    // through a shell.
    QTest::newRow("paths are one argument each, literally")
        << "SourceFile=/media/in/my \"best\" $HOME; rm -rf ~.mp4|OutputFile=/nonexistent/a b'c`d`.mp4"
        << QStringList{"kvt", "-i", "/media/in/my \"best\" $HOME; rm -rf ~.mp4", "-ss", "00:00:10", "-t", "00:01:23",
                       "-vcodec", "mpeg4", "-b", "1200k"} + audio + QStringList{"-s", "480*320", "-vol", "100", "/nonexistent/a b'c`d`.mp4"};
    // Relative paths get "./" in front, so "-i.mp4" is not read as an option and "http:clip.mp4"
    // not as a protocol.
    QTest::newRow("relative paths cannot pass for options")
        << "SourceFile=-i.mp4|OutputFile=http:clip.mp4"
        << QStringList{"kvt", "-i", "./-i.mp4", "-ss", "00:00:10", "-t", "00:01:23", "-vcodec", "mpeg4", "-b", "1200k"}
               + audio + QStringList{"-s", "480*320", "-vol", "100", "./http:clip.mp4"};
    // Fixes the order: pads, size, aspect, crops, volume, then the output path last.
    QTest::newRow("pads, size, aspect and crops") << "VideoCodec=xvid|ZoomMode=2|CropLeft=8|Volume=0"
        << head + QStringList{"-vcodec", "xvid", "-b", "1200k"} + audio
               + QStringList{"-padtop", "25", "-padbottom", "25", "-s", "480*270", "-aspect", "480:270",
                             "-cropleft", "8", "-vol", "0", kOutput};
}

void TestEncoderCommand::arguments()
{
    QFETCH(QString, changes);
    QFETCH(QStringList, expected);
    TStartRecord job = BaseJob();
    Apply(job, changes);
    QCOMPARE(BuildEncoderCommand(job, QStringLiteral("kvt")).arguments(), expected);
}

void TestEncoderCommand::nameClash_data()
{
    // A trailing '/' makes a folder and a trailing '@' a link whose target is missing; any other
    // entry becomes a file.
    QTest::addColumn<QStringList>("existing"); // "name", "name/" a folder, "name@" a dangling link
    QTest::addColumn<QString>("output");       // relative to the test folder
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("renames");  // what the Destination cell is told, in order

    QTest::newRow("free name unchanged") << QStringList{"other.mp4"} << "clip.mp4" << ".mp4" << "clip.mp4" << QStringList{};
    QTest::newRow("taken once") << QStringList{"clip.mp4"} << "clip.mp4" << ".mp4" << "clip-1.mp4" << QStringList{"clip-1.mp4"};
    // "-1" is added to the last name tried, not counted up, so after clip-1.mp4 comes
    // clip-1-1.mp4; every name tried goes to the callback.
    QTest::newRow("taken twice") << QStringList{"clip.mp4", "clip-1.mp4"} << "clip.mp4" << ".mp4" << "clip-1-1.mp4"
                                 << QStringList{"clip-1.mp4", "clip-1-1.mp4"};
    // Only the name's own end is matched against the extension; the folder's ".mp4s" is left
    // alone.
    QTest::newRow("extension in the folder name") << QStringList{"old.mp4s/", "old.mp4s/clip.mp4"} << "old.mp4s/clip.mp4"
                                                  << ".mp4" << "old.mp4s/clip-1.mp4" << QStringList{"clip-1.mp4"};
    // Text after the job's extension is dropped before "-1" goes in.
    QTest::newRow("text after the extension is dropped") << QStringList{"a.mp4.part"} << "a.mp4.part" << ".mp4"
                                                         << "a-1.mp4" << QStringList{"a-1.mp4"};
    // A name without the job's extension keeps its own.
    QTest::newRow("name without the job's extension") << QStringList{"clip.mkv"} << "clip.mkv" << ".mp4" << "clip-1.mkv"
                                                      << QStringList{"clip-1.mkv"};
    QTest::newRow("name without any extension") << QStringList{"clip"} << "clip" << "" << "clip-1" << QStringList{"clip-1"};
    // Any entry at the name counts as taken, a folder or a link to nothing included.
    QTest::newRow("a folder takes the name") << QStringList{"clip.mp4/"} << "clip.mp4" << ".mp4" << "clip-1.mp4"
                                             << QStringList{"clip-1.mp4"};
    QTest::newRow("a dangling link takes the name") << QStringList{"clip.mp4@"} << "clip.mp4" << ".mp4" << "clip-1.mp4"
                                                    << QStringList{"clip-1.mp4"};
}

// Builds in a fresh folder holding the row's entries and checks the chosen name, the callback
// calls, the command's last word, and that the chosen name is free.
void TestEncoderCommand::nameClash()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, output);
    QFETCH(QString, ext);
    QFETCH(QString, expected);
    QFETCH(QStringList, renames);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &entry : existing) {
        const QString path = dir.filePath(entry);
        if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path));
        } else if (entry.endsWith(QLatin1Char('@'))) {
            // The link goes at the name without its '@' and points at a path never created.
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("missing-target")), path.chopped(1)));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(entry.toUtf8());
        }
    }

    TStartRecord job = BaseJob();
    job.OutputFile = dir.filePath(output);
    job.OutputExt = ext;
    QStringList told;
    // The callback receives bare file names only, never the folder.
    const ToolCommand cmd = BuildEncoderCommand(job, QStringLiteral("kvt"), [&told](const QString &name) { told << name; });
    QCOMPARE(job.OutputFile.text(), dir.filePath(expected));
    QCOMPARE(told, renames);
    QVERIFY(cmd.text().endsWith(QStringLiteral("   -vol  100   \"") + dir.filePath(expected) + QLatin1Char('"')));
    QCOMPARE(cmd.arguments().last(), dir.filePath(expected));
    // The chosen name is free, or it is the asked-for name, already free.
    QVERIFY(!QFileInfo::exists(dir.filePath(expected)) || expected == output);

    // The new name stays with the job: built again, nothing is renamed while it is free.
    told.clear();
    // The second build starts from the name the first one stored.
    BuildEncoderCommand(job, QStringLiteral("kvt"), [&told](const QString &name) { told << name; });
    QCOMPARE(job.OutputFile.text(), dir.filePath(expected));
    QVERIFY(told.isEmpty());
}

void TestEncoderCommand::nameClashKeepsFolderWithinLimit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    // A name whose stem ends in "-1" and a path of exactly 255 characters: the first candidate
    // cut back to 255 is the taken name itself, and the search must go on past it.
    const QString stem = QString(255 - folder.size() - 6, QLatin1Char('n')) + QStringLiteral("-1");
    const QString taken = folder + stem + QStringLiteral(".mp4");
    QCOMPARE(taken.size(), 255);
    QFile f(taken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();

    TStartRecord job = BaseJob();
    job.OutputFile = taken;
    QStringList told;
    BuildEncoderCommand(job, QStringLiteral("kvt"), [&told](const QString &name) { told << name; });
    const QString result = job.OutputFile.text();
    QCOMPARE(result, folder + stem.chopped(4) + QStringLiteral("-1-1.mp4"));
    QCOMPARE(result.size(), 255);
    QCOMPARE(told, (QStringList{stem + QStringLiteral(".mp4"), stem.chopped(4) + QStringLiteral("-1-1.mp4")}));
    QVERIFY(!QFileInfo::exists(result));
}

void TestEncoderCommand::nameClashWithoutRoomFails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder so long that not even "-1.mp4" fits behind it within 255 characters.
    const QString folder = dir.path() + QLatin1Char('/') + QString(250 - dir.path().size() - 2, QLatin1Char('d'))
                           + QLatin1Char('/');
    QVERIFY(QDir().mkpath(folder));
    const QString taken = folder + QStringLiteral("a.mp4");
    QCOMPARE(taken.size(), 255);
    QFile f(taken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();

    TStartRecord job = BaseJob();
    job.OutputFile = taken;
    try {
        BuildEncoderCommand(job, QStringLiteral("kvt"));
        QFAIL("an existing output was handed to the encoder");
    } catch (const EOutputNameError &e) {
        QVERIFY(e.message().contains(taken));
    }
    // When building fails nothing is written: the folder still holds only the old file.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("a.mp4")});
}

// The size worked out for "Auto" is written into the job, so later builds use it, not the source.
void TestEncoderCommand::videoSizeRewriteLasts()
{
    TStartRecord job = BaseJob();
    job.VideoSize = QStringLiteral("Auto");
    job.ZoomMode = ZoomKeepOriginal;
    QVERIFY(BuildEncoderCommand(job, QStringLiteral("kvt")).text().contains(QStringLiteral("  -s 640*480   -vol")));
    QCOMPARE(job.VideoSize.text(), QStringLiteral("640x480"));

    // The probed size no longer matters: the job keeps the size it was given.
    job.SourceWidth = 1280;
    job.SourceHeight = 720;
    // Now 1280x720 is fitted into the stored 640x480: 640x360, with (480 - 360) / 2 = 60 above and
    // below.
    QVERIFY(BuildEncoderCommand(job, QStringLiteral("kvt")).text().contains(
        QStringLiteral("  -padtop 60  -padbottom 60  -s 640*360   -vol")));
    job.ZoomMode = ZoomFullScreen;
    // In full screen an 'x' size sends no -s, and the stored size stays as it is.
    QVERIFY(!BuildEncoderCommand(job, QStringLiteral("kvt")).text().contains(QStringLiteral("-s ")));
    QCOMPARE(job.VideoSize.text(), QStringLiteral("640x480"));
}

// Runs a real conversion into a taken name holding blanks and shell characters, and checks the old
// file is kept and the new one has the asked codec, size and length.
void TestEncoderCommand::convertsForReal()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString taken = dir.filePath(QStringLiteral("my clip; $HOME.mp4"));
    QFile f(taken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();

    TStartRecord job = BaseJob();
    job.SourceFile = TestSupport::fixture(QStringLiteral("av_640x480.mp4"));
    job.StartTime = QStringLiteral("00:00:01");
    job.ClipLength = QStringLiteral("00:00:02");
    job.VideoCodec = QStringLiteral("h264");
    job.VideoBitRate = QStringLiteral("768 kbps");
    job.AudioCodec = QStringLiteral("libfaac");
    job.ZoomMode = ZoomKeepOriginal; // 640x480 into 480*320: 428*320 with 26 on either side
    job.OutputFile = taken;
    const QSettings ini(TestSupport::binDir() + QStringLiteral("/Config/clipwright.ini"), QSettings::IniFormat);
    // The ini's Tools/AccessToken value is passed where the other tests pass "kvt".
    const ToolCommand cmd = BuildEncoderCommand(job, ini.value(QStringLiteral("Tools/AccessToken")).toString());
    // The taken name gets "-1" before its extension.
    const QString written = dir.filePath(QStringLiteral("my clip; $HOME-1.mp4"));
    QCOMPARE(job.OutputFile.text(), written);

    QProcess encoder;
    encoder.setProcessChannelMode(QProcess::MergedChannels);
    // The arguments go to the process as a list, with no shell, so the odd name arrives as one
    // argument.
    encoder.start(TestSupport::privateConvcore(dir), cmd.arguments());
    QVERIFY(encoder.waitForFinished(120000));
    const QString console = QString::fromUtf8(encoder.readAll());
    QCOMPARE(encoder.exitCode(), 0);
    EncoderOutput reader(EncoderOutput::Conversion);
    // finish() gives whatever events the reader still holds once the output has ended; both
    // batches are checked together.
    QList<EncoderEvent> events = reader.feed(console);
    events += reader.finish();
    const auto has = [&events](EncoderEvent::Kind kind) {
        return std::any_of(events.cbegin(), events.cend(), [kind](const EncoderEvent &e) { return e.kind == kind; });
    };
    QVERIFY2(has(EncoderEvent::Done) && !has(EncoderEvent::Failed), qPrintable(console));

    QFile kept(taken);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The file that was at the asked name still holds exactly what the test wrote there.
    QCOMPARE(kept.readAll(), QByteArray("keep me"));
    QProcess probe;
    // Asks ffprobe for the first video stream's codec and size and the file's duration, one
    // "key=value" a line.
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                            "stream=codec_name,width,height:format=duration", "-of", "default=nw=1", written});
    QVERIFY(probe.waitForFinished(30000));
    const QString facts = QString::fromUtf8(probe.readAllStandardOutput());
    QVERIFY2(facts.contains(QStringLiteral("codec_name=h264\nwidth=480\nheight=320\n")), qPrintable(facts));
    const qsizetype at = facts.indexOf(QStringLiteral("duration="));
    QVERIFY(at >= 0);
    // The duration must lie within 0.2 s of the 2-second ClipLength.
    QVERIFY2(qAbs(facts.mid(at + 9).trimmed().toDouble() - 2.0) < 0.2, qPrintable(facts));
}

QTEST_GUILESS_MAIN(TestEncoderCommand)
#include "tst_encodercommand.moc"
