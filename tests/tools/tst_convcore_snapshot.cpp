// convcore's snapshot: one BMP of the frame at a given second, never over an existing file.

#include "convcoretest.h"

#include <QTemporaryDir>

using namespace ConvcoreTest;

namespace {

// The program's snapshot command: -i, the source, "  -f  image2  -t  0.0001 -ss  ", the second,
// then the output path.
QStringList snapshot(const QString &src, int second, const QString &out)
{
    return QStringList{QStringLiteral("-i"), src} + words(QStringLiteral("  -f  image2  -t  0.0001 -ss  "))
        + QStringList{QString::number(second), out};
}

} // namespace

class TestConvcoreSnapshot : public QObject
{
    Q_OBJECT

private slots:
    void frameAtSecond_data();
    void frameAtSecond();
    void keepsShownSize_data();
    void keepsShownSize();
    void refused_data();
    void refused();
};

void TestConvcoreSnapshot::frameAtSecond_data()
{
    QTest::addColumn<int>("second");
    for (int s = 0; s < 5; ++s)
        QTest::addRow("second %d", s) << s;
}

void TestConvcoreSnapshot::frameAtSecond()
{
    QFETCH(int, second);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("marks.mp4-%1.bmp").arg(second));

    const Run r = run(snapshot(TestSupport::fixture(QStringLiteral("marks_320x240.mp4")), second, out));
    QVERIFY2(r.succeeded(), r.describe().constData());
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(2), QByteArray("BM"));
    const QImage image(out, "BMP");
    QCOMPARE(image.size(), QSize(320, 240));
    // The clip's grey level tells the second; the band over the top 40 rows stays white.
    const int expected = (60 + 40 * second - 16) * 255 / 219;
    QVERIFY2(qAbs(grey(image, 160, 140) - expected) < 15, qPrintable(QString::number(grey(image, 160, 140))));
    QVERIFY(grey(image, 160, 10) > 230);
    QCOMPARE(entries(dir.path()).size(), 1);
}

void TestConvcoreSnapshot::keepsShownSize_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QSize>("size");

    // A picture needs no even size: the frame comes out exactly as it is.
    QTest::newRow("odd size") << "odd_853x481.mkv" << QSize(853, 481);
    // As the source is shown: non-square pixels made square, a turn applied.
    QTest::newRow("PAL 16:9") << "anamorphic_720x576.mpg" << QSize(1024, 576);
    QTest::newRow("stored sideways") << "sideways_320x240.mp4" << QSize(240, 320);
}

void TestConvcoreSnapshot::keepsShownSize()
{
    QFETCH(QString, source);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("shot.bmp"));
    const Run r = run(snapshot(TestSupport::fixture(source), 1, out));
    QVERIFY2(r.succeeded(), r.describe().constData());
    QCOMPARE(QImage(out, "BMP").size(), size);
}

void TestConvcoreSnapshot::refused_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("reason");

    QTest::newRow("file exists") << "marks_320x240.mp4" << 1 << true << "already exists";
    QTest::newRow("past the end") << "marks_320x240.mp4" << 9 << false << "beyond the end";
    QTest::newRow("no picture in the source") << "audio_only.mp3" << 1 << false << "no picture";
    QTest::newRow("not media") << "not_media.avi" << 1 << false << "not a media file";
}

void TestConvcoreSnapshot::refused()
{
    QFETCH(QString, source);
    QFETCH(int, second);
    QFETCH(bool, existing);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("shot.bmp"));
    if (existing) {
        QFile f(out);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier shot");
    }

    const Run r = run(snapshot(TestSupport::fixture(source), second, out));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.lines.last().startsWith(QLatin1String("Error: ")) && r.lines.last().contains(reason), r.describe().constData());
    if (existing) {
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier shot"));
        QCOMPARE(entries(dir.path()).size(), 1);
    } else {
        QVERIFY(entries(dir.path()).isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestConvcoreSnapshot)
#include "tst_convcore_snapshot.moc"
