// SPDX-License-Identifier: GPL-3.0-or-later
// The preview played for real: viewcore's window taken into the main window under a window
// manager, the clock, pause, the end of the file, seeking, the players left behind (none),
// another program's "Preview" window, snapshots and the snapshot folder button.
// needs: x11

#include "desktop.h"
#include "formfixture.h"
#include "preview/previewplayer.h"
#include "x11display.h"

#include "edits/trimdialog.h"
#include "widgets/imagepanel.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>

namespace {

// The players this test process started (directly: the window runs in this process).
QList<qint64> ourPlayers()
{
    return TestSupport::ownChildrenNamed(QStringLiteral("viewcore"));
}

using TestSupport::argumentsOf;

// Uses Qt's qGray weighting of red, green and blue for one pixel.
int grey(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y));
}

} // namespace

// Each test drives a real viewcore process whose X window the form embeds, so timing waits are
// generous.
class TestPreview : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void playsInsideThePanel_data();
    void playsInsideThePanel();
    void endsByItself();
    void seekStartsAtTheSlidersSecond();
    void leavesNoPlayer_data();
    void leavesNoPlayer();
    void trimStopsThePreview_data();
    void trimStopsThePreview();
    void allowedSleepStopsThePreview();
    void takesOnlyItsOwnWindow();
    void badInput_data();
    void badInput();
    void snapshotHasThatSecond();
    void snapshotFolderButton_data();
    void snapshotFolderButton();

private:
    // Adds `fixture` (copied under `name`) as the only row, selected, and presses Play; true
    // once the player's window is embedded.
    bool play(const QString &fixture, const QString &name, const QString &duration, int second = 0);
    QImage panelPicture();

    // Started once in initTestCase; the embedding checks below depend on a running window manager.
    Desktop::WindowManager m_wm;
    // X connection used to grab pixels, find window owners, sizes and parents, and look up windows
    // by title.
    X11Display m_x;
    // Renewed and started for each test and stopped after it, so every test begins with an empty
    // job list.
    FormFixture f;
};

void TestPreview::initTestCase()
{
    // Without an X server or openbox, every test would fail, so the whole class stops here.
    QVERIFY2(m_x.isOpen(), "no X server");
    QVERIFY2(m_wm.start(), "openbox is needed");
}

void TestPreview::init()
{
    f.renew();
    f.start();
}

void TestPreview::cleanup()
{
    f.stop();
}

// Any failure is returned as false, so callers wrap the call in QVERIFY.
bool TestPreview::play(const QString &fixture, const QString &name, const QString &duration, int second)
{
    const QString source = f.path(name);
    // The copy gives the source the name under test, including blanks, quotes and non-ASCII
    // letters.
    if (!QFile::copy(TestSupport::fixture(fixture), source))
        return false;
    f.addRow(source, f.folder(QStringLiteral("out")) + QStringLiteral("/x.mp4"), duration);
    f.select({0});
    // The row is made current and loaded before Play; otherwise Play would have no source to
    // start.
    f.form->listview->setCurrentIndex(f.jobs()->index(0, 0));
    f.form->LoadPreviewSource(0);
    // Snapshots go to the out folder, which snapshotHasThatSecond checks.
    f.form->preview()->SnapshotFolder = f.path(QStringLiteral("out/"));
    // The slider's second is where the player starts, as the -ss argument checked elsewhere shows.
    f.form->TrackBar1->setValue(second);
    f.form->previewBtn->click();
    // Up to 8 s for the player's window to be found and embedded; if it is not, the form's log is
    // printed to show why.
    if (QTest::qWaitFor([this] { return f.form->player()->isEmbedded(); }, 8000))
        return true;
    qWarning("%s", qPrintable(f.log->text()));
    return false;
}

QImage TestPreview::panelPicture()
{
    const QImage whole = m_x.grab(quint32(f.form->winId()));
    // Crops the X grab of the whole form to the play panel's geometry.
    return whole.copy(f.form->playpanel->geometry());
}

