// SPDX-License-Identifier: GPL-3.0-or-later
// The preview session on its own, without a window: its states, the clock and the slider's
// position tick by tick, the seek rule, the end of the file, stopping in every state (also
// while the player's window is still looked for), and a snapshot written by the real encoder.
#include "preview/previewsession.h"

#include "base/clocktext.h"
#include "scriptedplayer.h"
#include "testsupport.h"

#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using State = PreviewSession::State;

class TestPreviewSession : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void playsToTheEnd_data();
    void playsToTheEnd();
    void pauseAndResume();
    void seekRule_data();
    void seekRule();
    void stopInEveryState_data();
    void stopInEveryState();
    void closeEndsWithoutMovingTheSlider();
    void playerThatQuitsEarly();
    void windowThatNeverComes();
    void sourceAndStates();
    void loadKeepsThePositionInRange();
    void loadRefusesAnUnknownLength();
    void withoutAPlayerNothingPlays();
    void snapshotOfTheShownSecond();

private:
    // A session with a scripted player, loaded with a clip of `length`.
    void make(const QString &length = QStringLiteral("00:00:05"));

    std::unique_ptr<PreviewSession> s;
    ScriptedPlayer *player = nullptr;
    QStringList calls;
};

void TestPreviewSession::init()
{
    calls.clear();
    s = std::make_unique<PreviewSession>();
}

void TestPreviewSession::cleanup()
{
    s.reset();
    player = nullptr;
}

void TestPreviewSession::make(const QString &length)
{
    player = new ScriptedPlayer(&calls);
    s->setPlayer(std::unique_ptr<EmbeddedPlayer>(player));
    s->load(QStringLiteral("/clips/a b.mp4"), length);
}

void TestPreviewSession::playsToTheEnd_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("endAt"); // where the slider goes at the end: -1 the default
    QTest::addColumn<int>("expectedEnd");
    QTest::addRow("from the start, back to 0") << 0 << -1 << 0;
    QTest::addRow("from second 3") << 3 << -1 << 0;
    QTest::addRow("back to a chosen second (the trim's selection)") << 0 << 2 << 2;
}

void TestPreviewSession::playsToTheEnd()
{
    QFETCH(int, from);
    QFETCH(int, endAt);
    QFETCH(int, expectedEnd);
    make();
    if (endAt >= 0)
        s->endPosition = [endAt] { return endAt; };
    QSignalSpy states(s.get(), &PreviewSession::stateChanged);
    s->setPosition(from);
    s->play();
    QCOMPARE(calls, QStringList{QStringLiteral("start a b.mp4 %1").arg(from)});
    QCOMPARE(s->state(), State::Playing);
    QVERIFY(s->isEmbedded());
    QVERIFY(s->timer().isActive());
    QCOMPARE(s->timer().interval(), 1000);

    // For a file of 5 seconds the ticks show the seconds after `from` up to 5 ...
    for (int second = from + 1; second <= 5; ++second) {
        s->tick();
        QCOMPARE(s->clock(), second);
        QCOMPARE(s->position(), second);
        QCOMPARE(s->state(), State::Playing);
    }
    // ... and the tick that would show 6 ends the preview.
    s->tick();
    QCOMPARE(calls.last(), QString("Q"));
    QCOMPARE(s->state(), State::Loaded);
    QVERIFY(!s->isEmbedded());
    QVERIFY(!s->timer().isActive());
    QCOMPARE(s->position(), expectedEnd);
    QCOMPARE(states.last().first().value<State>(), State::Loaded);
    // A tick that was already on its way changes nothing.
    s->tick();
    QCOMPARE(calls.count(QString("Q")), 1);
}

void TestPreviewSession::pauseAndResume()
{
    make();
    s->play();
    s->tick();
    s->tick();
    s->pause();
    QCOMPARE(calls.last(), QString("P"));
    QCOMPARE(s->state(), State::Paused);
    QVERIFY(s->isEmbedded());
    QVERIFY(!s->timer().isActive());

    s->play();
    QCOMPARE(calls, (QStringList{"start a b.mp4 0", "P", "P"}));
    QCOMPARE(s->state(), State::Playing);
    QVERIFY(s->timer().isActive());
    s->tick();
    QCOMPARE(s->clock(), 3);
    // Pressing Play while it plays does nothing.
    s->play();
    QCOMPARE(calls.size(), 3);
}

