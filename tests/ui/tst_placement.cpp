/*
 * Checks two static helpers of TForm1, without any window. FirstPlacement chooses where the main
 * window first opens inside an available screen area. FittingRatio chooses a scale for a screen of
 * a given device-pixel size.
 */
#include "ui/mainwindow.h"

#include <QtTest>

// Where the main window first opens and at what scale, for screens of every size.
class TestPlacement : public QObject
{
    Q_OBJECT
private slots:
    void firstPlacement_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("place");
        const QSize window(795, 562);
        // 1044 = 249 + 795 and 675 = 113 + 562, so the preferred corner exactly fits.
        QTest::newRow("fits at its place") << QRect(0, 0, 1280, 1024) << window << QPoint(249, 113);
        QTest::newRow("just fits") << QRect(0, 0, 1044, 675) << window << QPoint(249, 113);
        QTest::newRow("a panel at the top") << QRect(0, 30, 1280, 994) << window << QPoint(249, 113);
        // The rows agree with centring and rounding down: ((1000 − 795) / 2, (768 − 562) / 2) =
        // (102, 103), and on the second screen 1280 + 2 = 1282, (600 − 562) / 2 = 19.
        QTest::newRow("too narrow there: centred") << QRect(0, 0, 1000, 768) << window << QPoint(102, 103);
        QTest::newRow("150 % of 1280 x 1024") << QRect(0, 0, 853, 682) << window << QPoint(29, 60);
        QTest::newRow("second screen's area") << QRect(1280, 0, 800, 600) << window << QPoint(1282, 19);
        // An area smaller than the window gets its own top-left corner rather than a negative
        // offset.
        QTest::newRow("smaller than the window") << QRect(0, 24, 640, 488) << window << QPoint(0, 24);
    }
    void firstPlacement()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QTEST(TForm1::FirstPlacement(available, size, QPoint(249, 113)), "place");
    }

    void fittingRatio_data()
    {
        QTest::addColumn<QSize>("available"); // device pixels
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<qreal>("fitting");
        QTest::newRow("100 % fits") << QSize(1280, 1024) << 1.0 << 1.0;
        QTest::newRow("150 % fits 1280 x 1024") << QSize(1280, 1024) << 1.5 << 1.5;
        // At 2.0 a 1280 × 1024 screen gives only 640 × 512 logical pixels, and the row expects
        // 1.5, a quarter step lower; 1920 × 1080 at 2.0 gives 960 × 540 and expects 1.75.
        QTest::newRow("200 % on 1280 x 1024") << QSize(1280, 1024) << 2.0 << 1.5;
        QTest::newRow("200 % on 1920 x 1080") << QSize(1920, 1080) << 2.0 << 1.75;
        QTest::newRow("200 % on 4K") << QSize(3840, 2160) << 2.0 << 2.0;
        QTest::newRow("300 % on 1920 x 1200") << QSize(1920, 1200) << 3.0 << 2.0;
        // No row expects less than 1.0, even when the screen is too small at every scale.
        QTest::newRow("a screen too small at any scale") << QSize(800, 480) << 1.25 << 1.0;
        QTest::newRow("too small at 100 % stays") << QSize(800, 480) << 1.0 << 1.0;
    }
    void fittingRatio()
    {
        QFETCH(QSize, available);
        QFETCH(qreal, ratio);
        QTEST(TForm1::FittingRatio(available, ratio), "fitting");
    }
};

QTEST_GUILESS_MAIN(TestPlacement)
#include "tst_placement.moc"
