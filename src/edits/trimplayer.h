#pragma once

#include <QObject>
#include <QString>
#include <QtWidgets/QWidget>

#include <functional>

// The player the trim dialog plays its file with. The dialog keeps the clock itself (its
// one-second tick, a restart at the slider's second after a seek); the player only starts,
// pauses, quits and ends. Without one, the dialog's Play stays disabled.
class TrimPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Ends every player still running and starts one for `source` at whole second `second`;
    // its window is then looked for and taken into the dialog's panel, which adopted() or
    // notFound() reports. False when the player could not be started at all.
    virtual bool start(const QString &source, int second) = 0;
    // Pauses a playing player, or resumes a paused one (the key P).
    virtual void togglePause() = 0;
    // Tells the player to quit (the key Q) and forgets its window.
    virtual void quit() = 0;
    // Ends the player at once, adopted or still being looked for; safe when none runs.
    virtual void end() = 0;
    // The player's own window holds the keyboard focus (a window manager focuses a new window).
    virtual bool holdsFocus() const { return false; }

signals:
    // The window of the player started last shows in the panel.
    void adopted();
    // It did not come in time (or the player ended first): nothing is embedded.
    void notFound();
};

class PreviewPlayer;

// The trim dialog's player: viewcore, started and embedded the way the main window's preview
// is, with the dialog's own command (one blank after the quoted file) and a shorter search.
class ViewcoreTrimPlayer : public TrimPlayer
{
    Q_OBJECT
public:
    // The player's window goes into `panel`; `log` receives what happens to the player.
    explicit ViewcoreTrimPlayer(QWidget *panel, std::function<void(const QString &)> log = {});
    ~ViewcoreTrimPlayer() override;

    bool start(const QString &source, int second) override;
    void togglePause() override;
    void quit() override;
    void end() override;
    bool holdsFocus() const override;

    PreviewPlayer *player() const { return m_player; }

    // Tries of 50 ms each to find the player's window.
    static constexpr int kSearchTries = 31;

private:
    PreviewPlayer *m_player;
};
