// What convcore prints, read the way the program reads it: the probe lines, progress, the end
// of a run, failures, and the access word.

#include "convcoretest.h"
#include "platform/filemove.h"

#include <QTemporaryDir>

using namespace ConvcoreTest;

namespace {

// The program's readings (probe: duration and picture size; run: whole seconds of progress).
QString programDuration(const QString &out)
{
    // Finds the first "Duration:" anywhere in the text and skips its nine characters plus one
    // blank, so "  Duration: 00:00:04.03, start: ..." gives the eight characters "00:00:04". With
    // no such word it gives "--:--:--", the value badInput expects from every failed run.
    const qsizetype p = out.indexOf(QLatin1String("Duration:"));
    return p < 0 ? QStringLiteral("--:--:--") : out.mid(p + 10, 8);
}

// Cuts the two fixed-width fields after the first "Resolution:". Eleven letters plus a blank put
// the width at p+12, four characters wide; the "x" sits at p+16, and the height starts at p+17. So
// "  Resolution:  640x 480" reads " 640" and " 480", trimmed to 640 and 480. Without the word it
// gives {0, 0}.
QPair<int, int> programResolution(const QString &out)
{
    const qsizetype p = out.indexOf(QLatin1String("Resolution:"));
    if (p < 0)
        return {0, 0};
    return {out.mid(p + 12, 4).trimmed().toInt(), out.mid(p + 17, 4).trimmed().toInt()};
}

QString programSeconds(const QString &chunk)
{
    const qsizetype p = chunk.indexOf(QLatin1String("time="));
    const qsizetype q = chunk.indexOf(QLatin1String("bitrate"));
    if (p < 0 || q - p - 9 <= 0)
        return {};
    return chunk.mid(p + 5, q - p - 9);
}

// Checks every word of the suite's failure list against the whole output, and quotes the word and
// the text when one is found.
void verifyNoFailureWords(const QString &text)
{
    for (const QString &w : failureWords())
        QVERIFY2(!text.contains(w), qPrintable(QStringLiteral("\"%1\" in:\n%2").arg(w, text)));
}

// The middle of a conversion command shared by several tests. Its "-t 00:00:05" caps the run at
// five seconds, which is why conversionLines expects the last progress reading to be 4 or 5.
const QString kConvertMiddle = QStringLiteral(
    "-ss 00:00:00 -t 00:00:05 -vcodec libx264 -y -b 768k -acodec libfaac -ac 2 -ar 44100 -ab 128k -qscale 6 "
    "-threads 3 -s 320*240 -vol 100");

} // namespace

// A QtTest class: each private slot is one test, and each slot with a _data partner runs once per
// row that the partner adds.
class TestConvcoreProtocol : public QObject
{
    Q_OBJECT

private slots:
    void probeLines_data();
    void probeLines();
    void badInput_data();
    void badInput();
    void refusedRequests_data();
    void refusedRequests();
    void conversionLines();
    void conversionDescribesInputLikeProbe_data();
    void conversionDescribesInputLikeProbe();
    void namesThatLookLikeWords_data();
    void namesThatLookLikeWords();
    void existingOutput();
    void wrongAccessWord_data();
    void wrongAccessWord();
    void settingsFromOwnFolder();
};

// A width and height of 0 mark a source with no picture, where no Resolution line may appear. Some
// expected sizes are the shown picture rather than the stored one. The 4:3 MPEG-2 stored at 576
// lines is expected at 576 * 4 / 3 = 768 wide. The file turned by its display matrix swaps 320x240
// to 240x320.
void TestConvcoreProtocol::probeLines_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("mp4 640x480") << "av_640x480.mp4" << "mov,mp4,m4a,3gp,3g2,mj2" << "00:00:04" << 640 << 480;
    QTest::newRow("mp4 1280x720") << "av_1280x720.mp4" << "mov,mp4,m4a,3gp,3g2,mj2" << "00:00:03" << 1280 << 720;
    QTest::newRow("avi") << "av_320x240.avi" << "avi" << "00:00:02" << 320 << 240;
    QTest::newRow("odd mkv") << "odd_853x481.mkv" << "matroska,webm" << "00:00:02" << 853 << 481;
    QTest::newRow("video only") << "video_only.mp4" << "mov,mp4,m4a,3gp,3g2,mj2" << "00:00:02" << 640 << 480;
    QTest::newRow("mp3, no picture") << "audio_only.mp3" << "mp3" << "00:00:03" << 0 << 0;
    QTest::newRow("m4a, no picture") << "audio_only.m4a" << "mov,mp4,m4a,3gp,3g2,mj2" << "00:00:03" << 0 << 0;
    QTest::newRow("mp3 with a cover picture") << "cover_art.mp3" << "mp3" << "00:00:02" << 0 << 0;
    QTest::newRow("VBR mp3, length guessed from the bit rate") << "vbr_no_header.mp3" << "mp3" << "00:00:14" << 0 << 0;
    QTest::newRow("interlaced MPEG-2, 4:3") << "interlaced_720x576.mpg" << "mpeg" << "00:00:02" << 768 << 576;
    QTest::newRow("turned by its display matrix") << "sideways_320x240.mp4" << "mov,mp4,m4a,3gp,3g2,mj2" << "00:00:02" << 240 << 320;
}

