// What a recording carries beside its picture and sound, through the program's own command
// building and the real convcore: the date, place, device and the user's title stay, fields that
// the conversion makes false go; a text subtitle track marked default or forced stays in an MP4,
// and the log names every track left out. A clip under a second converts whole; a still picture
// and a file without a single sample are refused. Tiny pictures convert; a file replaced by a
// playlist after it was added is not read.

#include "convcoretest.h"

#include <QTemporaryDir>

using namespace ConvcoreTest;

namespace {

// Returns the "tags" object held under an object's "tags" key. A missing or non-object value gives
// an empty object, so every later lookup on it reads as an empty string.
QJsonObject Tags(const QJsonObject &o)
{
    return o.value(QStringLiteral("tags")).toObject();
}

// Gives the container-level tags of a probe result, from its "format" object. A result without
// "format" yields an empty object.
QJsonObject FormatTags(const QJsonObject &probed)
{
    return Tags(probed.value(QStringLiteral("format")).toObject());
}

} // namespace

// Each slot runs its own check on a row of data. All slots share m_dir as their output folder.
// Rows reuse output names, so each slot removes its output before converting.
class TestConvcoreRecording : public QObject
{
    Q_OBJECT

private slots:
    void recordingTagsKept_data();
    void recordingTagsKept();
    void subtitles_data();
    void subtitles();
    void noLengthRefused_data();
    void noLengthRefused();
    void clipUnderOneSecondWhole();
    void tinyPictures_data();
    void tinyPictures();
    void playlistInPlaceOfAddedFile();

private:
    // The shared output folder. It lives as long as the test object, so a file left by one row is
    // still there when the next row starts.
    QTemporaryDir m_dir;
};

void TestConvcoreRecording::recordingTagsKept_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("output");
    // Each entry is split at its first '='. The part before it is the key, and everything after it
    // is the expected value.
    QTest::addColumn<QStringList>("kept");       // file tags, key=value
    QTest::addColumn<QString>("trackDate");      // creation_time of each track written
    QTest::addColumn<QString>("audioLanguage");

    // Both QuickTime rows read the same source, so the same tags are expected in an MP4 output and
    // in a MOV output.
    const QStringList phone{"creation_time=2024-07-14T10:11:12.000000Z",
                            "com.apple.quicktime.creationdate=2024-07-14T12:11:12+0200",
                            "com.apple.quicktime.location.ISO6709=+48.8584+002.2945+035.000/",
                            "com.apple.quicktime.make=Apple", "com.apple.quicktime.model=iPhone 12",
                            "com.apple.quicktime.software=17.1", "title=Holiday at the tower",
                            "comment=Taken from the second floor"};
    // For a track's creation_time, the expected value is the file's own creation_time. The audio
    // track must come out tagged "fra".
    QTest::newRow("iPhone-like QuickTime into MP4") << "phone_recording.mov" << "phone.mp4" << phone
                                                    << "2024-07-14T10:11:12.000000Z" << "fra";
    QTest::newRow("iPhone-like QuickTime into QuickTime") << "phone_recording.mov" << "phone.mov" << phone
                                                          << "2024-07-14T10:11:12.000000Z" << "fra";
    // An empty audioLanguage makes the final language check skip this row.
    QTest::newRow("Android-like MP4 into MP4")
        << "android_recording.mp4" << "android.mp4"
        << QStringList{"creation_time=2023-03-05T08:09:10.000000Z", "location=+35.6586+139.7454/",
                       "com.android.manufacturer=Google", "com.android.model=Pixel 7", "com.android.version=13"}
        << "2023-03-05T08:09:10.000000Z" << "";
}

