// SPDX-License-Identifier: GPL-3.0-or-later
// needs: x11
#include "desktop.h"
#include "testsupport.h"

#include <QtTest>

// The real program at the desktop's scale factors on a 1280 x 1024 screen with a window
// manager: where the window fits at its place it opens there; where it does not, it is moved,
// and at a scale too large for the screen it opens at the largest scale that fits, wholly on
// the screen.
class TestScreenFit : public QObject
{
    Q_OBJECT
private:
    Desktop::WindowManager m_wm;

    struct Geometry
    {
        QRect window;
        QSize screen;
    };
    static Geometry measure(const QString &win)
    {
        Geometry g;
        const QString geo = Desktop::run("xdotool", {"getwindowgeometry", win});
        const auto p = QRegularExpression("Position: (-?\\d+),(-?\\d+)").match(geo);
        const auto s = QRegularExpression("Geometry: (\\d+)x(\\d+)").match(geo);
        g.window = QRect(p.captured(1).toInt(), p.captured(2).toInt(), s.captured(1).toInt(), s.captured(2).toInt());
        const QStringList screen = Desktop::run("xdotool", {"getdisplaygeometry"}).split(' ');
        g.screen = QSize(screen.value(0).toInt(), screen.value(1).toInt());
        return g;
    }

private slots:
    void initTestCase()
    {
        const QString missing = Desktop::missingProgram({"openbox", "xdotool"});
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing + " is not installed"));
        QVERIFY(m_wm.start());
    }

    void placement_data()
    {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QPoint>("place"); // expected top-left, or (-1, -1): anywhere wholly on screen
        QTest::addColumn<QSize>("size");   // expected size, or empty: any
        QTest::newRow("100 %") << "1" << QPoint(249, 113) << QSize(795, 562);
        QTest::newRow("150 %") << "1.5" << QPoint(-1, -1) << QSize(1192, 843);
        QTest::newRow("200 %") << "2" << QPoint(-1, -1) << QSize();
    }
    void placement()
    {
        QFETCH(QString, scale);
        QFETCH(QPoint, place);
        QFETCH(QSize, size);
        QTemporaryDir root;
        const QString home = root.filePath("home/bob");
        QVERIFY(QDir().mkpath(home));
        QVERIFY(!Desktop::makeRuntimeFolder(root.path()).isEmpty());
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_RUNTIME_DIR", root.filePath("run"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_SCALE_FACTOR", scale);
        app.setProcessEnvironment(env);
        app.start(TestSupport::binDir() + "/clipwright", {});
        QVERIFY(app.waitForStarted());
        const QString win = Desktop::findWindow("^Clipwright$");
        QVERIFY(!win.isEmpty());
        QTest::qWait(500);
        const Geometry g = measure(win);
        app.terminate();
        app.waitForFinished(10000);

        const QString seen = QStringLiteral("window %1,%2 %3x%4 on %5x%6")
                                 .arg(g.window.x()).arg(g.window.y()).arg(g.window.width()).arg(g.window.height())
                                 .arg(g.screen.width()).arg(g.screen.height());
        QVERIFY2(QRect(QPoint(0, 0), g.screen).contains(g.window), qPrintable(seen));
        if (place != QPoint(-1, -1))
            QVERIFY2(g.window.topLeft() == place, qPrintable(seen));
        if (!size.isEmpty())
            QVERIFY2(qAbs(g.window.width() - size.width()) <= 1 && qAbs(g.window.height() - size.height()) <= 1, qPrintable(seen));
        // A window that had to move is centred.
        if (place == QPoint(-1, -1)) {
            QVERIFY2(qAbs(g.window.center().x() - g.screen.width() / 2) <= 2, qPrintable(seen));
            QVERIFY2(qAbs(g.window.center().y() - g.screen.height() / 2) <= 2, qPrintable(seen));
        }
    }
};

QTEST_GUILESS_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