void TestConvcoreProtocol::probeLines()
{
    QFETCH(QString, fixture);
    QFETCH(QString, format);
    QFETCH(QString, clock);
    QFETCH(int, width);
    QFETCH(int, height);
    QTemporaryDir dir;
    const QString tmpOut = dir.filePath(QStringLiteral("inadd.wmv"));

    // The probe's own spacing: " -y -i ", the source, " -t 0.001  ", the temporary output.
    const Run r = run(QStringList{QStringLiteral("-y"), QStringLiteral("-i"), TestSupport::fixture(fixture)}
                      + words(QStringLiteral(" -t 0.001  ")) + QStringList{tmpOut});
    QCOMPARE(r.exitCode, 0);
    // The first line names the container's format list and only the fixture's name as given to
    // TestSupport::fixture, not its full path.
    QCOMPARE(r.lines.value(0), QStringLiteral("Input #0, %1, from '%2':").arg(format, fixture));
    // The duration line must carry the clock to hundredths, a start with six decimals (negative
    // allowed), and a whole kb/s bit rate, in exactly this spacing.
    QVERIFY2(QRegularExpression(QStringLiteral("^  Duration: %1\\.\\d\\d, start: -?\\d+\\.\\d{6}, bitrate: \\d+ kb/s$")
                                    .arg(clock)).match(r.lines.value(1)).hasMatch(),
             qPrintable(r.text));
    QCOMPARE(programDuration(r.text), clock);
    if (width) {
        // arg(width, 4) pads each number to four characters, the same fixed fields that
        // programResolution cuts. So the exact line and the program's reading are checked
        // together.
        QCOMPARE(r.lines.value(2), QStringLiteral("  Resolution: %1x%2").arg(width, 4).arg(height, 4));
        QCOMPARE(programResolution(r.text), qMakePair(width, height));
    } else {
        QVERIFY(!r.text.contains(QLatin1String("Resolution:")));
    }
    verifyNoFailureWords(r.text);
    // A probe only looks: nothing is written.
    QVERIFY(entries(dir.path()).isEmpty());
}

void TestConvcoreProtocol::badInput_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("probe");
    QTest::addColumn<QString>("reason");

    const QString missing = QStringLiteral("/nonexistent/clip.mp4");
    const QString folder = QFileInfo(TestSupport::fixture(QStringLiteral("zero.mp4"))).absolutePath();
    // Every reason is checked twice, once as a probe and once as a conversion, so both paths must
    // name the same fault.
    for (bool probe : {true, false}) {
        const char *shape = probe ? "probe" : "convert";
        QTest::addRow("missing file, %s", shape) << missing << probe << "does not exist";
        QTest::addRow("text named .avi, %s", shape) << TestSupport::fixture("not_media.avi") << probe << "not a media file";
        QTest::addRow("truncated mp4, %s", shape) << TestSupport::fixture("truncated.mp4") << probe << "incomplete or damaged";
        QTest::addRow("zero bytes, %s", shape) << TestSupport::fixture("zero.mp4") << probe << "is empty (0 bytes)";
        QTest::addRow("a folder, %s", shape) << folder << probe << "is a folder";
    }
    // A probe reads the one file it is given, never one that a manifest inside it names.
    QTest::newRow("manifest naming another file, probe")
        << TestSupport::fixture("manifest_naming_another.mp4") << true << "not a media file";
}

