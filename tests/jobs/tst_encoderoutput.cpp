/*
 * Tests the parsing of encoder output. EncoderOutput turns conversion or probe text into a list of
 * events: duration, picture size, progress, done and failed. The text can be fed as strings or raw
 * bytes, split into chunks anywhere, and the parser also keeps a failure reason. ParseProbeOutput
 * turns a probe's whole output into a duration, a picture size and a rejection flag with its word.
 * Local helpers render each event as a short string, so expected results are plain string lists.
 * The tests cover word matching for each reader, skipping of quoted file names, splits at any byte
 * or character, holding an unended last line until finish, and a run of the test-support encoder
 * on fixture files.
 */
#include "base/clocktext.h"
#include "jobs/addfile.h"
#include "jobs/encoderoutput.h"
#include "testsupport.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What a successful conversion prints, "\r" between progress lines as ffmpeg does.
const QString kSuccess = QStringLiteral(
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/media/in/x.mp4':\n"
    "  Duration: 00:00:04.00, start: 0.000000, bitrate: 2355 kb/s\n"
    "  Resolution:  640x 480\n"
    "frame=   50 fps= 25 time=2.00 bitrate= 512.3kbits/s\r"
    "frame=  100 fps= 25 time=4.00 bitrate= 512.3kbits/s\r\n"
    "video:120kB audio:30kB global headers:0kB muxing overhead: 1.2%\n");

// Each event kind gets one text. A PictureSize event with non-empty text means the size could not
// be read, so that text is shown after "bad size"; otherwise width and height are shown. Progress
// shows the seconds field as given.
QString Describe(const EncoderEvent &e)
{
    switch (e.kind) {
    case EncoderEvent::Duration: return QStringLiteral("duration ") + e.text;
    case EncoderEvent::PictureSize:
        return e.text.isEmpty() ? QStringLiteral("size %1x%2").arg(e.width).arg(e.height) : QStringLiteral("bad size ") + e.text;
    case EncoderEvent::Progress: return QStringLiteral("progress %1").arg(e.seconds);
    case EncoderEvent::Done: return QStringLiteral("done");
    case EncoderEvent::Failed: return QStringLiteral("failed ") + e.text;
    }
    // Reached only for a kind the switch does not list, which gives an empty string.
    return QString();
}

// Keeps the event order, so comparisons also check the order in which events were emitted.
QStringList Describe(const QList<EncoderEvent> &events)
{
    QStringList out;
    for (const EncoderEvent &e : events)
        out << Describe(e);
    return out;
}

// The whole text goes in one feed, and finish's events are appended. Finish flushes a last line
// with no line end, so "time=3.00 bitrate=" alone yields its progress only from finish.
QList<EncoderEvent> ReadAll(EncoderOutput::Reader reader, const QString &text)
{
    EncoderOutput out(reader);
    QList<EncoderEvent> events = out.feed(text);
    return events + out.finish();
}

} // namespace

// Lets the Reader enum serve as a QTest data column.
Q_DECLARE_METATYPE(EncoderOutput::Reader)

class TestEncoderOutput : public QObject
{
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void splitAnywhere();
    void badBytesSplitAnywhere_data();
    void badBytesSplitAnywhere();
    void lastLineWaitsForFinish();
    void failureReason_data();
    void failureReason();
    void probe_data();
    void probe();
    void probeSizeNotNumber();
    void probeForReal_data();
    void probeForReal();
};