void TestPreview::playsInsideThePanel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addRow("plain name") << "clip.mp4";
    QTest::addRow("blanks, quotes, letters beyond ASCII") << "our \"best\"  trip ü é.mp4";
}

void TestPreview::playsInsideThePanel()
{
    QFETCH(QString, name);
    QVERIFY(play(QStringLiteral("moving_320x240.mp4"), name, QStringLiteral("00:00:04")));
    TForm1 &w = *f.form;
    const quint32 window = w.player()->window();
    // The embedded window must belong to the very process the form started.
    QCOMPARE(qint64(m_x.pidOf(window)), w.player()->processId());
    // The source path reaches the player as one last argument, unchanged even with blanks, quotes
    // and non-ASCII letters.
    QCOMPARE(argumentsOf(w.player()->processId()).last(), f.path(name));
    QVERIFY(QTest::qWaitFor([&] { return m_x.isInside(window, quint32(w.winId())); }, 1500));
    // It fills the panel (whose picture tst_previewpicture looks at).
    QTRY_COMPARE_WITH_TIMEOUT(m_x.sizeOf(window), w.playpanel->size(), 1500);
    QCOMPARE(w.previewState(), TForm1::PreviewState::Playing);
    QVERIFY(w.pauseBtn->isVisible() && !w.previewBtn->isVisible() && w.stopBtn->isEnabled());

    // The short first wait lets frames arrive; two grabs a second apart must then differ, which
    // proves playback, not a still frame.
    QTest::qWait(300);
    const QImage first = panelPicture();
    QTest::qWait(1000);
    const QImage second = panelPicture();
    QVERIFY(!first.isNull());
    QVERIFY2(first != second, "the picture in the panel does not move");
    QVERIFY(w.PreviewClock() >= 1);

    // Paused from the keyboard: Space on the focused Pause, and the focus goes over to Play.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.pauseBtn->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.pauseBtn, Qt::Key_Space);
    QCOMPARE(w.previewState(), TForm1::PreviewState::Paused);
    QVERIFY(w.previewBtn->isVisible() && w.previewBtn->isEnabled() && !w.pauseBtn->isVisible());
    QVERIFY(w.previewBtn->hasFocus());
    QVERIFY(w.stopBtn->isEnabled());
    // While paused, both the picture and the clock must hold still for a full second.
    const int clock = w.PreviewClock();
    QTest::qWait(500);
    const QImage still = panelPicture();
    QTest::qWait(1000);
    QCOMPARE(panelPicture(), still);
    QCOMPARE(w.PreviewClock(), clock);

    // Resume: the same player goes on from the paused second.
    const qint64 pid = w.player()->processId();
    QTest::keyClick(w.previewBtn, Qt::Key_Space);
    QCOMPARE(w.previewState(), TForm1::PreviewState::Playing);
    QVERIFY(w.pauseBtn->hasFocus());
    QCOMPARE(w.player()->processId(), pid);
    // Resuming keeps the same process id and the clock moves on by one second within 1.5 s.
    QTRY_COMPARE_WITH_TIMEOUT(w.PreviewClock(), clock + 1, 1500);
}

void TestPreview::endsByItself()
{
    QVERIFY(play(QStringLiteral("moving_320x240.mp4"), QStringLiteral("clip.mp4"), QStringLiteral("00:00:04")));
    TForm1 &w = *f.form;
    const qint64 pid = w.player()->processId();
    // The clip runs 4 s; up to 9 s are allowed for the form to return to Loaded by itself.
    QVERIFY(QTest::qWaitFor([&] { return w.previewState() == TForm1::PreviewState::Loaded; }, 9000));
    QVERIFY(!w.player()->isEmbedded());
    QVERIFY(w.previewBtn->isVisible() && w.previewBtn->isEnabled());
    QVERIFY(!w.pauseBtn->isVisible() && !w.stopBtn->isEnabled());
    // At the end the slider goes back to 0 and the label shows 0 of the row's duration.
    QCOMPARE(w.TrackBar1->value(), 0);
    QCOMPARE(w.pretimeLabel->text(), QStringLiteral("00:00:00 / 00:00:04"));
    // The ended player's process must disappear within 3 s.
    QVERIFY(QTest::qWaitFor([&] { return !ourPlayers().contains(pid); }, 3000));
}

