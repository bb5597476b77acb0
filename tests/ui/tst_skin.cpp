#include "widgets/imagepanel.h"
#include "ui/mainwindow.h"
#include "widgets/picturebutton.h"

#include "testsupport.h"

#include <QImage>
#include <QProcess>
#include <QtTest>

#include <cmath>

// The skin pictures the program loads, rendered by the build into build/bin/skin.
class TestSkin : public QObject
{
    Q_OBJECT

    static QString skin(const QString &file) { return TestSupport::binDir() + QStringLiteral("/skin/") + file; }

    // The buttons that come in four looks, with the size of the control that shows them.
    static void buttonTable()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        const QList<std::pair<const char *, QSize>> buttons{
            {"min", {28, 20}},         {"close", {20, 18}},        {"tool-add", {63, 61}},
            {"tool-trim", {63, 61}},   {"tool-crop", {63, 61}},    {"tool-effect", {63, 61}},
            {"tool-about", {63, 61}},  {"tool-help", {63, 61}},    {"textbutton", {76, 21}},
            {"smallbutton", {48, 23}}, {"play", {29, 28}},         {"pause", {29, 28}},
            {"stop", {29, 28}},        {"snapshot", {29, 28}},     {"folder", {29, 28}},
            {"settings", {25, 25}},    {"log", {22, 22}},          {"start", {172, 98}},
            {"combo-arrow", {9, 5}},
        };
        for (const auto &[name, size] : buttons)
            QTest::newRow(name) << QString::fromLatin1(name) << size;
    }

    // The mean of a measure over the picture's pixels, each counted by its opacity; with
    // `spread` the standard deviation instead (how much the picture's contrast is).
    static double meanOf(const QImage &image, double (*measure)(const QColor &), bool spread = false)
    {
        double sum = 0, squares = 0, weight = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                sum += measure(c) * c.alphaF();
                squares += measure(c) * measure(c) * c.alphaF();
                weight += c.alphaF();
            }
        if (weight == 0)
            return 0;
        const double mean = sum / weight;
        return spread ? std::sqrt(std::max(0.0, squares / weight - mean * mean)) : mean;
    }
    static double lightness(const QColor &c) { return c.lightnessF(); }
    static double saturation(const QColor &c) { return c.hslSaturationF(); }

private slots:
    void pictures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::newRow("background") << "background.png" << QSize(795, 562);
        QTest::newRow("list panel") << "listpanel.png" << QSize(481, 338);
        QTest::newRow("play panel") << "playpanel.png" << QSize(263, 196);
        QTest::newRow("trim panel") << "trimpanel.png" << QSize(263, 196);
        QTest::newRow("separator") << "separator-normal.png" << QSize(8, 61);
        QTest::newRow("start converting") << "start-e.bmp" << QSize(172, 98);
        QTest::newRow("start after run") << "start-a.bmp" << QSize(172, 98);
        QTest::newRow("about banner") << "banner.png" << QSize(411, 91);
        QTest::newRow("title bar icon") << "icon-16.png" << QSize(16, 16);
        for (int px : {16, 32, 48, 64, 128, 256})
            QTest::newRow(qPrintable(QStringLiteral("program icon %1").arg(px)))
                << QStringLiteral("clipwright-%1.png").arg(px) << QSize(px, px);
    }
    void pictures()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        const QImage image(skin(file));
        QVERIFY2(!image.isNull(), qPrintable(skin(file)));
        QCOMPARE(image.size(), size);
    }

    void buttonLooks_data() { buttonTable(); }
    void buttonLooks()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QImage looks[4];
        const char *const suffix[4] = {"-normal.png", "-hover.png", "-pressed.png", "-disabled.png"};
        for (int i = 0; i < 4; ++i) {
            looks[i] = QImage(skin(name + QLatin1String(suffix[i])));
            QVERIFY2(!looks[i].isNull(), qPrintable(skin(name + QLatin1String(suffix[i]))));
            QCOMPARE(looks[i].size(), size);
        }
        // Hover is lighter, pressed darker, disabled greyed or washed out: a look that came out
        // the same as the normal one would leave the user without feedback.
        const double normal = meanOf(looks[0], lightness);
        QVERIFY2(meanOf(looks[1], lightness) > normal + 0.03, "hover is not lighter");
        QVERIFY2(meanOf(looks[2], lightness) < normal - 0.03, "pressed is not darker");
        const bool greyed = meanOf(looks[3], saturation) < meanOf(looks[0], saturation) - 0.15;
        const bool washed = meanOf(looks[3], lightness, true) < 0.7 * meanOf(looks[0], lightness, true);
        QVERIFY2(greyed || washed, "disabled is neither greyed nor washed out");
    }

    // BMP keeps no transparency: the Start pictures' corners must show the background they
    // stand on, not black.
    void startPicturesSitOnTheBackground_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("converting") << "start-e.bmp";
        QTest::newRow("after run") << "start-a.bmp";
    }
    void startPicturesSitOnTheBackground()
    {
        QFETCH(QString, file);
        const QImage start(skin(file));
        const QImage background(skin(QStringLiteral("background.png")));
        const QPoint place(612, 456);
        for (const QPoint corner : {QPoint(0, 0), QPoint(171, 0), QPoint(0, 97), QPoint(171, 97)})
            QCOMPARE(start.pixelColor(corner).name(), background.pixelColor(place + corner).name());
    }

    // The main window shows the pictures it asks for, in the look of each control's state.
    void mainWindowWearsTheSkin()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // Closing the main window ends the tools by name, which would hit the encoders of
        // tests running beside this one: the window is left to the end of the process.
        QVERIFY(TestSupport::setUpPaths(home.path() + QStringLiteral("/u")));
        auto *form = new TForm1(nullptr);

        const QImage shown = form->grab().toImage();
        const QImage background(skin(QStringLiteral("background.png")));
        const QPoint titleStrip(400, 14);
        QCOMPARE(shown.pixelColor(titleStrip).name(), background.pixelColor(titleStrip).name());

        const struct {
            QWidget *control;
            QString picture;
            QPoint at; // a point of the face away from icon and caption
        } faces[] = {
            {form->addButton, QStringLiteral("tool-add-normal.png"), {56, 8}},
            {form->trimBtn, QStringLiteral("tool-trim-disabled.png"), {56, 8}},
            {form->startButton, QStringLiteral("start-disabled.png"), {12, 50}},
            {form->listPanel, QStringLiteral("listpanel.png"), {240, 330}},
        };
        for (const auto &face : faces) {
            const QImage picture(skin(face.picture));
            const QPoint at = face.control->mapTo(form, face.at);
            QVERIFY2(shown.pixelColor(at).name() == picture.pixelColor(face.at).name(), qPrintable(face.picture));
        }
    }

    // A source the renderer cannot read must fail the build, not ship a blank picture.
    void rendererRefusesABrokenSource()
    {
        QTemporaryDir dir;
        QFile broken(dir.filePath(QStringLiteral("broken.svg")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect");
        broken.close();
        QProcess render;
        render.start(TestSupport::binDir() + QStringLiteral("/../data/skinrender"),
                     {QStringLiteral("--size"), QStringLiteral("10x10"), broken.fileName(), dir.filePath(QStringLiteral("out.png"))});
        QVERIFY(render.waitForFinished(30000));
        QVERIFY(render.exitCode() != 0);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.png"))));
    }
};

QTEST_MAIN(TestSkin)
#include "tst_skin.moc"