void TestPreviewSession::seekRule_data()
{
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("held");
    QTest::addRow("moved while playing: the next tick restarts there") << false << false;
    QTest::addRow("held while playing: the tick waits") << false << true;
    QTest::addRow("moved while paused: Play starts there") << true << false;
}

void TestPreviewSession::seekRule()
{
    QFETCH(bool, paused);
    QFETCH(bool, held);
    make(QStringLiteral("00:01:00"));
    s->play();
    s->tick();
    if (paused)
        s->pause();
    calls.clear();
    s->setHeld(held);
    s->setPosition(40);
    if (held) {
        s->tick();
        s->tick();
        QVERIFY(calls.isEmpty());
        QCOMPARE(s->clock(), 1);
        QCOMPARE(s->position(), 40);
        s->setHeld(false);
    }
    if (paused)
        s->play();
    else
        s->tick();
    QCOMPARE(calls, (QStringList{"forget", "start a b.mp4 40"}));
    QCOMPARE(s->clock(), 40);
    QCOMPARE(s->state(), State::Playing);
    s->tick();
    QCOMPARE(s->position(), 41);
}

void TestPreviewSession::stopInEveryState_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("told"); // what the player is told by Stop
    QTest::addRow("playing") << "playing" << QStringList{"Q"};
    QTest::addRow("paused") << "paused" << QStringList{"Q"};
    QTest::addRow("its window still looked for") << "starting" << QStringList{"Q"};
    QTest::addRow("loaded, nothing started") << "loaded" << QStringList{};
}

void TestPreviewSession::stopInEveryState()
{
    QFETCH(QString, before);
    QFETCH(QStringList, told);
    make(QStringLiteral("00:01:00"));
    s->setPosition(10);
    if (before != "loaded") {
        player->adoptAtOnce = before != "starting";
        s->play();
        if (before == "paused")
            s->pause();
    }
    QCOMPARE(s->state(), before == "playing" ? State::Playing : before == "paused" ? State::Paused : State::Loaded);
    calls.clear();

    s->stop();
    QCOMPARE(calls, told);
    QCOMPARE(s->state(), State::Loaded);
    QVERIFY(!s->isEmbedded());
    QVERIFY(!s->timer().isActive());
    QCOMPARE(s->position(), 0);
    QCOMPARE(s->clock(), 0);
    // The window of the stopped player turning up late is not taken: nothing plays on.
    player->windowComes();
    QCOMPARE(s->state(), State::Loaded);
    QVERIFY(!s->timer().isActive());
    // A second Stop finds nothing to tell.
    s->stop();
    QCOMPARE(calls, told);
}

void TestPreviewSession::closeEndsWithoutMovingTheSlider()
{
    make();
    s->setPosition(2);
    s->play();
    s->tick();
    s->close(PreviewSession::Ending::End);
    QCOMPARE(calls.last(), QString("end"));
    QCOMPARE(s->state(), State::Loaded);
    QCOMPARE(s->position(), 3);
    // Played to its end and then closed: the player is ended all the same.
    calls.clear();
    s->play();
    s->tick();
    s->tick();
    s->tick();
    QCOMPARE(calls, (QStringList{"start a b.mp4 3", "Q"}));
    s->close(PreviewSession::Ending::End);
    QCOMPARE(calls.last(), QString("end"));
}

void TestPreviewSession::playerThatQuitsEarly()
{
    make();
    QSignalSpy messages(s.get(), &PreviewSession::message);
    s->play();
    s->tick();
    player->running = false;
    s->tick();
    QCOMPARE(s->state(), State::Loaded);
    QCOMPARE(s->position(), 0);
    QVERIFY(!s->timer().isActive());
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().first().toString().contains("ended before the end of the file"));
}

void TestPreviewSession::windowThatNeverComes()
{
    make();
    player->adoptAtOnce = false;
    s->play();
    emit player->notFound();
    QCOMPARE(s->state(), State::Loaded);
    QVERIFY(!s->timer().isActive());
    // Play again starts anew; the stray one is ended by that start.
    player->adoptAtOnce = true;
    s->play();
    QCOMPARE(calls, (QStringList{"start a b.mp4 0", "start a b.mp4 0"}));
    QCOMPARE(s->state(), State::Playing);

    // A player that cannot be started leaves the buttons as they were.
    s->stop();
    player->startSucceeds = false;
    s->play();
    QCOMPARE(s->state(), State::Loaded);
    player->windowComes();
    QCOMPARE(s->state(), State::Loaded);
}

