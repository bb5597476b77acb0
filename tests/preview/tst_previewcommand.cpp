// SPDX-License-Identifier: GPL-3.0-or-later
// The player's and the snapshot's command lines: the exact text for the log and the argument
// list they are started with, where a path stays one argument whatever it holds; and the line
// in which the player names its window, taken only when it is exactly that line.
#include "base/playerwindowline.h"
#include "preview/previewcommand.h"

#include <QtTest>

// Each _data slot fills rows that its paired slot reads back with QFETCH, one run per row.
class TestPreviewCommand : public QObject
{
    Q_OBJECT
private slots:
    void player_data();
    void player();
    void snapshot_data();
    void snapshot();
    void snapshotFile_data();
    void snapshotFile();
    void windowLine_data();
    void windowLine();
};

void TestPreviewCommand::player_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("trailingBlank");
    QTest::addColumn<QString>("text");

    QTest::addRow("blank in the name, second 75")
        << "/v/a b.avi" << 75 << false << "viewcore abc  -ss  75 -x 320 -y 240  \"/v/a b.avi\"";
    QTest::addRow("start of the file") << "/v/a.mpg" << 0 << false << "viewcore abc  -ss  0 -x 320 -y 240  \"/v/a.mpg\"";
    // trailingBlank adds one blank after the closing quote and changes only the text, never the
    // argument list.
    QTest::addRow("trim preview: one blank after the quote")
        << "/v/a.mpg" << 12 << true << "viewcore abc  -ss  12 -x 320 -y 240  \"/v/a.mpg\" ";
    QTest::addRow("quotes, blanks and letters beyond ASCII")
        << "/home/jo/Vidéos/\"our\" trip  ü.mp4" << 3 << false
        << "viewcore abc  -ss  3 -x 320 -y 240  \"/home/jo/Vidéos/\"our\" trip  ü.mp4\"";
    QTest::addRow("shell characters stay text") << "/v/$(rm -rf ~);x`y`.avi" << 1 << false
                                                << "viewcore abc  -ss  1 -x 320 -y 240  \"/v/$(rm -rf ~);x`y`.avi\"";
}

void TestPreviewCommand::player()
{
    QFETCH(QString, source);
    QFETCH(int, second);
    QFETCH(bool, trailingBlank);
    QFETCH(QString, text);

    // "abc" is an opaque first argument and comes first both in the text and in the argument list.
    const ToolCommand cmd = PreviewCommand(QStringLiteral("abc"), source, second, trailingBlank);
    QCOMPARE(cmd.tool(), QStringLiteral("viewcore"));
    QCOMPARE(cmd.text(), text);
    // The second is passed as decimal text, so 75 becomes "75", and the source is always the last
    // argument, whole.
    QCOMPARE(cmd.arguments(), (QStringList{"abc", "-ss", QString::number(second), "-x", "320", "-y", "240", source}));
}

void TestPreviewCommand::snapshot_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("text");

    QTest::addRow("paused at 12") << "/v/a.mpg" << 12 << "/out/a.mpg-12.bmp"
                                  << "convcore abc -i \"/v/a.mpg\"   -f  image2  -t  0.0001 -ss  12   \"/out/a.mpg-12.bmp\"";
    QTest::addRow("quotes, blanks and letters beyond ASCII")
        << "/v/\"x\" é.avi" << 0 << "/o u/\"x\" é.avi-0.bmp"
        << "convcore abc -i \"/v/\"x\" é.avi\"   -f  image2  -t  0.0001 -ss  0   \"/o u/\"x\" é.avi-0.bmp\"";
}

void TestPreviewCommand::snapshot()
{
    QFETCH(QString, source);
    QFETCH(int, second);
    QFETCH(QString, output);
    QFETCH(QString, text);

    const ToolCommand cmd = SnapshotCommand(QStringLiteral("abc"), source, second, output);
    QCOMPARE(cmd.tool(), QStringLiteral("convcore"));
    QCOMPARE(cmd.text(), text);
    // Input path and output file are each one entry, whatever blanks or quotes they hold.
    QCOMPARE(cmd.arguments(), (QStringList{"abc", "-i", source, "-f", "image2", "-t", "0.0001", "-ss",
                                           QString::number(second), output}));
}

void TestPreviewCommand::snapshotFile_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("file");

    // One slash joins the folder to the source's file name, then "-", the second and ".bmp":
    // "/out" with "/clips/trip.avi" at 37 gives "/out/trip.avi-37.bmp".
    QTest::addRow("folder with its separator") << "/out/" << "/clips/trip.avi" << 37 << "/out/trip.avi-37.bmp";
    // A folder without its separator gives the same file as one with it.
    QTest::addRow("folder without one") << "/out" << "/clips/trip.avi" << 37 << "/out/trip.avi-37.bmp";
    // The whole file name is kept, and no extension is removed before the suffix.
    QTest::addRow("name with two dots keeps both") << "/o/" << "/c/a.b.mkv" << 0 << "/o/a.b.mkv-0.bmp";
}

void TestPreviewCommand::snapshotFile()
{
    QFETCH(QString, folder);
    QFETCH(QString, source);
    QFETCH(int, second);
    QFETCH(QString, file);
    QCOMPARE(SnapshotFileName(folder, source, second), file);
}

void TestPreviewCommand::windowLine_data()
{
    QTest::addColumn<QByteArray>("line"); // without its line break
    QTest::addColumn<quint32>("window");
    // Only "window 0x" followed by lower-case hex digits with no leading zero parses, and every
    // other line gives 0.
    QTest::addRow("the player's line") << QByteArray("window 0x1a00003") << quint32(0x1a00003);
    // 0xffffffff is the largest quint32, and one more hex digit is refused rather than cut short.
    QTest::addRow("the largest id") << QByteArray("window 0xffffffff") << quint32(0xffffffff);
    QTest::addRow("more than 32 bits") << QByteArray("window 0x100000000") << quint32(0);
    // A leading zero or capital letters are refused, so each id has exactly one spelling that
    // Parse accepts.
    QTest::addRow("a leading zero") << QByteArray("window 0x01a00003") << quint32(0);
    QTest::addRow("capitals") << QByteArray("window 0x1A00003") << quint32(0);
    QTest::addRow("decimal") << QByteArray("window 27262979") << quint32(0);
    QTest::addRow("text before") << QByteArray("[vo] window 0x1a00003") << quint32(0);
    QTest::addRow("text after") << QByteArray("window 0x1a00003 ") << quint32(0);
    // A trailing carriage return makes the line unequal to the exact form, so it is refused.
    QTest::addRow("a carriage return") << QByteArray("window 0x1a00003\r") << quint32(0);
    QTest::addRow("no digits") << QByteArray("window 0x") << quint32(0);
    QTest::addRow("not hex") << QByteArray("window 0x1g") << quint32(0);
    // 0 is also the result for a refused line, so a zero id reads as no window.
    QTest::addRow("zero") << QByteArray("window 0x0") << quint32(0);
}

void TestPreviewCommand::windowLine()
{
    QFETCH(QByteArray, line);
    QFETCH(quint32, window);
    QCOMPARE(PlayerWindowLine::Parse(line), window);
    // Refused rows expect 0 and skip this step. For an accepted line Make must give back the same
    // bytes plus "\n", so Parse and Make stay inverses.
    if (window)
        QCOMPARE(PlayerWindowLine::Make(window), line + '\n');
}

QTEST_GUILESS_MAIN(TestPreviewCommand)
#include "tst_previewcommand.moc"