void TestEncoderOutput::lines_data()
{
    QTest::addColumn<EncoderOutput::Reader>("reader");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("events");
    // Conversion and probe readers have different failure words; the rows below check each against
    // the other's words.
    const auto conv = EncoderOutput::Conversion;
    const auto probe = EncoderOutput::Probe;

    QTest::newRow("successful conversion") << conv << kSuccess
        << QStringList{"duration 00:00:04", "size 640x480", "progress 2", "progress 4", "done"};
    // Progress keeps only the whole seconds: 12.34 becomes 12.
    QTest::newRow("whole seconds of the progress text") << conv << "time=12.34 bitrate=" << QStringList{"progress 12"};
    QTest::newRow("blanks before the seconds") << conv << "time=  7.00 bitrate=" << QStringList{"progress 7"};
    // "time=" is read only when "bitrate" follows it, so the same fields in the other order give
    // nothing.
    QTest::newRow("bitrate before time") << conv << "frame= 1 bitrate= 1.0kbits/s time=3.00 " << QStringList{};
    QTest::newRow("no bitrate") << conv << "time=3.00" << QStringList{};
    // A clock-style time is not a whole number of seconds, so no progress is emitted.
    QTest::newRow("clock text is no whole number") << conv << "time=00:00:02.00 bitrate=" << QStringList{};
    QTest::newRow("progress then done in one line") << conv << "time=4.00 bitrate= global" << QStringList{"progress 4", "done"};
    // One line can yield several events. "done" comes before "failed" here and also in the
    // quoted-error row below, where "Error" comes first in the text, so the order follows the
    // event kind and not the position.
    QTest::newRow("done then failed in one line") << conv << "global Error" << QStringList{"done", "failed Error"};
    // Only one failure is reported per line, named by the earliest word: "Error" precedes
    // "Unknown".
    QTest::newRow("the earliest failure word is named") << conv << "Error: Unknown encoder 'x'"
        << QStringList{"failed Error"};
    QTest::newRow("lower-case incorrect fails a conversion") << conv << "incorrect codec parameters"
        << QStringList{"failed incorrect"};
    QTest::newRow("Could not fails a conversion") << conv << "Could not write header" << QStringList{"failed Could not"};
    // Matching is case-sensitive: lower-case "error" does not fail, though "incorrect" does,
    // because it is listed lower-case.
    QTest::newRow("case as written") << conv << "error: unknown" << QStringList{};
    QTest::newRow("probe words do not fail a conversion") << conv << "Unsupported codec; no such file" << QStringList{};
    QTest::newRow("Error does not reject a probe") << probe << "Error: something" << QStringList{};
    QTest::newRow("Unsupported rejects a probe") << probe << "Unsupported codec" << QStringList{"failed Unsupported"};

    // The quoted file name is not the encoder's word; the rest of such a line, and quotes in any
    // other line, still are.
    QTest::newRow("words inside the input name") << conv
        << "Input #0, mov, from '/v/global Error time=1.00 bitrate Duration: 99:99:99 Resolution: 9999x9999.mp4':"
        << QStringList{};
    // The apostrophe in "it's" does not end the skipped name early; if it did, "global" after it
    // would give done.
    QTest::newRow("words inside the output name") << conv << "Output #0, mp4, to '/o/Unknown it's global.mp4':"
                                                  << QStringList{};
    // Leading blanks before "Input" still mark the line as an input line.
    QTest::newRow("words inside the input name, probe") << probe << "  Input #0, mp3, from '/m/Unknown Artist.mp3':"
                                                         << QStringList{};
    QTest::newRow("word outside the quotes of an input line") << conv << "Input #0, Unknown, from 'x.mp4':"
                                                              << QStringList{"failed Unknown"};
    // Quotes are skipped only in Input/Output lines, so "global" inside this path still gives
    // done.
    QTest::newRow("quotes in an error line are searched") << conv << "Error: cannot open '/v/global.mp4'"
                                                          << QStringList{"done", "failed Error"};
}

void TestEncoderOutput::lines()
{
    QFETCH(EncoderOutput::Reader, reader);
    QFETCH(QString, text);
    QFETCH(QStringList, events);
    // Compares rendered texts, so a failing row prints readable events.
    QCOMPARE(Describe(ReadAll(reader, text)), events);
}