void TestPreviewSession::sourceAndStates()
{
    QCOMPARE(s->state(), State::Idle);
    s->arm();
    QCOMPARE(s->state(), State::Armed);
    make();
    QCOMPARE(s->state(), State::Loaded);
    QCOMPARE(s->source(), QString("/clips/a b.mp4"));
    QCOMPARE(s->durationText(), QString("00:00:05"));
    QCOMPARE(s->duration(), 5);
    s->play();
    s->tick();

    QSignalSpy durations(s.get(), &PreviewSession::durationChanged);
    s->unload();
    QCOMPARE(calls.last(), QString("Q"));
    QCOMPARE(s->state(), State::Idle);
    QCOMPARE(s->source(), QString());
    QCOMPARE(s->duration(), 0);
    QCOMPARE(s->position(), 0);
    QCOMPARE(s->clock(), 0);
    QCOMPARE(durations.size(), 1);
    // Stopping without a source leaves it idle.
    s->stop();
    QCOMPARE(s->state(), State::Idle);
    s->arm();
    QCOMPARE(s->state(), State::Armed);
}

void TestPreviewSession::loadKeepsThePositionInRange()
{
    make(QStringLiteral("00:02:00"));
    QSignalSpy positions(s.get(), &PreviewSession::positionChanged);
    s->setPosition(90);
    s->load(QStringLiteral("/clips/b.mp4"), QStringLiteral("00:01:00"));
    QCOMPARE(s->position(), 60);
    s->load(QStringLiteral("/clips/c.mp4"), QStringLiteral("00:03:00"));
    QCOMPARE(s->position(), 60);
    QCOMPARE(positions.size(), 2);
    QCOMPARE(s->duration(), 180);
}

void TestPreviewSession::loadRefusesAnUnknownLength()
{
    make();
    try {
        s->load(QStringLiteral("/clips/x.mp4"), QStringLiteral("--:--:--"));
        QFAIL("an unknown length was taken");
    } catch (const EConvertError &) {
    }
    QCOMPARE(s->source(), QString("/clips/a b.mp4"));
    QCOMPARE(s->duration(), 5);
}

void TestPreviewSession::withoutAPlayerNothingPlays()
{
    s->load(QStringLiteral("/clips/a.mp4"), QStringLiteral("00:00:05"));
    s->play();
    QCOMPARE(s->state(), State::Loaded);
    QVERIFY(!s->timer().isActive());
}

void TestPreviewSession::snapshotOfTheShownSecond()
{
    QTemporaryDir home;
    QVERIFY(TestSupport::setUpPaths(home.filePath("u")));
    const QString out = home.filePath("shots");
    QVERIFY(QDir().mkpath(out));
    player = new ScriptedPlayer(&calls);
    s->setPlayer(std::unique_ptr<EmbeddedPlayer>(player));
    const QString source = TestSupport::fixture(QStringLiteral("marks_320x240.mp4"));
    s->load(source, QStringLiteral("00:00:05"));

    // Without a player's window nothing is written.
    s->snapshot(out);
    s->setPosition(3);
    s->play();
    // Nor into a folder that does not exist.
    s->snapshot(home.filePath("missing"));
    s->pause();
    s->snapshot(out);
    const QString shot = out + QStringLiteral("/marks_320x240.mp4-3.bmp");
    QVERIFY(QTest::qWaitFor([&] { return QImage(shot, "BMP").size() == QSize(320, 240); }, 10000));
    // Second 3 of the clip is grey 60 + 40 x 3 (limited range, shown in full range).
    const int expected = (60 + 40 * 3 - 16) * 255 / 219;
    QVERIFY(qAbs(qGray(QImage(shot, "BMP").pixel(160, 140)) - expected) < 15);
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 1);
    QVERIFY(!QFileInfo::exists(home.filePath("missing")));
}

QTEST_GUILESS_MAIN(TestPreviewSession)
#include "tst_previewsession.moc"
