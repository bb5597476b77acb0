// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's preview area on its own, without the window: Play takes the chosen row,
// Stop forgets the name only when no row is selected, the labels follow the slider, a release
// of the slider plays from its second, and the snapshot folder's button opens the right folder.
#include "preview/previewpanel.h"

#include "jobrows.h"
#include "scriptedplayer.h"
#include "testsupport.h"
#include "widgets/imagepanel.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"

#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>

using State = PreviewSession::State;

class TestPreviewPanel : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QWidget> window;
    std::unique_ptr<JobList> jobs;
    std::unique_ptr<PreviewPanel> panel;
    PreviewPanel::Controls c{};
    QStringList calls, messages;
    QList<QUrl> opened;
    int chosen = 0, chooseCalls = 0;
    QList<int> selected;
    QString field;
    QTemporaryDir dir;

private slots:
    void init()
    {
        calls.clear();
        messages.clear();
        opened.clear();
        chosen = 0;
        chooseCalls = 0;
        selected.clear();
        Messages::SetHandler([this](Messages::Kind, const QString &text, const QString &) {
            messages << text;
            return QMessageBox::Ok;
        });
        window = std::make_unique<QWidget>();
        window->resize(300, 300);
        auto button = [&] { return new TPictureButton(window.get()); };
        c = {new TImagePanel(window.get()), new QLabel(window.get()), new QLabel(window.get()), new QLabel(window.get()),
             new QSlider(Qt::Horizontal, window.get()), button(), button(), button(), button(), button()};
        c.slider->setGeometry(10, 250, 200, 20);
        jobs = std::make_unique<JobList>();
        jobs->append(TestSupport::jobRow(dir.filePath("a.mp4"), dir.filePath("out/a.mp4"), "00:00:05"));
        jobs->append(TestSupport::jobRow(dir.filePath("b.mp4"), dir.filePath("missing/b.mp4"), "00:01:05"));
        QDir().mkpath(dir.filePath("out"));
        panel = std::make_unique<PreviewPanel>(c, jobs.get(), window.get());
        panel->session()->setPlayer(std::make_unique<ScriptedPlayer>(&calls));
        panel->session()->arm();
        panel->chooseRow = [this] {
            ++chooseCalls;
            return chosen;
        };
        panel->selectedRows = [this] { return selected; };
        panel->fieldFolder = [this] { return field; };
        panel->open = [this](const QUrl &url) {
            opened << url;
            return true;
        };
        window->show();
    }
    void cleanup()
    {
        panel.reset();
        window.reset();
        Messages::SetHandler({});
    }

    // Play starts the chosen row; Pause and Play then act on the running player, whatever is
    // chosen meanwhile; Stop keeps the name only while a row is selected.
    void playPauseStop_data()
    {
        QTest::addColumn<bool>("rowSelected");
        QTest::addColumn<QString>("nameAfterStop");
        QTest::newRow("a row selected") << true << "b.mp4";
        QTest::newRow("none selected") << false << "Preview the source file";
    }
    void playPauseStop()
    {
        QFETCH(bool, rowSelected);
        QFETCH(QString, nameAfterStop);
        chosen = 1;
        panel->play();
        QCOMPARE(calls, QStringList{"start b.mp4 0"});
        QCOMPARE(panel->state(), State::Playing);
        QCOMPARE(c.name->text(), QStringLiteral("b.mp4"));
        QCOMPARE(c.time->text(), QStringLiteral("00:00:00 / 00:01:05"));
        panel->pause();
        QCOMPARE(panel->state(), State::Paused);
        chosen = 0;
        panel->play();
        QCOMPARE(calls, (QStringList{"start b.mp4 0", "P", "P"}));
        QCOMPARE(chooseCalls, 1);
        if (rowSelected)
            selected = {1};
        panel->stop();
        QCOMPARE(panel->state(), State::Loaded);
        QCOMPARE(c.name->text(), nameAfterStop);
    }

    void nothingChosenNothingPlays()
    {
        chosen = -1;
        panel->play();
        QVERIFY(calls.isEmpty());
        QCOMPARE(panel->state(), State::Armed);
    }

    // A row made current is loaded at second 0; the labels follow the slider; reset empties all.
    void labelsFollowTheSlider()
    {
        panel->loadSource(1);
        QCOMPARE(panel->state(), State::Loaded);
        QCOMPARE(c.slider->maximum(), 65);
        c.slider->setValue(62);
        QCOMPARE(c.time->text(), QStringLiteral("00:01:02 / 00:01:05"));
        QCOMPARE(panel->session()->position(), 62);
        panel->reset();
        QCOMPARE(panel->state(), State::Idle);
        QCOMPARE(c.name->text(), QStringLiteral("Preview the source file"));
        QCOMPARE(c.time->text(), QStringLiteral("00:00:00 / 00:00:00"));
        QVERIFY(calls.isEmpty());
    }

    // Letting go of the slider plays the chosen row from the slider's second, a running player
    // forgotten first; without a chosen row the running player goes on.
    void sliderReleasePlaysFromItsSecond_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a row") << 0 << QStringList{"start a.mp4 0", "forget", "start a.mp4 3"};
        QTest::newRow("no row") << -1 << QStringList{"start a.mp4 0"};
    }
    void sliderReleasePlaysFromItsSecond()
    {
        QFETCH(int, row);
        QFETCH(QStringList, expected);
        panel->play();
        chosen = row;
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, c.slider->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(c.slider, &press);
        QVERIFY(c.mouseTime->isVisible());
        c.slider->setValue(3);
        QMouseEvent release(QEvent::MouseButtonRelease, at, c.slider->mapToGlobal(at), Qt::LeftButton, {}, {});
        QApplication::sendEvent(c.slider, &release);
        QTRY_VERIFY(!c.mouseTime->isVisible());
        QCOMPARE(calls, expected);
    }

    // The snapshot folder's button: the first selected row's folder, else the field's folder;
    // a folder that is not there is said, not opened.
    void snapshotFolder_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("fieldFolder");
        QTest::addColumn<QString>("opens");   // below the temporary folder; "" = nothing
        QTest::addColumn<QString>("message"); // "" = none
        QTest::newRow("row's folder") << QList<int>{0, 1} << "" << "out" << "";
        QTest::newRow("row's folder missing") << QList<int>{1} << "" << "" << "Destination path  %1/missing/ : is not valid!";
        QTest::newRow("field's folder") << QList<int>{} << "out" << "out" << "";
        QTest::newRow("field's folder missing") << QList<int>{} << "nowhere" << "" << "%1/nowhere : is not valid!";
    }
    void snapshotFolder()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QString, fieldFolder);
        QFETCH(QString, opens);
        QFETCH(QString, message);
        selected = rows;
        field = fieldFolder.isEmpty() ? QString() : dir.filePath(fieldFolder);
        panel->openSnapshotFolder();
        QCOMPARE(opened, opens.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(dir.filePath(opens) + (rows.isEmpty() ? "" : "/"))});
        QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message.arg(dir.path())});
    }

    void unavailableMeansNoPlay()
    {
        panel->setUnavailable(QStringLiteral("no X server"));
        QVERIFY(!panel->isAvailable());
        panel->play();
        QVERIFY(calls.isEmpty());
        QVERIFY(c.play->toolTip().contains(QStringLiteral("Play is off: no X server")));
    }

    // A press beside the rows forgets the name unless a player's window shows it.
    void nameKeptWhileShowing()
    {
        panel->play();
        panel->clearNameUnlessShowing();
        QCOMPARE(c.name->text(), QStringLiteral("a.mp4"));
        panel->stop();
        selected = {0};
        panel->clearNameUnlessShowing();
        QCOMPARE(c.name->text(), QStringLiteral("Preview the source file"));
    }
};

QTEST_MAIN(TestPreviewPanel)
#include "tst_previewpanel.moc"
