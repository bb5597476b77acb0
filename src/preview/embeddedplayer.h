#pragma once

#include <QObject>
#include <QString>

// A player whose window shows inside a panel of ours: what a preview session plays with. It
// starts, pauses, quits and ends; the clock, the slider and the end of the file are the
// session's. The program's is viewcore (ViewcorePlayer); tests bring scripted ones.
class EmbeddedPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~EmbeddedPlayer() override;

    // Ends every player still running and starts one for `source` at whole second `second`;
    // its window is then awaited and taken into the panel, which adopted() or notFound()
    // reports. False when the player could not be started at all.
    virtual bool start(const QString &source, int second) = 0;
    // Pauses a playing player, or resumes a paused one (the key P).
    virtual void togglePause() = 0;
    // Tells the player to quit (the key Q), forgets its window, and ends it soon if it lingers.
    virtual void quit() = 0;
    // Ends the player at once, adopted or still awaited; safe when none runs.
    virtual void end() = 0;
    // Forgets the adopted window without a key: the next start ends that player.
    virtual void forget() {}
    // The player started last still runs (one that quit on its own is not counted on).
    virtual bool isRunning() const { return true; }
    // The player's own window holds the keyboard focus (a window manager focuses a new window).
    virtual bool holdsFocus() const { return false; }

signals:
    // The window of the player started last shows in the panel.
    void adopted();
    // It did not come in time (or the player ended first): nothing is embedded.
    void notFound();
    // A line for the log: what happened to the player, and what it said.
    void message(const QString &text);
};