void TestEncoderOutput::splitAnywhere()
{
    // Multi-byte characters and "\r\n" pairs are cut at every byte; the events do not change.
    const QString text = kSuccess + QStringLiteral("Input #1, mp4, from '/v/\u00e9\u2603\U0001F39E.mp4':\r\n")
                         + QStringLiteral("  Resolution:   \u00bd\u2603x 480\r\nError: \u2603 no space\n");
    const QStringList whole = Describe(ReadAll(EncoderOutput::Conversion, text));
    QCOMPARE(whole, (QStringList{"duration 00:00:04", "size 640x480", "progress 2", "progress 4", "done",
                                 QString::fromUtf8("bad size \u00bd\u2603"), "failed Error"}));

    const QByteArray bytes = text.toUtf8();
    // The cut runs to bytes.size() inclusive, so an empty first or second chunk is covered too.
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        EncoderOutput out(EncoderOutput::Conversion);
        QList<EncoderEvent> events = out.feedBytes(bytes.left(cut));
        events += out.feedBytes(bytes.mid(cut));
        events += out.finish();
        QVERIFY2(Describe(events) == whole, qPrintable(QStringLiteral("cut at byte %1").arg(cut)));
    }
    // Feeding one byte per call splits every multi-byte character and every "\r\n" pair across
    // calls.
    EncoderOutput byByte(EncoderOutput::Conversion);
    QList<EncoderEvent> events;
    for (const char c : bytes)
        events += byByte.feedBytes(QByteArray(1, c));
    events += byByte.finish();
    QCOMPARE(Describe(events), whole);
    // Cuts at every UTF-16 index, including between the two halves of the surrogate pair.
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        EncoderOutput out(EncoderOutput::Conversion);
        QList<EncoderEvent> events = out.feed(text.left(cut));
        events += out.feed(text.mid(cut));
        events += out.finish();
        QCOMPARE(Describe(events), whole);
    }
}

void TestEncoderOutput::badBytesSplitAnywhere_data()
{
    // Bytes that are no UTF-8, cut between reads right after them: the byte that follows is kept.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("lead byte before a line end") << QByteArray("Error: bad \xf3\ntime=2.00 bitrate=1\n")
                                                 << QStringList{"failed Error", "progress 2"};
    // The explicit length 13 keeps the embedded zero bytes, which would otherwise end the literal.
    QTest::newRow("lead byte before zero bytes") << QByteArray("Error: x\xf3\x00\x00y\n", 13)
                                                 << QStringList{"failed Error"};
    // An incomplete multi-byte sequence directly before "\n" must not swallow the line end, or the
    // two lines would merge.
    QTest::newRow("cut character before a line end") << QByteArray("Unable \xe2\x98\nframe time=3.00 bitrate\r")
                                                     << QStringList{"failed Unable", "progress 3"};
}

void TestEncoderOutput::badBytesSplitAnywhere()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, events);
    EncoderOutput whole(EncoderOutput::Conversion);
    // The reference comes from one feed. Later cuts must match the whole event structs, not just
    // their texts, and the same failure reason.
    QList<EncoderEvent> expected = whole.feedBytes(bytes);
    expected += whole.finish();
    QCOMPARE(Describe(expected), events);
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        EncoderOutput out(EncoderOutput::Conversion);
        QList<EncoderEvent> got = out.feedBytes(bytes.left(cut));
        got += out.feedBytes(bytes.mid(cut));
        got += out.finish();
        QVERIFY2(got == expected, qPrintable(QStringLiteral("cut at byte %1").arg(cut)));
        QVERIFY2(out.failureReason() == whole.failureReason(), qPrintable(QStringLiteral("cut at byte %1").arg(cut)));
    }
}

void TestEncoderOutput::lastLineWaitsForFinish()
{
    EncoderOutput out(EncoderOutput::Conversion);
    // The "\r" ends the progress line, so only its event comes back. "Error: disk fu" has no line
    // end yet and is held.
    QVERIFY(out.feed(QStringLiteral("frame=  9 time=3.00 bitrate= 1k\rError: disk fu")).size() == 1);
    QCOMPARE(Describe(out.feed(QStringLiteral("ll"))), QStringList{});
    // Only finish completes the held line "Error: disk full".
    QCOMPARE(Describe(out.finish()), QStringList{"failed Error"});
    // Finish empties the held text, so a second call yields nothing.
    QCOMPARE(Describe(out.finish()), QStringList{});
}