void TestConvcoreProtocol::badInput()
{
    QFETCH(QString, input);
    QFETCH(bool, probe);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // A probe's scratch output keeps the name a probe uses, and a conversion gets an ordinary
    // output name.
    const QString out = dir.filePath(probe ? QStringLiteral("inadd.wmv") : QStringLiteral("out.mp4"));

    const Run r = run(probe ? QStringList{QStringLiteral("-y"), QStringLiteral("-i"), input, QStringLiteral("-t"),
                                          QStringLiteral("0.001"), out}
                            : conversion(input, kConvertMiddle, out));
    QCOMPARE(r.exitCode, 1);
    // value() gives an empty string when there are no lines, so empty output fails here. The
    // last() on the next line is therefore reached only when a line exists.
    QVERIFY2(r.lines.value(r.lines.size() - 1).startsWith(QLatin1String("Error: ")), qPrintable(r.text));
    QVERIFY2(r.lines.last().contains(reason), qPrintable(r.text));
    // The program rejects a probe without a duration.
    QCOMPARE(programDuration(r.text), QStringLiteral("--:--:--"));
    // "global" is the program's sign of a finished run, so a failed run must not print it
    // anywhere.
    QVERIFY(!r.text.contains(QLatin1String("global")));
    QVERIFY(entries(dir.path()).isEmpty());
}

void TestConvcoreProtocol::refusedRequests_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("outName");
    QTest::addColumn<QString>("reason");

    const QString src = QStringLiteral("av_640x480.mp4");
    // Output names are relative to the test's temporary folder, where "plain" is an empty file
    // made before each run. That turns "plain/out.mp4" and "plain/sub/out.mp4" into paths through
    // a file.
    QTest::newRow("output folder missing") << src << "" << "missing/out.mp4" << "does not exist";
    QTest::newRow("output folder is a file") << src << "" << "plain/out.mp4" << "is a file, not a folder";
    QTest::newRow("output folder under a file") << src << "" << "plain/sub/out.mp4" << "part of its path is a file";
    // 300 + 200 = 500 lines of crop exceed the 480 available. The next row, 320 + 320 = 640 out of
    // 640, is refused as well, so some picture must be left over.
    QTest::newRow("crop larger than picture") << src << "-croptop 300 -cropbottom 200" << "out.mp4"
                                              << "larger than the 640x480 picture";
    QTest::newRow("crop exactly the picture") << src << "-cropleft 320 -cropright 320" << "out.mp4"
                                              << "larger than the 640x480 picture";
    QTest::newRow("unknown video codec") << src << "-vcodec divx3" << "out.mp4" << "unknown video codec divx3";
    QTest::newRow("unknown audio codec") << src << "-acodec vorbis" << "out.mp4" << "unknown audio codec vorbis";
    QTest::newRow("unknown option") << src << "-deinterlace" << "out.mp4" << "unknown option -deinterlace";
    QTest::newRow("volume above 400") << src << "-vol 500" << "out.mp4" << "percentage from 0 to 400";
    QTest::newRow("size not a size") << src << "-s big" << "out.mp4" << "picture size";
    QTest::newRow("time not a time") << src << "-ss soon" << "out.mp4" << "time value for -ss";
    // The source lasts four seconds, so a start at nine seconds lies past its end.
    QTest::newRow("start past the end") << src << "-ss 00:00:09" << "out.mp4" << "beyond the end";
    QTest::newRow("zero length") << src << "-t 00:00:00" << "out.mp4" << "length (-t) is zero";
    QTest::newRow("unknown file type") << src << "" << "out.xyz" << "unknown file type";
    QTest::newRow("format that writes files of its own") << src << "-f hls" << "out.mp4" << "unknown output format (-f hls)";
    QTest::newRow("codec the container cannot hold") << src << "-vcodec wmv2" << "out.mp4" << "cannot hold wmv2";
    QTest::newRow("sample rate aac cannot write") << src << "-acodec libfaac -ar 54000" << "out.mp4" << "54000 Hz";
    QTest::newRow("audio file from a silent source") << "video_only.mp4" << "" << "out.mp3" << "no sound";
}