void TestConvcoreRecording::recordingTagsKept()
{
    QFETCH(QString, source);
    QFETCH(QString, output);
    QFETCH(QStringList, kept);
    QFETCH(QString, trackDate);
    QFETCH(QString, audioLanguage);
    TStartRecord job = Job(source, 320, 240, QStringLiteral("480*320"), ZoomKeepOriginal, m_dir.filePath(output));
    // Removes any earlier output, so a stale file cannot satisfy the probe checks below.
    QFile::remove(job.OutputFile);
    // The source is probed as adding it would probe it, before the conversion runs.
    QVERIFY(ProbeAsAdded(job.SourceFile).succeeded());
    const Run r = Convert(job);
    // On failure, describe() supplies the run's details as the message.
    QVERIFY2(r.succeeded(), r.describe().constData());

    const QJsonObject probed = probe(job.OutputFile);
    const QJsonObject tags = FormatTags(probed);
    // For example, "com.apple.quicktime.make=Apple" is looked up as key "com.apple.quicktime.make"
    // and must read "Apple". An absent key reads as empty and fails.
    for (const QString &tag : kept) {
        const QString key = tag.section(QLatin1Char('='), 0, 0);
        QCOMPARE(tags.value(key).toString(), tag.section(QLatin1Char('='), 1));
    }
    // What the conversion makes false is not carried over; the encoder named is the one that
    // wrote this file.
    QVERIFY2(tags.value(QStringLiteral("encoder")).toString().startsWith(QLatin1String("Lavf")),
             qPrintable(tags.value(QStringLiteral("encoder")).toString()));
    // The output must carry no "BPS" tag.
    QVERIFY(!tags.contains(QStringLiteral("BPS")));
    // The QuickTime brand "qt  " is accepted only when the output name ends in ".mov". For
    // example, phone.mp4 must carry some other brand.
    QVERIFY(tags.value(QStringLiteral("major_brand")).toString() != QLatin1String("qt  ") || output.endsWith(".mov"));
    // Both the video track and the audio track are checked. Each must carry the row's
    // creation_time and a handler_name other than the three listed.
    for (const QString &type : {QStringLiteral("video"), QStringLiteral("audio")}) {
        const QJsonObject track = Tags(stream(probed, type));
        QCOMPARE(track.value(QStringLiteral("creation_time")).toString(), trackDate);
        // Within this loop, `source` holds a handler name, not the row's source file.
        for (const char *source : {"Core Media Video", "Core Media Audio", "VideoHandle"})
            QVERIFY(track.value(QStringLiteral("handler_name")).toString() != QLatin1String(source));
    }
    // Runs only for rows that name a language.
    if (!audioLanguage.isEmpty())
        QCOMPARE(Tags(stream(probed, QStringLiteral("audio"))).value(QStringLiteral("language")).toString(), audioLanguage);
}

void TestConvcoreRecording::subtitles_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("subtitle");    // codec, language and mark of the track written; empty: none
    QTest::addColumn<QStringList>("notes");   // the log's lines about what was left out

    // The source's text tracks are 2 and 3. Only the track marked default is written, so the log
    // must name track 3.
    QTest::newRow("default text track into MP4")
        << "subtitles_default.mkv" << "subs.mp4" << "mov_text eng default"
        << QStringList{"Note: subtitle track 3 (ass, fra) is left out: one text track is kept, the first marked "
                       "default or forced"};
    QTest::newRow("forced text track into MP4")
        << "subtitles_forced.mkv" << "forced.mp4" << "mov_text fra forced"
        << QStringList{"Note: subtitle track 2 (subrip, eng) is left out: one text track is kept, the first marked "
                       "default or forced"};
    QTest::newRow("default text track into Matroska")
        << "subtitles_default.mkv" << "subs.mkv" << "subrip eng default"
        << QStringList{"Note: subtitle track 3 (ass, fra) is left out: one text track is kept, the first marked "
                       "default or forced"};
    // With xvid into AVI, no subtitle track is written. Both text tracks appear in the log, in
    // track order.
    QTest::newRow("AVI holds none")
        << "subtitles_default.mkv" << "subs.avi" << ""
        << QStringList{"Note: subtitle track 2 (subrip, eng) is left out: this type of output file holds no subtitles",
                       "Note: subtitle track 3 (ass, fra) is left out: this type of output file holds no subtitles"};
    // A picture that is only a cover stays out: the output has no video, as before.
    QTest::newRow("cover picture") << "cover_art.mp3" << "cover.mp4" << ""
                                   << QStringList{"Note: the cover picture (track 1) is left out"};
}