void TestPreview::seekStartsAtTheSlidersSecond()
{
    QVERIFY(play(QStringLiteral("moving_320x240.mp4"), QStringLiteral("clip.mp4"), QStringLiteral("00:00:04")));
    TForm1 &w = *f.form;
    const qint64 first = w.player()->processId();
    // Pressing the slider shows the move edit; the release with the slider at 2 must start a new
    // player there.
    QTest::mousePress(w.TrackBar1, Qt::LeftButton, {}, QPoint(3, 10));
    QVERIFY(w.moveEdit->isVisible());
    w.TrackBar1->setValue(2);
    QTest::mouseRelease(w.TrackBar1, Qt::LeftButton, {}, QPoint(3, 10));
    QVERIFY(QTest::qWaitFor([&] { return w.player()->processId() != first && w.player()->isEmbedded(); }, 8000));
    const QStringList args = argumentsOf(w.player()->processId());
    // The new player's third to fifth arguments are -ss, the slider's second and -x.
    QCOMPARE(args.mid(2, 3), (QStringList{"-ss", "2", "-x"}));
    QCOMPARE(w.PreviewClock(), 2);
    QVERIFY(!w.moveEdit->isVisible());
    // The first player is gone, and only the new one remains.
    QVERIFY(!ourPlayers().contains(first));
    QCOMPARE(ourPlayers().size(), 1);
}

void TestPreview::leavesNoPlayer_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("paused");
    QTest::addRow("Stop") << "stop" << false;
    QTest::addRow("Stop while paused") << "stop" << true;
    QTest::addRow("Remove") << "remove" << false;
    QTest::addRow("Clear") << "clear" << true;
    QTest::addRow("closing the window") << "close" << false;
    QTest::addRow("a row click") << "row" << false;
}

void TestPreview::leavesNoPlayer()
{
    QFETCH(QString, action);
    QFETCH(bool, paused);
    QVERIFY(play(QStringLiteral("moving_320x240.mp4"), QStringLiteral("clip.mp4"), QStringLiteral("00:00:04")));
    TForm1 &w = *f.form;
    // Paused rows check that stopping from the paused state also ends the process.
    if (paused)
        w.pauseBtn->click();
    const qint64 pid = w.player()->processId();
    if (action == QLatin1String("stop"))
        w.stopBtn->click();
    else if (action == QLatin1String("remove"))
        w.delBtn->click();
    else if (action == QLatin1String("clear"))
        w.clearBtn->click();
    else if (action == QLatin1String("row"))
        w.LoadPreviewSource(0);
    else
        w.close();
    // After closing, the form is not inspected; only the player process has to end.
    if (action != QLatin1String("close")) {
        QVERIFY(!w.player()->isEmbedded());
        QVERIFY(!w.stopBtn->isEnabled() && !w.pauseBtn->isVisible());
        QCOMPARE(w.PreviewClock(), 0);
    }
    // Whatever ended the preview, no player started by this process may remain.
    QVERIFY(QTest::qWaitFor([&] { return !ourPlayers().contains(pid); }, 3000));
    QVERIFY(ourPlayers().isEmpty());
}

void TestPreview::trimStopsThePreview_data()
{
    QTest::addColumn<QString>("when");
    QTest::addRow("at once after Play, while its window is looked for") << "starting";
    QTest::addRow("playing") << "playing";
    QTest::addRow("paused") << "paused";
}

