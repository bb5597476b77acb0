#pragma once

#include "preview/embeddedplayer.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class ToolRun;

// One preview: a source file, the player that shows it in a panel, the state of playing, the
// clock (the program's own count of one-second ticks from the second the player started at),
// the slider's position with its seek rule, the end of the file, and snapshots of the shown
// second. The main window's preview and the trim dialog each hold one and map its signals onto
// their controls; the slider reports its moves back with setPosition() and setHeld().
//
// Playing and Paused mean a player's window is adopted; every other state has none, so a
// preview that lost its player never shows Pause or Stop.
class PreviewSession : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Idle,    // nothing to play: Play, Stop and the slider are off
        Armed,   // files are listed but none was loaded yet: Play is on
        Loaded,  // a source is ready (or its player is being started): Play and the slider are on
        Playing, // the player's window shows and the clock runs: Pause in Play's place, Stop on
        Paused,  // the player's window shows, paused: Play back, Stop on
    };
    Q_ENUM(State)
    // How a player is let go: told to quit (the key Q, ended if it lingers), or ended at once.
    enum class Ending { Quit, End };

    explicit PreviewSession(QObject *parent = nullptr);
    ~PreviewSession() override;

    // The player the session plays with; without one Play does nothing. The session owns it.
    void setPlayer(std::unique_ptr<EmbeddedPlayer> player);
    EmbeddedPlayer *player() const { return m_player.get(); }

    State state() const { return m_state; }
    // A player's window is adopted: Playing or Paused.
    bool isEmbedded() const { return m_state == State::Playing || m_state == State::Paused; }

    QString source() const { return m_source; }
    QString durationText() const { return m_durationText; }
    // The length in seconds: the slider's maximum.
    int duration() const { return m_duration; }
    // The second the player shows: the slider's second when it started, one more each tick.
    int clock() const { return m_clock; }
    int position() const { return m_position; }
    // The one-second tick that drives the clock while the player plays.
    const QTimer &timer() const { return m_timer; }
    // Where the slider goes when the file has played to its end (the second 0 unless set).
    std::function<int()> endPosition;

    // Files are listed: an idle preview lets Play choose one.
    void arm();
    // Makes `source` the file to play, of the length `durationText` ("hh:mm:ss"). A text that is
    // no clock time raises the conversion error before anything changes. The position stays,
    // kept inside the new length; a player already running is not touched.
    void load(const QString &source, const QString &durationText);
    // No source any more: idle, at second 0, any player closed.
    void unload();
    // The slider moved (by the user or by this session).
    void setPosition(int second);
    // The slider's thumb is held: the tick waits until the user lets go.
    void setHeld(bool held);

    // Play: resumes the paused player where it was, or starts one at the slider's second.
    void play();
    void pause();
    // The Stop button's whole action: no player, the clock and the slider at 0.
    void stop();
    // Lets the player go, the slider left where it is.
    void close(Ending how = Ending::Quit);
    // Forgets the adopted window without a key: a seek, where the next start ends that player.
    void forget();
    // One second has passed: the clock and the slider move on, a moved slider restarts the
    // player at its second, and the tick after the last second ends the file.
    void tick();
    // Starts the encoder on the shown second of the source, written as a BMP picture into
    // `folder`. Nothing without an adopted player or an existing folder; an existing picture of
    // that name is kept.
    void snapshot(const QString &folder);

signals:
    void stateChanged(PreviewSession::State state);
    void positionChanged(int second);
    void durationChanged(int seconds);
    // A line for the log.
    void message(const QString &text);

private:
    void startAt(int second);
    void playerAdopted();
    void playerNotFound();
    // The file has played to its end, or the player quit before it.
    void finish();
    void setState(State state);
    // The state without a player.
    State restState() const;

    std::unique_ptr<EmbeddedPlayer> m_player;
    ToolRun *m_snapshotRun;
    QTimer m_timer;
    State m_state = State::Idle;
    bool m_armed = false;
    QString m_source;
    QString m_durationText;
    int m_duration = 0;
    int m_clock = 0;
    int m_position = 0;
    bool m_held = false;
    // A player was started and not yet ended or quit for good.
    bool m_started = false;
    // Its window is awaited.
    bool m_searching = false;
};
