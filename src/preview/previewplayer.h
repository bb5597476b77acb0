#pragma once

#include "base/toolcommand.h"
#include "platform/toolprocess.h"

#include <QObject>
#include <QPointer>
#include <QElapsedTimer>
#include <QTimer>
#include <QtWidgets/QWidget>

class QWindow;

// One embedded player: starts viewcore, finds the window that this very process opened (never
// another program's window of the same title), takes it into a host widget so that it fills
// the host's whole area (the player's window has no border or title bar of its own there, so
// the whole picture shows, centred by the player), sends it the keys P and Q, and makes sure it
// is gone when it is closed. It knows nothing of sliders or clocks, so any panel can host one:
// the main window's preview and the trim dialog.
//
// The search runs on a timer (50 ms apart, 41 tries), so the window stays responsive meanwhile.
class PreviewPlayer : public QObject
{
    Q_OBJECT
public:
    // The player's window fills `host`.
    explicit PreviewPlayer(QWidget *host, QObject *parent = nullptr);
    ~PreviewPlayer() override;

    // Ends every running viewcore, then starts this command and begins the search for its
    // window. False when it cannot be started (the reason went out through message()).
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
    // Ends the player started last at once, embedded or still being looked for.
    void end();

    // The search's bound: this many tries of this spacing. It looks more often than that (every
    // kSearchStep ms, a few cheap questions to the server each time): a window taken before its
    // player draws into it shows its first frame at once, instead of one drawn unseen.
    static constexpr int kSearchTries = 41;
    static constexpr int kSearchInterval = 50;
    static constexpr int kSearchStep = 10;
    // A player of another window may look for its window for fewer tries.
    void setSearchTries(int tries) { m_searchTries = tries; }

signals:
    // The player's window now shows in the host.
    void adopted();
    // No window came within the search (or the player ended first); the player is not embedded,
    // and one still running has been ended.
    void notFound();
    // A line for the log window: what happened to the player, and what it said.
    void message(const QString &text);

private:
    void searchTry();
    void checkPlace();
    void adopt(quint32 window);
    void releaseWindow();
    void takeOutput();
    void endLater(QProcess *process);

    QPointer<QWidget> m_host;
    ToolRun m_run{ToolStartup::Convert};
    QTimer m_search;
    int m_searchTries = kSearchTries;
    QElapsedTimer m_searching;
    quint32 m_found = 0;   // seen, waiting for the window manager to let go of it
    QElapsedTimer m_settling;
    QTimer m_keepPlace;   // the window manager may still move the window once it was taken
    int m_placeChecks = 0;
    int m_placeMends = 0;
    quint32 m_window = 0;
    QPointer<QWindow> m_foreign;
};