void TestPreview::trimStopsThePreview()
{
    QFETCH(QString, when);
    TForm1 &w = *f.form;
    const QString source = f.path(QStringLiteral("clip.mp4"));
    QVERIFY(QFile::copy(TestSupport::fixture(QStringLiteral("moving_320x240.mp4")), source));
    f.addRow(source, f.folder(QStringLiteral("out")) + QStringLiteral("/x.mp4"), QStringLiteral("00:00:04"));
    f.select({0});
    w.LoadPreviewSource(0);
    w.previewBtn->click();
    // The starting row takes the process id right after Play, before any window is embedded, so
    // the trim must also stop a player still being looked for.
    if (when != QLatin1String("starting")) {
        QVERIFY(QTest::qWaitFor([&] { return w.player()->isEmbedded(); }, 8000));
        if (when == QLatin1String("paused"))
            w.pauseBtn->click();
    }
    const qint64 pid = w.player()->processId();
    // A positive id shows that a process already exists to be stopped.
    QVERIFY(pid > 0);
    bool checked = false;
    // The checks run while the trim dialog is open, and checked proves the callback ran.
    QVERIFY(f.openDialog<TtrimFrm>(w.trimBtn, [&](TtrimFrm *) {
        // Longer than the search for the player's window: nothing comes behind the dialog.
        QTest::qWait(2500);
        QVERIFY(!w.player()->isEmbedded());
        QCOMPARE(w.previewState(), TForm1::PreviewState::Loaded);
        QVERIFY(!w.stopBtn->isEnabled() && !w.pauseBtn->isVisible());
        QVERIFY(!ourPlayers().contains(pid));
        checked = true;
    }));
    QVERIFY(checked);
    QCOMPARE(w.TrackBar1->value(), 0);
    QCOMPARE(w.PreviewClock(), 0);
}

void TestPreview::allowedSleepStopsThePreview()
{
    QVERIFY(play(QStringLiteral("moving_320x240.mp4"), QStringLiteral("clip.mp4"), QStringLiteral("00:00:04"), 1));
    TForm1 &w = *f.form;
    // The clip starts at second 1 and reaches 2, so it has really advanced before sleep is
    // announced.
    QTRY_VERIFY_WITH_TIMEOUT(w.TrackBar1->value() >= 2, 3000);
    const qint64 pid = w.player()->processId();
    // No conversion runs: the sleep may go ahead, and the preview takes the Stop button's way.
    w.sleepAnnounced();
    QVERIFY(f.messages.isEmpty());
    QCOMPARE(w.previewState(), TForm1::PreviewState::Loaded);
    QVERIFY(!w.player()->isEmbedded());
    QVERIFY(w.previewBtn->isVisible() && w.previewBtn->isEnabled());
    QVERIFY(!w.pauseBtn->isVisible() && !w.stopBtn->isEnabled());
    QCOMPARE(w.TrackBar1->value(), 0);
    QCOMPARE(w.PreviewClock(), 0);
    QCOMPARE(w.pretimeLabel->text(), QStringLiteral("00:00:00 / 00:00:04"));
    QVERIFY(QTest::qWaitFor([&] { return !ourPlayers().contains(pid); }, 3000));
    // And Play starts anew from there.
    w.previewBtn->click();
    QVERIFY(QTest::qWaitFor([&] { return w.player()->isEmbedded(); }, 8000));
    // With the slider reset, a new Play starts the player at second 0.
    QCOMPARE(argumentsOf(w.player()->processId()).mid(2, 2), (QStringList{"-ss", "0"}));
}

