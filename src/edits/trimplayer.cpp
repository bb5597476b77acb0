/*
 * Adapts a PreviewPlayer to the TrimPlayer calls. The constructor creates the player in the
 * dialog's panel with panel placement and forwards its adopted and notFound signals. Each override
 * passes its call straight to that player.
 */
#include "edits/trimplayer.h"

#include "base/toolsettings.h"
#include "preview/previewcommand.h"
#include "preview/previewplayer.h"

ViewcoreTrimPlayer::ViewcoreTrimPlayer(QWidget *panel, std::function<void(const QString &)> log)
    : m_player(new PreviewPlayer(panel, PreviewPlayer::panelPlacement(), this))
{
    // 31 tries of 50 ms each give the search about 1.55 seconds.
    m_player->setSearchTries(kSearchTries);
    connect(m_player, &PreviewPlayer::adopted, this, &TrimPlayer::adopted);
    connect(m_player, &PreviewPlayer::notFound, this, &TrimPlayer::notFound);
    // Only a non-empty log function is connected.
    if (log)
        connect(m_player, &PreviewPlayer::message, this, std::move(log));
}

ViewcoreTrimPlayer::~ViewcoreTrimPlayer() = default;

bool ViewcoreTrimPlayer::start(const QString &source, int second)
{
    return m_player->start(PreviewCommand(AccessToken(), source, second, true));
}

void ViewcoreTrimPlayer::togglePause()
{
    m_player->togglePause();
}

void ViewcoreTrimPlayer::quit()
{
    m_player->close();
}

void ViewcoreTrimPlayer::end()
{
    m_player->end();
}

bool ViewcoreTrimPlayer::holdsFocus() const
{
    return m_player->holdsFocus();
}
