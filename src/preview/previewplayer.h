#pragma once

#include "base/toolcommand.h"
#include "platform/toolprocess.h"

#include <QObject>
#include <QPointer>
#include <QElapsedTimer>
#include <QTimer>
#include <QtWidgets/QWidget>

class QWindow;

// One embedded player: starts viewcore, takes the window it names on its standard output (the
// only window of this very process: never another program's, whatever its title or properties)
// into a host widget so that it fills the host's whole area (the player's window has no border
// or title bar of its own there, so the whole picture shows, centred by the player), sends it
// the keys P and Q, and makes sure it is gone when it is closed. It knows nothing of sliders or
// clocks, so any panel can host one: the main window's preview and the trim dialog.
//
// Nothing is polled: the window is taken when the player's line arrives, and a player whose
// line has not come within the wait is ended. The window stays responsive meanwhile.
class PreviewPlayer : public QObject
{
    Q_OBJECT
public:
    // The player's window fills `host`.
    explicit PreviewPlayer(QWidget *host, QObject *parent = nullptr);
    ~PreviewPlayer() override;

    // Ends every running viewcore, then starts this command and waits for its window. False
    // when it cannot be started (the reason went out through message()).
    bool start(const ToolCommand &command);

    // A window is embedded: the one test of whether the preview holds a player.
    bool isEmbedded() const { return m_window != 0; }
    // The process started last still runs.
    bool isRunning() const { return m_run.isRunning(); }
    qint64 processId() const;
    quint32 window() const { return m_window; }
    // The window of the player started last holds the keyboard focus: a window manager gives a
    // new window the focus, so the host's window loses it while the player's window appears.
    bool holdsFocus() const;

    // Key P: pauses a playing player, resumes a paused one.
    void togglePause();
    // Sends Q to an embedded player and forgets it; a player still running a moment later (or
    // one never embedded) is ended, so none outlives this call for long.
    void close();
    // Forgets the embedded window without a key: the next start ends that player by name.
    void forget();
    // Ends the player started last at once, embedded or still awaited.
    void end();

    // How long the window is waited for: this many tries of this spacing (2.05 s).
    static constexpr int kSearchTries = 41;
    static constexpr int kSearchInterval = 50;
    // A player of another window may wait for fewer tries.
    void setSearchTries(int tries) { m_searchTries = tries; }

signals:
    // The player's window now shows in the host.
    void adopted();
    // No window came within the wait (or the player ended first); the player is not embedded,
    // and one still running has been ended.
    void notFound();
    // A line for the log window: what happened to the player, and what it said.
    void message(const QString &text);

private:
    void takeWindowLine(QProcess *process);
    void waitedTooLong();
    void playerEnded();
    void settle();
    void stopWaiting();
    void checkPlace();
    void adopt(quint32 window);
    void releaseWindow();
    void takeOutput();
    void endLater(QProcess *process);

    QPointer<QWidget> m_host;
    ToolRun m_run{ToolStartup::Preview};
    QByteArray m_lineBuffer; // the player's standard output until its line is whole
    QTimer m_deadline;       // the wait for the window's line
    int m_searchTries = kSearchTries;
    bool m_waiting = false;  // started, its window not yet taken
    quint32 m_found = 0;     // named by the player, waiting for a window manager to let go of it
    QTimer m_settle;
    QElapsedTimer m_settling;
    QTimer m_keepPlace;   // the window manager may still move the window once it was taken
    int m_placeChecks = 0;
    int m_placeMends = 0;
    quint32 m_window = 0;
    QPointer<QWindow> m_foreign;
};
