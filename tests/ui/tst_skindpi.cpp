#include "ui/mainwindow.h"
#include "widgets/imagepanel.h"
#include "widgets/picturebutton.h"
#include "widgets/skinpicture.h"

#include "testsupport.h"

#include <QtTest>
#include <QtWidgets/QApplication>

// The skin on a dense screen (this test runs at 200 %): every picture is rendered from its
// vectors for each scale the program knows, and the windows draw the rendering made for the
// screen, not the 100 % picture enlarged.
class TestSkinDpi : public QObject
{
    Q_OBJECT

    static QString skin(const QString &file) { return TestSupport::binDir() + QStringLiteral("/skin/") + file; }

    // Pixels that differ by more than a rounding step, where the picture `b` is opaque (its
    // transparent corners show whatever is behind).
    static int differing(const QImage &a, const QImage &b)
    {
        const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
        if (x.size() != y.size())
            return x.width() * x.height();
        int n = 0;
        for (int r = 0; r < x.height(); ++r)
            for (int c = 0; c < x.width(); ++c) {
                const QColor p = x.pixelColor(c, r), q = y.pixelColor(c, r);
                if (q.alpha() < 255)
                    continue;
                n += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 6;
            }
        return n;
    }

    QTemporaryDir m_home;

private slots:
    // The buttons read their pictures from the program's folder.
    void initTestCase() { QVERIFY(TestSupport::setUpPaths(m_home.path() + "/u")); }

    void renderings_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::newRow("background") << "background.png" << QSize(795, 562);
        QTest::newRow("list panel") << "listpanel.png" << QSize(481, 338);
        QTest::newRow("start converting") << "start-e.bmp" << QSize(172, 98);
        QTest::newRow("add button") << "tool-add-normal.png" << QSize(63, 61);
        QTest::newRow("disabled start") << "start-disabled.png" << QSize(172, 98);
        QTest::newRow("title bar icon") << "icon-16.png" << QSize(16, 16);
    }
    void renderings()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        for (qreal scale : SkinPicture::Scales()) {
            const QImage image(SkinPicture::ScaledFile(skin(file), scale));
            QVERIFY2(!image.isNull(), qPrintable(SkinPicture::ScaledFile(skin(file), scale)));
            QCOMPARE(image.size(), QSize(qRound(size.width() * scale), qRound(size.height() * scale)));
        }
    }

    // The rendering picked for a ratio: the one made for it, else the next larger.
    void picked_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("width"); // of the 63 pixel wide Add button's rendering
        QTest::newRow("100 %") << 1.0 << 63;
        QTest::newRow("120 %") << 1.2 << 79;
        QTest::newRow("150 %") << 1.5 << 95;
        QTest::newRow("160 %") << 1.6 << 110;
        QTest::newRow("200 %") << 2.0 << 126;
        QTest::newRow("250 %") << 2.5 << 189;
        QTest::newRow("400 %") << 4.0 << 189;
    }
    void picked()
    {
        QFETCH(qreal, ratio);
        const QPixmap p = SkinPicture(skin("tool-add-normal.png")).forRatio(ratio);
        QTEST(p.width(), "width");
        QCOMPARE(p.deviceIndependentSize().toSize(), QSize(63, 61));
    }

    // On the 200 % screen a button shows its 200 % rendering pixel for pixel.
    void drawnSharp_data()
    {
        QTest::addColumn<QString>("skinName");
        QTest::addColumn<QSize>("size");
        QTest::newRow("add") << "tool-add" << QSize(63, 61);
        QTest::newRow("start") << "start" << QSize(172, 98);
        QTest::newRow("play") << "play" << QSize(29, 28);
    }
    void drawnSharp()
    {
        QFETCH(QString, skinName);
        QFETCH(QSize, size);
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        TPictureButton b;
        b.setSkin(skinName);
        b.resize(size);
        const QImage shown = b.grab().toImage();
        QCOMPARE(shown.size(), size * 2);
        const QImage sharp(SkinPicture::ScaledFile(skin(skinName + "-normal.png"), 2));
        QCOMPARE(differing(shown, sharp), 0);
        // The 100 % picture enlarged would not match.
        const QImage enlarged = QImage(skin(skinName + "-normal.png")).scaled(size * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(differing(shown, enlarged) > 0);
    }

    void panelDrawnSharp()
    {
        TImagePanel panel;
        panel.setPicture(skin("listpanel.png"));
        panel.resize(481, 338);
        QCOMPARE(differing(panel.grab().toImage(), QImage(SkinPicture::ScaledFile(skin("listpanel.png"), 2))), 0);
    }
};

int main(int argc, char *argv[])
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestSkinDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_skindpi.moc"
