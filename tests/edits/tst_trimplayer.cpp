// SPDX-License-Identifier: GPL-3.0-or-later
// The trim dialog's player played for real: viewcore's window taken into the dialog's panel
// under a window manager, its picture moving, the start and end marked from the slider of the
// playing player, a seek, and no player left once the dialog has been left in any way.
// needs: x11

#include "desktop.h"
#include "formfixture.h"
#include "x11display.h"

#include "base/clocktext.h"
#include "edits/selectionslider.h"
#include "edits/timeedit.h"
#include "edits/trimdialog.h"
#include "preview/previewplayer.h"
#include "preview/viewcoreplayer.h"
#include "widgets/dialogparts.h"
#include "widgets/imagepanel.h"
#include "widgets/skintitlebar.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace {

QList<qint64> ourPlayers()
{
    return TestSupport::ownChildrenNamed(QStringLiteral("viewcore"));
}

PreviewPlayer *playerOf(TtrimFrm *trim)
{
    auto *player = dynamic_cast<ViewcorePlayer *>(trim->player());
    return player ? player->player() : nullptr;
}

} // namespace

class TestTrimPlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void playsAndMarks();
    void leavingEndsThePlayer_data();
    void leavingEndsThePlayer();

private:
    // Adds the five-second clip whose every second has its own grey, as the only row, selected.
    void addMarks();
    // Presses Play in the dialog; true once the player's window is in the panel.
    bool play(TtrimFrm *trim);
    // The middle of the picture in the dialog's panel, as a grey level.
    int panelGrey(TtrimFrm *trim);

    Desktop::WindowManager m_wm;
    X11Display m_x;
    FormFixture f;
    QString m_source;
};

void TestTrimPlayer::initTestCase()
{
    QVERIFY2(m_x.isOpen(), "no X server");
    QVERIFY2(m_wm.start(), "openbox is needed");
}

void TestTrimPlayer::init()
{
    f.renew();
    f.start();
    addMarks();
}

void TestTrimPlayer::cleanup()
{
    f.stop();
}

void TestTrimPlayer::addMarks()
{
    m_source = f.path(QStringLiteral("marks clip.mp4"));
    QVERIFY(QFile::copy(TestSupport::fixture(QStringLiteral("marks_320x240.mp4")), m_source));
    f.addRow(m_source, f.folder(QStringLiteral("out")) + QStringLiteral("/x.mp4"), QStringLiteral("00:00:05"));
    f.select({0});
}

bool TestTrimPlayer::play(TtrimFrm *trim)
{
    trim->playBtn->click();
    if (QTest::qWaitFor([trim] { return trim->TrimPlayerWindow(); }, 8000))
        return true;
    qWarning("%s", qPrintable(f.log->text()));
    return false;
}

int TestTrimPlayer::panelGrey(TtrimFrm *trim)
{
    const QImage whole = m_x.grab(quint32(trim->winId()));
    const QImage panel = whole.copy(trim->playpanel->geometry());
    if (panel.isNull())
        return -1;
    // Below the clip's white band at the top.
    const QRgb c = panel.pixel(panel.width() / 2, panel.height() * 3 / 4);
    if (qAbs(qRed(c) - qGreen(c)) > 12 || qAbs(qGreen(c) - qBlue(c)) > 12)
        return -1; // not the clip's grey: not the player's picture
    return qGray(c);
}

