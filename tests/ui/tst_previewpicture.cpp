// SPDX-License-Identifier: GPL-3.0-or-later
// The player's picture as the user sees it, in the main window's preview panel and in the trim
// dialog's: the adopted window fills the panel exactly, and the whole picture shows, centred,
// with nothing cut at the top and no black band below. Run at 100 % and once more at 150 %.
// needs: x11

#include "desktop.h"
#include "formfixture.h"
#include "x11display.h"

#include "edits/selectionslider.h"
#include "edits/trimdialog.h"
#include "preview/previewplayer.h"
#include "preview/viewcoreplayer.h"
#include "widgets/dialogparts.h"
#include "widgets/imagepanel.h"

#include <QProcess>
#include <QtWidgets/QSlider>

namespace {

// Rows of the clip (320 x 240) that its white band covers, from the top.
constexpr int kBandRows = 40;

bool isBlack(QRgb c)
{
    return qRed(c) < 24 && qGreen(c) < 24 && qBlue(c) < 24;
}

bool isWhite(QRgb c)
{
    return qGray(c) > 215;
}

// Where the picture lies in a grab of the panel (what is not black), and how many rows at its
// top show the clip's white band, counted down the middle column.
struct Seen
{
    QRect picture;
    int band = 0;
};

Seen look(const QImage &panel)
{
    Seen seen;
    for (int y = 0; y < panel.height(); ++y)
        for (int x = 0; x < panel.width(); ++x)
            if (!isBlack(panel.pixel(x, y)))
                seen.picture |= QRect(x, y, 1, 1);
    for (int y = seen.picture.top(); seen.picture.isValid() && y <= seen.picture.bottom(); ++y) {
        if (!isWhite(panel.pixel(seen.picture.center().x(), y)))
            break;
        ++seen.band;
    }
    return seen;
}

} // namespace

class TestPreviewPicture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mainWindow();
    void trimDialog();
    void atOneAndAHalf();

private:
    // The player's window fills `panel`, and the paused picture in it is whole and centred.
    void checkPicture(PreviewPlayer *player, QWidget *panel, const std::function<void()> &pause);

    Desktop::WindowManager m_wm;
    X11Display m_x;
    FormFixture f;
};

void TestPreviewPicture::initTestCase()
{
    QVERIFY2(m_x.isOpen(), "no X server");
    QVERIFY2(m_wm.start(), "openbox is needed");
}

void TestPreviewPicture::init()
{
    f.renew();
    f.start();
    const QString source = f.path(QStringLiteral("marks.mp4"));
    QVERIFY(QFile::copy(TestSupport::fixture(QStringLiteral("marks_320x240.mp4")), source));
    f.addRow(source, f.folder(QStringLiteral("out")) + QStringLiteral("/x.mp4"), QStringLiteral("00:00:05"));
    f.select({0});
}

void TestPreviewPicture::cleanup()
{
    f.stop();
}

void TestPreviewPicture::checkPicture(PreviewPlayer *player, QWidget *panel, const std::function<void()> &pause)
{
    const quint32 window = player->window();
    const quint32 host = quint32(panel->winId());
    // The panel's client area, in the server's (device) pixels.
    const QSize area = m_x.sizeOf(host);
    QCOMPARE(area, panel->size() * panel->devicePixelRatioF());
    QTRY_COMPARE_WITH_TIMEOUT(m_x.parentOf(window), host, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(m_x.geometryOf(window), QRect(QPoint(0, 0), area), 2000);

    // Held still; the player draws it at its new size (on a busy machine that may take a while).
    pause();
    QImage grab;
    Seen seen;
    int left = 0, right = 0, band = 0;
    QRgb bottom = 0;
    auto whole = [&] {
        grab = m_x.grab(host);
        if (grab.isNull())
            return false;
        seen = look(grab);
        left = seen.picture.left();
        right = area.width() - 1 - seen.picture.right();
        band = qRound(double(kBandRows) * seen.picture.height() / 240);
        bottom = grab.pixel(area.width() / 2, area.height() - 2);
        // A 4:3 picture in a panel a little wider than 4:3: as high as the panel, from its top
        // row to its bottom row, with equal margins left and right; the band at its top there
        // whole (its share of the picture is the clip's), and the clip's grey down to the last row.
        return seen.picture.top() <= 1 && seen.picture.bottom() >= area.height() - 2 && qAbs(left - right) <= 1
            && left <= 3 && qAbs(seen.band - band) <= 2 && !isBlack(bottom) && !isWhite(bottom);
    };
    const bool ok = QTest::qWaitFor(whole, 5000);
    const QString where = QStringLiteral("picture %1,%2 %3x%4 in %5x%6, band %7 rows, bottom grey %8")
                              .arg(seen.picture.x())
                              .arg(seen.picture.y())
                              .arg(seen.picture.width())
                              .arg(seen.picture.height())
                              .arg(area.width())
                              .arg(area.height())
                              .arg(seen.band)
                              .arg(qGray(bottom));
    QVERIFY2(ok, qPrintable(where));
}

void TestPreviewPicture::mainWindow()
{
    TForm1 &w = *f.form;
    w.LoadPreviewSource(0);
    w.TrackBar1->setValue(2);
    w.previewBtn->click();
    QVERIFY2(QTest::qWaitFor([&] { return w.player()->isEmbedded(); }, 8000), qPrintable(f.log->text()));
    checkPicture(w.player(), w.playpanel, [&] { w.pauseBtn->click(); });
}

void TestPreviewPicture::trimDialog()
{
    bool checked = false;
    QVERIFY(f.openDialog<TtrimFrm>(f.form->trimBtn, [&](TtrimFrm *trim) {
        trim->TrackBar1->setValue(2);
        trim->playBtn->click();
        QVERIFY2(QTest::qWaitFor([&] { return trim->TrimPlayerWindow(); }, 8000), qPrintable(f.log->text()));
        auto *viewcore = dynamic_cast<ViewcorePlayer *>(trim->player());
        QVERIFY(viewcore);
        checkPicture(viewcore->player(), trim->playpanel, [&] { trim->pauseBtn->click(); });
        checked = true;
    }));
    QVERIFY(checked);
}

void TestPreviewPicture::atOneAndAHalf()
{
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        QSKIP("this run is the scaled one");
    QProcess scaled;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    scaled.setProcessEnvironment(env);
    scaled.setProcessChannelMode(QProcess::ForwardedChannels);
    // This window manager serves the scaled run too.
    scaled.start(QCoreApplication::applicationFilePath(), {QStringLiteral("mainWindow"), QStringLiteral("trimDialog")});
    QVERIFY(scaled.waitForStarted());
    QVERIFY(scaled.waitForFinished(120000));
    QCOMPARE(scaled.exitStatus(), QProcess::NormalExit);
    QCOMPARE(scaled.exitCode(), 0);
}

QTEST_MAIN(TestPreviewPicture)
#include "tst_previewpicture.moc"