void TestConvcoreProtocol::refusedRequests()
{
    QFETCH(QString, source);
    QFETCH(QString, middle);
    QFETCH(QString, outName);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    const Run r = run(conversion(TestSupport::fixture(source), middle, dir.filePath(outName)));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.lines.last().startsWith(QLatin1String("Error: ")) && r.lines.last().contains(reason), qPrintable(r.text));
    QVERIFY(!r.text.contains(QLatin1String("global")));
    // A refused request must leave the folder as it found it: only the file the test made.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("plain")});
}

void TestConvcoreProtocol::conversionLines()
{
    QTemporaryDir dir;
    const Run r = run(conversion(TestSupport::fixture(QStringLiteral("marks_320x240.mp4")), kConvertMiddle,
                                 dir.filePath(QStringLiteral("out.mp4"))));
    QCOMPARE(r.exitCode, 0);
    verifyNoFailureWords(r.text);

    // Every line is one of ours; ffmpeg's own text never passes.
    static const QRegularExpression progress(QStringLiteral(
        "^frame= *\\d+ fps= *\\d+ time=\\d+\\.\\d\\d bitrate=( *\\d+\\.\\dkbits/s|N/A)$"));
    static const QRegularExpression known(QStringLiteral(
        "^(Input #0, .*, from '.*':|  Duration: .*|  Resolution: .{4}x.{4}|    Stream #0:\\d+: .*|Output #0, .*, to '.*':|Naming: .*)$"));
    // Starting below zero lets a first progress line at 0 seconds pass the check that readings
    // never go backwards.
    int lastSeconds = -1;
    int progressLines = 0;
    // The loop stops before the last line, because that line is the summary, checked on its own
    // below.
    for (qsizetype i = 0; i + 1 < r.lines.size(); ++i) {
        const QString &line = r.lines[i];
        if (progress.match(line).hasMatch()) {
            const QString whole = programSeconds(line);
            bool ok = false;
            const int s = whole.toInt(&ok);
            // The whole seconds must parse, and each reading must be at least as large as the one
            // before.
            QVERIFY2(ok && s >= lastSeconds, qPrintable(line));
            lastSeconds = s;
            ++progressLines;
        } else {
            QVERIFY2(known.match(line).hasMatch(), qPrintable(line));
        }
    }
    QVERIFY(progressLines >= 1);
    // The five-second cap in kConvertMiddle bounds the final reading to 4 or 5 whole seconds.
    QVERIFY2(lastSeconds >= 4 && lastSeconds <= 5, qPrintable(r.text));
    // Before its summary the encoder says which file it is giving the output's name: the file
    // that has the name now.
    QCOMPARE(r.lines.value(r.lines.size() - 2), QStringLiteral("Naming: ") + QString::fromLatin1(FileIdentity(dir.filePath(QStringLiteral("out.mp4")))));
    // "global" is the program's "done": it shows once, in the last line.
    QVERIFY2(QRegularExpression(QStringLiteral("^video:\\d+kB audio:\\d+kB .*global headers:\\d+kB muxing overhead: "))
                 .match(r.lines.last()).hasMatch(),
             qPrintable(r.lines.last()));
    // A second "global" would let the program see "done" twice or too early, so exactly one is
    // allowed.
    QCOMPARE(r.text.count(QLatin1String("global")), 1);
}

void TestConvcoreProtocol::conversionDescribesInputLikeProbe_data()
{
    QTest::addColumn<QString>("fixture");
    for (const char *f : {"av_640x480.mp4", "av_320x240.avi", "odd_853x481.mkv", "audio_only.mp3", "video_only.mp4",
                          "anamorphic_720x576.mpg", "dv_720x480.avi", "sideways_320x240.mp4",
                          "turned_270_320x240.mp4", "container_shape.mkv", "interlaced_720x576.mpg", "cover_art.mp3",
                          "vbr_no_header.mp3", "damaged_middle.ts"})
        QTest::newRow(f) << QString::fromLatin1(f);
}