void TestEncoderOutput::probe_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("rejected");
    QTest::addColumn<QString>("word");

    const QString input = QStringLiteral("Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/media/in/x.mp4':\n");
    // The duration is the 8 characters after "Duration: ": "00:01:23.45" gives "00:01:23".
    const QString duration = QStringLiteral("  Duration: 00:01:23.45, start: 0.000000, bitrate: 2355 kb/s\n");
    // Numbers are right-aligned in four places, so blanks before them are skipped.
    const QString picture = QStringLiteral("  Resolution: 1280x 720\n");
    const QString good = input + duration + picture;

    QTest::newRow("usable file") << good << "00:01:23" << 1280 << 720 << false << "";
    // Empty output is not rejected, and the duration stays "--:--:--" with a 0x0 size.
    QTest::newRow("nothing written: added, unknown") << "" << "--:--:--" << 0 << 0 << false << "";
    // Input without a Duration line is rejected, yet the size is still read.
    QTest::newRow("no duration") << input + picture << "--:--:--" << 1280 << 720 << true << "";
    // 0.04 seconds truncates to "00:00:00", which counts as no duration and is rejected.
    QTest::newRow("zero duration") << input + "  Duration: 00:00:00.04, start: 0\n" + picture << "00:00:00" << 1280 << 720
                                   << true << "";
    QTest::newRow("audio only: no picture") << input + duration << "00:01:23" << 0 << 0 << false << "";
    // A later input's zero duration neither replaces the first one nor causes rejection.
    QTest::newRow("first duration counts") << good + "Input #1, x, from 'y':\n  Duration: 00:00:00.00\n" << "00:01:23"
                                           << 1280 << 720 << false << "";
    QTest::newRow("other 8 characters taken as they stand") << input + "  Duration: N/A, start: 0\n" << "N/A, sta" << 0 << 0
                                                            << false << "";
    QTest::newRow("numbers right-aligned in four") << input + duration + "  Resolution:   64x  48\n" << "00:01:23" << 64
                                                   << 48 << false << "";
    // A rejection word after good output sets rejectWord to that word and keeps the duration and
    // size already read.
    for (const char *word : {"Unknown", "no such file", "Incorrect", "no file", "Unable", "Unsupported"})
        QTest::addRow("rejected by %s", word) << good + word + " format\n" << "00:01:23" << 1280 << 720 << true << word;
    QTest::newRow("Error is no rejection word") << good + "Error: odd\n" << "00:01:23" << 1280 << 720 << false << "";
    QTest::newRow("lower case is no rejection word") << good + "unknown\n" << "00:01:23" << 1280 << 720 << false << "";
    // Rejection words inside the quoted name are ignored; with no Resolution line, the size stays
    // 0x0.
    QTest::newRow("rejection word in the file name") << "Input #0, mp3, from '/m/Unknown Artist - no file.mp3':\n" + duration
                                                     << "00:01:23" << 0 << 0 << false << "";
    QTest::newRow("duration word in the file name")
        << "Input #0, mp4, from '/v/Duration: 99:99:99 Resolution: 9x9.mp4':\n" + duration + picture << "00:01:23" << 1280
        << 720 << false << "";
}

void TestEncoderOutput::probe()
{
    QFETCH(QString, output);
    const ProbeResult r = ParseProbeOutput(output);
    QTEST(r.duration, "duration");
    QTEST(r.width, "width");
    QTEST(r.height, "height");
    QTEST(r.rejected, "rejected");
    QTEST(r.rejectWord, "word");
}

void TestEncoderOutput::probeSizeNotNumber()
{
    // The width field "6a0" has a letter in it, so reading it as an integer fails.
    const QString output = QStringLiteral("  Duration: 00:00:04.00, start: 0\n  Resolution:  6a0x 480\n");
    try {
        ParseProbeOutput(output);
        QFAIL("a picture size that is no number was accepted");
    } catch (const EConvertError &e) {
        // The error is an EConvertError whose message quotes the field text.
        QCOMPARE(e.message(), QStringLiteral("'6a0' is not a valid integer value"));
    }
    // A rejected file is refused for that; its size is never read.
    QVERIFY(ParseProbeOutput(output + QStringLiteral("Unable to open\n")).rejected);
}