void TestConvcoreRecording::subtitles()
{
    QFETCH(QString, source);
    QFETCH(QString, output);
    QFETCH(QString, subtitle);
    QFETCH(QStringList, notes);
    TStartRecord job = Job(source, 320, 240, QStringLiteral("480*320"), ZoomKeepOriginal, m_dir.filePath(output));
    // A two-second clip keeps each conversion short.
    job.ClipLength = QStringLiteral("00:00:02");
    // Only the AVI row switches the video codec.
    if (output.endsWith(QLatin1String(".avi")))
        job.VideoCodec = QStringLiteral("xvid");
    QFile::remove(job.OutputFile);
    QVERIFY(ProbeAsAdded(job.SourceFile).succeeded());
    const Run r = Convert(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    // Only log lines that start "Note: subtitle" or "Note: the cover" are kept. They must equal
    // the row's notes exactly, in count and order.
    QCOMPARE(r.lines.filter(QRegularExpression(QStringLiteral("^Note: (subtitle|the cover)"))), notes);
    // Checked over the whole log text, so any failure word anywhere fails the row.
    for (const QString &word : failureWords())
        QVERIFY2(!r.text.contains(word), qPrintable(word));

    const QJsonObject probed = probe(job.OutputFile);
    // An empty object here is taken to mean no subtitle track was written.
    const QJsonObject s = stream(probed, QStringLiteral("subtitle"));
    const QJsonObject marks = s.value(QStringLiteral("disposition")).toObject();
    // The mark reads "forced" whenever the forced flag is non-zero, and "default" otherwise. A
    // track marked neither therefore still reads "default". For example, the MP4 default row gives
    // "mov_text eng default".
    const QString written = s.isEmpty() ? QString()
        : QStringLiteral("%1 %2 %3").arg(s.value(QStringLiteral("codec_name")).toString(),
                                         Tags(s).value(QStringLiteral("language")).toString(),
                                         marks.value(QStringLiteral("forced")).toInt() ? QStringLiteral("forced")
                                                                                        : QStringLiteral("default"));
    // For rows that expect "", there must be no subtitle stream at all.
    QCOMPARE(written, subtitle);
    // Marked as it was (an MP4's one subtitle track is also its enabled, default one).
    if (subtitle.endsWith(QLatin1String("default")))
        QCOMPARE(marks.value(QStringLiteral("forced")).toInt(), 0);
    else if (!subtitle.isEmpty() && !output.endsWith(QLatin1String(".mp4")))
        QCOMPARE(marks.value(QStringLiteral("default")).toInt(), 0);
    // Only the cover row checks that no video stream was written.
    if (source == QLatin1String("cover_art.mp3"))
        QVERIFY(stream(probed, QStringLiteral("video")).isEmpty());
}

void TestConvcoreRecording::noLengthRefused_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("reason");
    // The reason column must match a whole log line exactly.
    QTest::newRow("still picture") << "still_picture.png" << "Error: the input is a still picture: it has no length to convert";
    QTest::newRow("no samples") << "no_samples.wav" << "Error: the input has no length: it holds no sound or picture to play";
}

void TestConvcoreRecording::noLengthRefused()
{
    QFETCH(QString, source);
    QFETCH(QString, reason);
    // Only the adding probe runs here; no conversion is attempted.
    const Run r = ProbeAsAdded(TestSupport::fixture(source));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.lines.contains(reason), r.describe().constData());
    // No "Duration:" line may appear, so the probe reports no length at all.
    QVERIFY(!r.text.contains(QLatin1String("Duration:")));
}