// A conversion reads its input's facts from ffmpeg's log, a probe with ffmpeg's libraries: the
// lines are the same either way.
void TestConvcoreProtocol::conversionDescribesInputLikeProbe()
{
    QFETCH(QString, fixture);
    QTemporaryDir dir;
    const QString src = TestSupport::fixture(fixture);
    const Run probe = run({QStringLiteral("-y"), QStringLiteral("-i"), src, QStringLiteral("-t"), QStringLiteral("0.001"),
                           dir.filePath(QStringLiteral("inadd.wmv"))});
    const Run conv = run(conversion(src, QStringLiteral("-t 00:00:01 -vcodec libx264 -acodec libfaac"),
                                    dir.filePath(QStringLiteral("out.mp4"))));
    QVERIFY2(probe.succeeded(), probe.describe().constData());
    QVERIFY2(conv.succeeded(), conv.describe().constData());
    // The output block names only the output's file name. Everything before it must equal the
    // probe's whole output. That proves a probe prints nothing beyond the input description, and
    // that the conversion prints the same description. A value above 0 also requires at least one
    // input line before the output block.
    const qsizetype output = conv.lines.indexOf(QStringLiteral("Output #0, mp4, to 'out.mp4':"));
    QVERIFY2(output > 0, conv.describe().constData());
    QCOMPARE(conv.lines.mid(0, output), probe.lines);
}

void TestConvcoreProtocol::namesThatLookLikeWords_data()
{
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("outName");
    QTest::newRow("failure and event words")
        << "Error Unknown no such file global time=1.00 bitrate.mp4" << "Unable Incorrect Could not global.mp4";
    // If these names were printed as they stand before the real fields, indexOf would find the
    // name's "Duration: 99:99:99" first. programDuration would then give "99:99:99", and the
    // checks below would fail.
    QTest::newRow("fields the program cuts") << "Duration: 99:99:99 Resolution: 9999x9999.mp4" << "Duration: 00.mp4";
    // A raw line break in a name would split an output line and add lines that match none of the
    // expected shapes.
    QTest::newRow("line break") << "two\nlines Error.mp4" << "out\nput.mp4";
}

void TestConvcoreProtocol::namesThatLookLikeWords()
{
    QFETCH(QString, sourceName);
    QFETCH(QString, outName);
    QTemporaryDir dir;
    const QString src = dir.filePath(sourceName);
    // The source is a copy of a known clip under the odd name, so the name is the only thing that
    // differs from the plain probe.
    QVERIFY(QFile::copy(TestSupport::fixture(QStringLiteral("av_640x480.mp4")), src));

    const Run probe = run({QStringLiteral("-y"), QStringLiteral("-i"), src, QStringLiteral("-t"), QStringLiteral("0.001"),
                           dir.filePath(QStringLiteral("inadd.wmv"))});
    QCOMPARE(probe.exitCode, 0);
    verifyNoFailureWords(probe.text);
    QCOMPARE(programDuration(probe.text), QStringLiteral("00:00:04"));
    QCOMPARE(programResolution(probe.text), qMakePair(640, 480));

    const Run r = run(conversion(src, kConvertMiddle, dir.filePath(outName)));
    QCOMPARE(r.exitCode, 0);
    verifyNoFailureWords(r.text);
    QCOMPARE(r.text.count(QLatin1String("global")), 1);
    QVERIFY(r.lines.last().contains(QLatin1String("global headers")));
    // The odd output name must still end up holding a non-empty file.
    QVERIFY(QFileInfo(dir.filePath(outName)).size() > 0);
}

// The steps share one output file and must run in this order. Each step relies on what the step
// before left in place, and the last one needs the file the successful run wrote.
void TestConvcoreProtocol::existingOutput()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.mp4"));
    auto writeOld = [&] {
        QFile f(out);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("old file");
    };
    auto content = [&] {
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString src = TestSupport::fixture(QStringLiteral("av_640x480.mp4"));

    // Without -y an existing file is never touched.
    writeOld();
    Run r = run({QStringLiteral("-i"), src, QStringLiteral("-t"), QStringLiteral("00:00:01"), out});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.lines.last().contains(QLatin1String("already exists")), qPrintable(r.text));
    QCOMPARE(content(), QByteArray("old file"));

    // With -y, a run that fails halfway leaves the old file as it was.
    r = run(conversion(src, QStringLiteral("-t 00:00:01 -acodec libfaac -ar 54000"), out));
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(content(), QByteArray("old file"));

    // With -y, a run that succeeds replaces it.
    r = run(conversion(src, QStringLiteral("-t 00:00:01"), out));
    QCOMPARE(r.exitCode, 0);
    QVERIFY(!stream(probe(out), QStringLiteral("video")).isEmpty());
    // Only the output remains, so a successful replacement leaves no temporary or side files
    // behind.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("out.mp4")});

    // The input itself is never the output.
    r = run(conversion(out, QStringLiteral("-t 00:00:01"), out));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.lines.last().contains(QLatin1String("is the input file")), qPrintable(r.text));
}