void TestPreview::takesOnlyItsOwnWindow()
{
    // Another program's window with the very title, there before the player's.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Preview"));
    other.setGeometry(900, 700, 200, 150);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    const quint32 foreign = quint32(other.winId());
    // The foreign window must already be known under that title before Play, so the search could
    // wrongly pick it.
    QVERIFY(m_x.windowsTitled(QStringLiteral("Preview")).contains(foreign));

    QVERIFY(play(QStringLiteral("moving_320x240.mp4"), QStringLiteral("clip.mp4"), QStringLiteral("00:00:04")));
    // The form must take neither the foreign window nor move it into itself.
    QVERIFY(f.form->player()->window() != foreign);
    QVERIFY(!m_x.isInside(foreign, quint32(f.form->winId())));
    QVERIFY(QTest::qWaitFor([&] { return m_x.isInside(f.form->player()->window(), quint32(f.form->winId())); }, 1500));
}

void TestPreview::badInput_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("logged");
    QTest::addRow("source deleted after it was added") << "deleted" << "ended before its window appeared";
    QTest::addRow("a file the player cannot decode") << "undecodable" << "ended before its window appeared";
    QTest::addRow("no player installed") << "noplayer" << "could not be started";
    QTest::addRow("no X server for the player") << "nodisplay" << "ended before its window appeared";
}

