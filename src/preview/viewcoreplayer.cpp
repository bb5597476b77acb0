/*
 * Adapts PreviewPlayer to the EmbeddedPlayer interface. The constructor creates a PreviewPlayer
 * over the panel as a QObject child, so it needs no deleting. It sets the window wait from the
 * options and forwards the three signals unchanged. Each method passes straight through. start()
 * builds the viewcore command from the source, the second and the trailing-blank option. quit()
 * maps to close(), which sends Q and ends a player that lingers.
 */
#include "preview/viewcoreplayer.h"

#include "base/toolsettings.h"
#include "preview/previewcommand.h"
#include "preview/previewplayer.h"

ViewcorePlayer::ViewcorePlayer(QWidget *panel, Options options)
    : m_player(new PreviewPlayer(panel, this)), m_options(options)
{
    m_player->setSearchTries(options.searchTries);
    connect(m_player, &PreviewPlayer::adopted, this, &EmbeddedPlayer::adopted);
    connect(m_player, &PreviewPlayer::notFound, this, &EmbeddedPlayer::notFound);
    connect(m_player, &PreviewPlayer::message, this, &EmbeddedPlayer::message);
}

ViewcorePlayer::~ViewcorePlayer() = default;

bool ViewcorePlayer::start(const QString &source, int second)
{
    return m_player->start(PreviewCommand(AccessToken(), source, second, m_options.trailingBlank));
}

void ViewcorePlayer::togglePause()
{
    m_player->togglePause();
}

void ViewcorePlayer::quit()
{
    m_player->close();
}

void ViewcorePlayer::end()
{
    m_player->end();
}

void ViewcorePlayer::forget()
{
    m_player->forget();
}

bool ViewcorePlayer::isRunning() const
{
    return m_player->isRunning();
}

bool ViewcorePlayer::holdsFocus() const
{
    return m_player->holdsFocus();
}