void TestConvcoreRecording::clipUnderOneSecondWhole()
{
    // Its length shows as 00:00:00, the length the job is given, and still it is one.
    const Run added = ProbeAsAdded(TestSupport::fixture("clip_0.5s.mp4"));
    // The probe of the half-second clip must succeed before its text is checked.
    QVERIFY2(added.succeeded(), added.describe().constData());
    // The two leading spaces match the indented Duration line, and the ".5" shows the length below
    // one second.
    QVERIFY2(added.text.contains(QLatin1String("  Duration: 00:00:00.5")), added.describe().constData());

    TStartRecord job = Job(QStringLiteral("clip_0.5s.mp4"), 320, 240, QStringLiteral("480*320"), ZoomKeepOriginal,
                           m_dir.filePath(QStringLiteral("short.mp4")));
    // This is the length as the job receives it from the probe: half a second shown in whole
    // seconds becomes 00:00:00.
    job.ClipLength = QStringLiteral("00:00:00");
    QFile::remove(job.OutputFile);
    const Run r = Convert(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    const double length = duration(probe(job.OutputFile));
    // The window of 0.45 to 0.6 s accepts the whole 0.5 s clip, give or take a frame.
    QVERIFY2(length >= 0.45 && length <= 0.6, qPrintable(QString::number(length)));

    // A length of zero for a file that goes on past its first second still converts nothing.
    TStartRecord longer = Job(QStringLiteral("marks_320x240.mp4"), 320, 240, QStringLiteral("480*320"), ZoomKeepOriginal,
                              m_dir.filePath(QStringLiteral("zero.mp4")));
    // The same zero length is given for a source that runs well past one second.
    longer.ClipLength = QStringLiteral("00:00:00");
    QFile::remove(longer.OutputFile);
    const Run zero = Convert(longer);
    // The zero-length job must fail with exit code 1, name the -t length in its error, and leave
    // no output file.
    QCOMPARE(zero.exitCode, 1);
    QVERIFY2(zero.lines.contains(QStringLiteral("Error: nothing to convert: the length (-t) is zero")), zero.describe().constData());
    QVERIFY(!QFile::exists(longer.OutputFile));
}

void TestConvcoreRecording::tinyPictures_data()
{
    QTest::addColumn<QString>("source");
    // Chooses whether the job goes through adding (a probe) before conversion; it is passed to
    // AddedOrNot.
    QTest::addColumn<bool>("probed");
    QTest::newRow("2x2, added first") << "tiny_2x2.mp4" << true;
    QTest::newRow("8x6, added first") << "tiny_8x6.mp4" << true;
    // The same 2x2 file, converted without ever being probed.
    QTest::newRow("2x2, never probed") << "tiny_2x2.mp4" << false;
}

void TestConvcoreRecording::tinyPictures()
{
    QFETCH(QString, source);
    QFETCH(bool, probed);
    // A zero source size and "Auto" output size are given. The test then expects only that a video
    // stream comes out.
    TStartRecord job = Job(source, 0, 0, QStringLiteral("Auto"), ZoomKeepOriginal, m_dir.filePath(QStringLiteral("tiny.mp4")));
    QFile::remove(job.OutputFile);
    // AddedOrNot gets the probed flag and the folder, and must report success.
    QVERIFY(AddedOrNot(job, probed, m_dir.path()));
    const Run r = Convert(job);
    QVERIFY2(r.succeeded(), r.describe().constData());
    // The output must hold a video stream, however small the source picture.
    QVERIFY(!stream(probe(job.OutputFile), QStringLiteral("video")).isEmpty());
}

void TestConvcoreRecording::playlistInPlaceOfAddedFile()
{
    // Added as a clip, then replaced (a new file under the same name) by a playlist naming
    // another file on this computer before the conversion starts.
    const QString clip = m_dir.filePath(QStringLiteral("holiday.mp4"));
    // QFile::copy will not overwrite an existing file, so any copy left from an earlier run is
    // removed first.
    QFile::remove(clip);
    QVERIFY(QFile::copy(TestSupport::fixture("av_640x480.mp4"), clip));
    // The real clip is probed as added while it is still a media file.
    QVERIFY(ProbeAsAdded(clip).succeeded());
    const QString named = m_dir.filePath(QStringLiteral("named.ts"));
    // Remuxes the fixture into a transport stream with -c copy, giving the playlist a readable
    // target. -nostdin keeps ffmpeg from reading the terminal.
    QVERIFY(runProgram(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-i"),
                                                  TestSupport::fixture("av_640x480.mp4"), QStringLiteral("-c"),
                                                  QStringLiteral("copy"), named})
                .succeeded());
    // The clip is deleted and a new file is written under the same name, so the path now holds a
    // different file.
    QVERIFY(QFile::remove(clip));
    QFile playlist(clip);
    QVERIFY(playlist.open(QIODevice::WriteOnly));
    // A one-entry HLS playlist whose only segment is named.ts, given by its path.
    playlist.write(QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\n%1\n#EXT-X-ENDLIST\n").arg(named).toUtf8());
    playlist.close();

    // The job gets no source through Job. SourceFile is then set to the path that was probed,
    // which now holds the playlist.
    TStartRecord job = Job(QString(), 640, 480, QStringLiteral("480*320"), ZoomKeepOriginal,
                           m_dir.filePath(QStringLiteral("holiday-out.mp4")));
    job.SourceFile = clip;
    QFile::remove(job.OutputFile);
    const Run r = Convert(job);
    // The conversion must exit with 1, report an unreadable input, and write no output file.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.text.contains(QLatin1String("Error: the input is not a media file that can be read")), r.describe().constData());
    QVERIFY(!QFile::exists(job.OutputFile));
}

// Runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestConvcoreRecording)
#include "tst_convcore_recording.moc"