void TestPreview::badInput()
{
    QFETCH(QString, kind);
    QFETCH(QString, logged);
    if (kind == QLatin1String("noplayer")) {
        // The program folder without its player.
        f.stop();
        const QString dir = f.folder(QStringLiteral("install"));
        // Every entry of the program folder except viewcore is linked into a new folder, and the
        // form restarts from there.
        for (const QFileInfo &e : QDir(TestSupport::binDir()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (e.fileName() != QLatin1String("viewcore"))
                QVERIFY(QFile::link(e.absoluteFilePath(), dir + QLatin1Char('/') + e.fileName()));
        f.start(dir);
    }
    // The current DISPLAY is saved so it can be put back.
    const QByteArray display = qgetenv("DISPLAY");
    if (kind == QLatin1String("nodisplay"))
        qputenv("DISPLAY", ":97"); // the player inherits a display nobody serves
    // The guard restores DISPLAY even when a QVERIFY returns early.
    const auto restore = qScopeGuard([&] { qputenv("DISPLAY", display); });

    const QString source = f.path(QStringLiteral("clip.mp4"));
    QVERIFY(QFile::copy(TestSupport::fixture(kind == QLatin1String("undecodable") ? QStringLiteral("not_media.avi")
                                                                                : QStringLiteral("moving_320x240.mp4")),
                        source));
    f.addRow(source, f.folder(QStringLiteral("out")) + QStringLiteral("/x.mp4"));
    f.select({0});
    f.form->LoadPreviewSource(0);
    // The file is removed only after the row is loaded, so the row exists but Play finds no file.
    if (kind == QLatin1String("deleted"))
        QVERIFY(QFile::remove(source));

    f.form->previewBtn->click();
    // Each row waits for its own log phrase; this failure is reported only in the log.
    QVERIFY(QTest::qWaitFor([&] { return f.log->text().contains(logged); }, 8000));
    // Restored at once, before the checks, so nothing after this runs with the unserved display.
    qputenv("DISPLAY", display);
    QVERIFY(!f.form->player()->isEmbedded());
    QCOMPARE(f.form->previewState(), TForm1::PreviewState::Loaded);
    QVERIFY(f.form->previewBtn->isEnabled() && !f.form->pauseBtn->isVisible() && !f.form->stopBtn->isEnabled());
    // A failed start shows no message box, and the form stays ready for another Play.
    QVERIFY(f.messages.isEmpty());
    // The window still works: the folder button answers.
    f.form->shotDirButton->click();
    // The folder button still opens exactly one folder after the failure.
    QCOMPARE(f.opened.size(), 1);
    QVERIFY(ourPlayers().isEmpty());
}

void TestPreview::snapshotHasThatSecond()
{
    TForm1 &w = *f.form;
    // With nothing playing, Snapshot does nothing.
    const QString source = f.path(QStringLiteral("marks.mp4"));
    QVERIFY(QFile::copy(TestSupport::fixture(QStringLiteral("marks_320x240.mp4")), source));
    f.addRow(source, f.folder(QStringLiteral("out")) + QStringLiteral("/x.mp4"), QStringLiteral("00:00:05"));
    f.select({0});
    f.form->LoadPreviewSource(0);
    w.preview()->SnapshotFolder = f.path(QStringLiteral("out/"));
    // With no player running, the click must write no file even after half a second.
    w.snapshotBtn->click();
    QTest::qWait(500);
    QVERIFY(QDir(f.path(QStringLiteral("out"))).entryList(QDir::Files).isEmpty());

    w.TrackBar1->setValue(3);
    w.previewBtn->click();
    QVERIFY(QTest::qWaitFor([&] { return w.player()->isEmbedded(); }, 8000));
    w.pauseBtn->click();
    const int second = w.PreviewClock();
    QCOMPARE(second, 3);
    // The expected file name is the source file name, a dash, the second, and .bmp, in the
    // snapshot folder.
    const QString shot = f.path(QStringLiteral("out/marks.mp4-3.bmp"));
    w.snapshotBtn->click();
    // Up to 10 s for the BMP to be complete enough to load at the clip's 320 × 240 size.
    QVERIFY(QTest::qWaitFor([&] { return QImage(shot, "BMP").size() == QSize(320, 240); }, 10000));
    const QImage image(shot, "BMP");
    // The marks clip's grey for second s is 60 + 40·s in video range; scaling to full range with
    // 16 → 0 and 235 → 255 gives, for s = 3, (60 + 120 − 16) · 255 / 219 = 190.
    const int expected = (60 + 40 * second - 16) * 255 / 219;
    QVERIFY2(qAbs(grey(image, 160, 140) - expected) < 15, qPrintable(QString::number(grey(image, 160, 140))));

    // A second snapshot of the same second leaves the first file as it was.
    const QDateTime written = QFileInfo(shot).lastModified();
    w.snapshotBtn->click();
    QTest::qWait(1500);
    QCOMPARE(QFileInfo(shot).lastModified(), written);
    QCOMPARE(QDir(f.path(QStringLiteral("out"))).entryList(QDir::Files).size(), 1);
}

void TestPreview::snapshotFolderButton_data()
{
    QTest::addColumn<bool>("rowSelected");
    QTest::addColumn<bool>("folderExists");
    QTest::addRow("no row, the field's folder exists") << false << true;
    QTest::addRow("no row, the field's folder is missing") << false << false;
    QTest::addRow("a row whose folder exists") << true << true;
    QTest::addRow("a row whose folder was deleted") << true << false;
}

void TestPreview::snapshotFolderButton()
{
    QFETCH(bool, rowSelected);
    QFETCH(bool, folderExists);
    TForm1 &w = *f.form;
    // The folder name contains a blank and a non-ASCII letter, so the opened URL must carry both.
    const QString folder = f.folder(QStringLiteral("shots é")) + QLatin1Char('/');
    f.addRow(f.path(QStringLiteral("a.mp4")), folder + QStringLiteral("a.mp4"));
    w.pathdir->setText(folder);
    if (rowSelected)
        f.select({0});
    else
        f.form->selection()->clearSelection();
    // The row keeps pointing at the folder after it is deleted.
    if (!folderExists)
        QVERIFY(QDir(folder).removeRecursively());

    w.shotDirButton->click();
    if (folderExists) {
        QCOMPARE(f.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
        QVERIFY(f.messages.isEmpty());
    } else {
        QVERIFY(f.opened.isEmpty());
        // The message wording depends on the case: the selected-row case prefixes "Destination
        // path  ", and the no-row case names only the field's folder.
        QCOMPARE(f.messageTexts(), QStringList{rowSelected ? "Destination path  " + folder + " : is not valid!"
                                                           : folder + " : is not valid!"});
    }
    // With a row selected, the snapshot folder follows the row's destination folder, even when
    // that folder is missing.
    if (rowSelected)
        QCOMPARE(w.preview()->SnapshotFolder, folder);
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
