#pragma once

#include <QString>

class QWidget;

// The player the trim dialog plays its file with. The dialog keeps the clock itself (its
// one-second tick, a restart at the slider's second after a seek); the player only starts,
// pauses, quits and ends. Without one, the dialog's Play stays disabled.
class TrimPlayer
{
public:
    virtual ~TrimPlayer() = default;

    // Ends every player still running, starts one for `source` at whole second `second`, and
    // makes its window a child of `panel` at (-5, -33), 272 x 232. True once the window is
    // adopted; false when the player could not be started or its window did not appear in
    // time (nothing is shown to the user then).
    virtual bool start(const QString &source, int second, QWidget *panel) = 0;
    // Pauses a playing player, or resumes a paused one (the key P).
    virtual void togglePause() = 0;
    // Tells the player to quit (the key Q) and forgets its window.
    virtual void quit() = 0;
    // Ends every player at once and forgets the window; safe when none runs.
    virtual void end() = 0;
};
