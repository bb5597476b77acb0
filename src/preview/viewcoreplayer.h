#pragma once

#include "preview/embeddedplayer.h"

#include <QtWidgets/QWidget>

class PreviewPlayer;

// viewcore as the player of a preview session: started with the player's command, the window it
// names taken into `panel` and made to fill it.
class ViewcorePlayer : public EmbeddedPlayer
{
    Q_OBJECT
public:
    struct Options
    {
        // The trim dialog's command carries one blank after the quoted file.
        bool trailingBlank = false;
        // Tries of 50 ms each to wait for the player's window.
        int searchTries = 41;
    };
    ViewcorePlayer(QWidget *panel, Options options);
    ~ViewcorePlayer() override;

    bool start(const QString &source, int second) override;
    void togglePause() override;
    void quit() override;
    void end() override;
    void forget() override;
    bool isRunning() const override;
    bool holdsFocus() const override;

    // The embedding underneath: its process and adopted window.
    PreviewPlayer *player() const { return m_player; }

private:
    PreviewPlayer *m_player;
    Options m_options;
};