void TestTrimPlayer::playsAndMarks()
{
    bool checked = false;
    QVERIFY(f.openDialog<TtrimFrm>(f.form->trimBtn, [&](TtrimFrm *trim) {
        QVERIFY(trim->playBtn->isEnabled());
        QVERIFY(play(trim));
        PreviewPlayer *player = playerOf(trim);
        QVERIFY(player);
        const qint64 pid = player->processId();
        const quint32 window = player->window();
        QCOMPARE(qint64(m_x.pidOf(window)), pid);
        QCOMPARE(TestSupport::argumentsOf(pid).mid(2),
                 (QStringList{"-ss", "0", "-x", "320", "-y", "240", m_source}));
        QVERIFY(QTest::qWaitFor([&] { return m_x.isInside(window, quint32(trim->playpanel->winId())); }, 1500));
        // It fills the panel (whose picture tst_previewpicture looks at).
        QTRY_COMPARE_WITH_TIMEOUT(m_x.sizeOf(window), trim->playpanel->size(), 1500);
        QVERIFY(trim->pauseBtn->isVisible() && !trim->playBtn->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(trim->isActiveWindow(), 2000);

        // The dialog's clock runs, and the picture in the panel goes with it.
        QTRY_COMPARE_WITH_TIMEOUT(trim->TrackBar1->value(), 1, 2500);
        QCOMPARE(trim->StaticText1->text(), QString("00:00:01"));
        QTest::qWait(300);
        const int early = panelGrey(trim);
        // Set Start Point from the slider of the playing player.
        int at = trim->TrackBar1->value();
        trim->startBtn->click();
        QCOMPARE(trim->edit1->text(), SecondsToClockText(at));
        QCOMPARE(trim->TrackBar1->selStart(), at);

        QTRY_COMPARE_WITH_TIMEOUT(trim->TrackBar1->value(), 3, 3500);
        QTest::qWait(300);
        const int later = panelGrey(trim);
        QVERIFY2(early >= 0 && later > early + 40, qPrintable(QString("%1 then %2").arg(early).arg(later)));
        at = trim->TrackBar1->value();
        trim->endBtn->click();
        QCOMPARE(trim->edit2->text(), SecondsToClockText(at));
        QCOMPARE(trim->TrackBar1->selEnd(), at);
        QCOMPARE(trim->Edit3->text(), QString("00:00:02"));

        // A seek while it plays: a new player at the slider's second by the next tick.
        trim->TrackBar1->setValue(2);
        QVERIFY(QTest::qWaitFor([&] { return playerOf(trim)->processId() != pid && trim->TrimPlayerWindow(); }, 9000));
        QCOMPARE(TestSupport::argumentsOf(player->processId()).mid(2, 2), (QStringList{"-ss", "2"}));
        QVERIFY(trim->TrimClock() >= 2);
        QVERIFY(!ourPlayers().contains(pid));
        QCOMPARE(ourPlayers().size(), 1);

        trim->BitBtn3->click();
        checked = true;
    }));
    QVERIFY(checked);
    QCOMPARE(f.jobs()->record(0).StartTime, QString("00:00:01"));
    QCOMPARE(f.jobs()->record(0).ClipLength, QString("00:00:02"));
    QTRY_VERIFY_WITH_TIMEOUT(ourPlayers().isEmpty(), 3000);
}

void TestTrimPlayer::leavingEndsThePlayer_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("OK") << "OK";
    QTest::addRow("Cancel") << "Cancel";
    QTest::addRow("the close button") << "close";
    QTest::addRow("paused, Escape") << "Escape";
    QTest::addRow("another program comes to the front") << "other";
}

void TestTrimPlayer::leavingEndsThePlayer()
{
    QFETCH(QString, how);
    bool left = false;
    QProcess other;
    QVERIFY(f.openDialog<TtrimFrm>(f.form->trimBtn, [&](TtrimFrm *trim) {
        QVERIFY(play(trim));
        const qint64 pid = playerOf(trim)->processId();
        QVERIFY(ourPlayers().contains(pid));
        if (how == "OK") {
            trim->BitBtn3->click();
        } else if (how == "Cancel") {
            trim->BitBtn5->click();
        } else if (how == "close") {
            trim->titleBar()->findChild<QAbstractButton *>("titleCloseBtn")->click();
        } else if (how == "Escape") {
            trim->pauseBtn->click();
            QTest::keyClick(trim->edit1, Qt::Key_Escape);
        } else {
            other.start(QStringLiteral("xmessage"), {QStringLiteral("another program")});
            QVERIFY(other.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(!trim->isActiveWindow(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!ourPlayers().contains(pid), 3000);
            QVERIFY(!trim->TrimPlayerWindow() && !trim->TrimTimer().isActive());
            QVERIFY(trim->playBtn->isEnabled() && trim->pauseBtn->isHidden());
            QVERIFY(trim->isVisible());
            other.kill();
            other.waitForFinished();
        }
        left = true;
    }));
    QVERIFY(left);
    QVERIFY(!f.form->trimFrm()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(ourPlayers().isEmpty(), 3000);
}

QTEST_MAIN(TestTrimPlayer)
#include "tst_trimplayer.moc"