void TestConvcoreProtocol::wrongAccessWord_data()
{
    QTest::addColumn<QStringList>("leading");
    // runProgram passes only these leading words before the conversion's arguments. No row puts
    // the exact access word first, so the word must match in full, in case, and without a trailing
    // blank.
    QTest::newRow("no word at all") << QStringList{};
    QTest::newRow("wrong word") << QStringList{QStringLiteral("abc")};
    QTest::newRow("empty word") << QStringList{QString()};
    QTest::newRow("word in capitals") << QStringList{accessWord().toUpper()};
    QTest::newRow("word with a blank") << QStringList{accessWord() + QLatin1Char(' ')};
    QTest::newRow("word after the options") << QStringList{QStringLiteral("-y")};
}

void TestConvcoreProtocol::wrongAccessWord()
{
    QFETCH(QStringList, leading);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.mp4"));
    const Run r = runProgram(tool(), leading + conversion(TestSupport::fixture(QStringLiteral("av_640x480.mp4")),
                                                          QStringLiteral("-t 00:00:01"), out));
    // Exit code 2 marks a refused access word, apart from 1 for a request that fails.
    QCOMPARE(r.exitCode, 2);
    // A refusal prints one line and, as checked below, writes nothing.
    QCOMPARE(r.lines.size(), 1);
    QVERIFY2(r.lines.first().startsWith(QLatin1String("Error: access word")), qPrintable(r.text));
    QVERIFY(entries(dir.path()).isEmpty());
}

// The tool reads its settings from Config/ beside its own executable, wherever that is.
void TestConvcoreProtocol::settingsFromOwnFolder()
{
    QTemporaryDir dir;
    // The copy runs from the temporary folder, so the Config folder made beside it is the one it
    // reads.
    const QString copy = dir.filePath(QStringLiteral("convcore_own"));
    QVERIFY(QFile::copy(tool(), copy));
    QVERIFY(QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Config")));
    auto writeIni = [&](const QByteArray &text) {
        QFile ini(dir.filePath(QStringLiteral("Config/clipwright.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(text);
    };
    const QStringList probeArgs{QStringLiteral("-y"), QStringLiteral("-i"),
                                TestSupport::fixture(QStringLiteral("av_640x480.mp4")), QStringLiteral("-t"),
                                QStringLiteral("0.001"), dir.filePath(QStringLiteral("inadd.wmv"))};

    // Lower-case section and key names still set the word, so these names are read regardless of
    // case.
    writeIni("[tools]\naccesstoken = zq9\n");
    QCOMPARE(runProgram(copy, QStringList{QStringLiteral("zq9")} + probeArgs).exitCode, 0);
    // Once the ini names another word, the suite's usual word is refused; the check is skipped
    // only if the two are the same.
    if (accessWord() != QLatin1String("zq9"))
        QCOMPARE(runProgram(copy, QStringList{accessWord()} + probeArgs).exitCode, 2);

    // An ini with no access word refuses any word given, with code 2 and its own message.
    writeIni("[Tools]\nFFmpeg=\n");
    Run r = runProgram(copy, QStringList{QStringLiteral("kvt")} + probeArgs);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.text.contains(QLatin1String("no access word is configured")), qPrintable(r.text));

    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("Config/clipwright.ini"))));
    // With no ini file at all, an empty word is refused as well.
    QCOMPARE(runProgram(copy, QStringList{QString()} + probeArgs).exitCode, 2);

    // A right word with a missing ffmpeg gives 1, not 2: access passed, and the failure is the
    // run's.
    writeIni("[Tools]\nAccessToken=zq9\nFFmpeg=/nonexistent/ffmpeg\n");
    r = runProgram(copy, QStringList{QStringLiteral("zq9")} + probeArgs);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.text.contains(QLatin1String("Error: ffmpeg was not found at /nonexistent/ffmpeg")), qPrintable(r.text));
}

// The test runs without a GUI. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_GUILESS_MAIN(TestConvcoreProtocol)
#include "tst_convcore_protocol.moc"