void TestEncoderOutput::probeForReal_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("rejected");

    QTest::newRow("video and audio") << "av_640x480.mp4" << "00:00:04" << 640 << 480 << false;
    // The fixture's encoder rounds its width down to an even 852.
    QTest::newRow("width not a multiple of 16") << "wide_852x480.mkv" << "00:00:02" << 852 << 480 << false;
    QTest::newRow("audio only") << "audio_only.m4a" << "00:00:03" << 0 << 0 << false;
    // A file that is not media, and an empty file, both give no duration and rejection.
    QTest::newRow("text file") << "not_media.avi" << "--:--:--" << 0 << 0 << true;
    QTest::newRow("empty file") << "zero.mp4" << "--:--:--" << 0 << 0 << true;
}

void TestEncoderOutput::probeForReal()
{
    QFETCH(QString, file);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The ini beside the test binaries supplies the Tools/AccessToken value that ProbeCommand
    // takes.
    const QSettings ini(TestSupport::binDir() + QStringLiteral("/Config/clipwright.ini"), QSettings::IniFormat);
    const ToolCommand cmd = ProbeCommand(ini.value(QStringLiteral("Tools/AccessToken")).toString(),
                                         TestSupport::fixture(file), dir.filePath(QStringLiteral("scratch.wmv")));
    QProcess encoder;
    // Merged channels let the parser see text on either stdout or stderr.
    encoder.setProcessChannelMode(QProcess::MergedChannels);
    encoder.start(TestSupport::privateConvcore(dir), cmd.arguments());
    // The test fails if the tool has not finished within 60 seconds.
    QVERIFY(encoder.waitForFinished(60000));
    const QString output = QString::fromUtf8(encoder.readAll());
    // Empty output would pass as "not rejected", so it is refused here first.
    QVERIFY(!output.isEmpty());

    const ProbeResult r = ParseProbeOutput(output);
    QTEST(r.duration, "duration");
    QTEST(r.width, "width");
    QTEST(r.height, "height");
    QFETCH(bool, rejected);
    // On a mismatch, the tool's whole output is printed.
    QVERIFY2(r.rejected == rejected, qPrintable(output));
}

// Why a conversion failed, in one line: the encoder's "Error:" text, else the line that failed.
void TestEncoderOutput::failureReason_data()
{
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QString>("reason");
    // The reason is the text after "Error:", trimmed: "No such file or directory".
    QTest::newRow("error line") << QStringList{"frame=1 time=0.04 bitrate=1\r", "Error: No such file or directory\n"}
                                << "No such file or directory";
    // The prefix split across reads is still found, and runs of blanks inside the reason collapse
    // to one.
    QTest::newRow("split between reads") << QStringList{"Err", "or:   cannot   open\r\n"} << "cannot open";
    // With no "Error:" line, the whole failing line is the reason.
    QTest::newRow("word without Error:") << QStringList{"Unknown encoder 'libfoo'\n"} << "Unknown encoder 'libfoo'";
    // A later "Error:" line replaces a reason already taken from a failure word.
    QTest::newRow("Error: wins over an earlier word")
        << QStringList{"Could not write header\n", "Error: the output folder is gone\n"} << "the output folder is gone";
    // Output with no failure leaves the reason empty.
    QTest::newRow("success") << QStringList{kSuccess} << "";
}

void TestEncoderOutput::failureReason()
{
    QFETCH(QStringList, chunks);
    EncoderOutput reader(EncoderOutput::Conversion);
    for (const QString &chunk : chunks)
        reader.feed(chunk);
    // Finish is called so that a reason on an unended last line would still count.
    reader.finish();
    QTEST(reader.failureReason(), "reason");
}

// Builds a main that runs the test class without a GUI application.
QTEST_GUILESS_MAIN(TestEncoderOutput)
#include "tst_encoderoutput.moc"
