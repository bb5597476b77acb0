#include "preview/previewsession.h"

#include "base/clocktext.h"
#include "base/toolsettings.h"
#include "platform/toolprocess.h"
#include "preview/previewcommand.h"

#include <QFileInfo>

PreviewSession::PreviewSession(QObject *parent)
    : QObject(parent), m_snapshotRun(new ToolRun(ToolStartup::Snapshot, this))
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &PreviewSession::tick);
}

PreviewSession::~PreviewSession()
{
    m_timer.stop();
    if (m_player && m_started)
        m_player->end();
}

void PreviewSession::setPlayer(std::unique_ptr<EmbeddedPlayer> player)
{
    close(Ending::End);
    m_player = std::move(player);
    if (!m_player)
        return;
    connect(m_player.get(), &EmbeddedPlayer::adopted, this, &PreviewSession::playerAdopted);
    connect(m_player.get(), &EmbeddedPlayer::notFound, this, &PreviewSession::playerNotFound);
    connect(m_player.get(), &EmbeddedPlayer::message, this, &PreviewSession::message);
}

void PreviewSession::arm()
{
    m_armed = true;
    if (m_state == State::Idle)
        setState(State::Armed);
}

void PreviewSession::load(const QString &source, const QString &durationText)
{
    const int seconds = ClockTextToSeconds(durationText); // a text that is no time stops here
    m_source = source;
    m_durationText = durationText;
    m_duration = seconds;
    emit durationChanged(seconds);
    setPosition(qBound(0, m_position, seconds));
    if (!isEmbedded())
        setState(restState());
}

void PreviewSession::unload()
{
    m_source.clear();
    m_durationText.clear();
    m_duration = 0;
    m_clock = 0;
    m_armed = false;
    close(Ending::Quit);
    emit durationChanged(0);
    setPosition(0);
    setState(State::Idle);
}

void PreviewSession::setPosition(int second)
{
    if (second == m_position)
        return;
    m_position = second;
    emit positionChanged(second);
}

void PreviewSession::setHeld(bool held)
{
    m_held = held;
}

void PreviewSession::play()
{
    if (!m_player || m_state == State::Playing)
        return;
    if (m_state == State::Paused && m_position == m_clock) {
        m_timer.start();
        m_player->togglePause();
        setState(State::Playing);
        return;
    }
    startAt(m_position);
}

void PreviewSession::startAt(int second)
{
    m_timer.stop();
    if (isEmbedded())
        m_player->forget();
    m_clock = second;
    m_started = true;
    m_searching = true;
    // No window until the new one is adopted: Stop and Pause stay off meanwhile.
    setState(restState());
    // The window is looked for while the caller goes on; it may come at once.
    if (!m_player->start(m_source, second))
        m_searching = false;
}

void PreviewSession::playerAdopted()
{
    if (!m_searching)
        return; // a window of a player let go meanwhile
    m_searching = false;
    m_timer.start();
    setState(State::Playing);
}

void PreviewSession::playerNotFound()
{
    // Nothing shows and the buttons stay as they were; the player, if it runs, is ended by
    // the next start or when the preview closes.
    m_searching = false;
}

void PreviewSession::pause()
{
    if (m_state != State::Playing)
        return;
    m_player->togglePause();
    m_timer.stop();
    setState(State::Paused);
}

void PreviewSession::stop()
{
    m_timer.stop();
    setPosition(0);
    m_clock = 0;
    close(Ending::Quit);
}

void PreviewSession::close(Ending how)
{
    m_timer.stop();
    m_searching = false;
    if (m_player && m_started) {
        if (how == Ending::Quit)
            m_player->quit();
        else
            m_player->end();
    }
    m_started = false;
    setState(restState());
}

void PreviewSession::forget()
{
    m_timer.stop();
    m_searching = false;
    if (m_player)
        m_player->forget();
    setState(restState());
}

void PreviewSession::tick()
{
    if (!isEmbedded()) {
        m_timer.stop();
        return;
    }
    // While the thumb is held the user is still choosing the second: the restart waits.
    if (m_held)
        return;
    if (m_position != m_clock) {
        // Moved since the last tick: play on from the new second.
        startAt(m_position);
        return;
    }
    if (!m_player->isRunning()) {
        if (m_clock < m_duration)
            emit message(QStringLiteral("The player ended before the end of the file."));
        finish();
        return;
    }
    ++m_clock;
    if (m_clock > m_duration) {
        finish();
        return;
    }
    setPosition(m_clock);
}

void PreviewSession::finish()
{
    m_timer.stop();
    m_searching = false;
    // The player stays counted as started: leaving by ending it makes sure it is gone.
    m_player->quit();
    setState(restState());
    setPosition(endPosition ? endPosition() : 0);
}

void PreviewSession::snapshot(const QString &folder)
{
    if (!isEmbedded() || folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QString output = SnapshotFileName(folder, m_source, m_clock);
    const ToolCommand command = SnapshotCommand(AccessToken(), m_source, m_clock, output);
    emit message(command.text());
    // The encoder never writes over a file: a second snapshot of the same second leaves the first.
    if (QFileInfo::exists(output)) {
        emit message(output + QStringLiteral(" exists already; it is kept."));
        return;
    }
    if (!StartTool(command, *m_snapshotRun))
        emit message(QStringLiteral("The snapshot could not be started: ") + m_snapshotRun->errorText());
}

void PreviewSession::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

PreviewSession::State PreviewSession::restState() const
{
    if (!m_source.isEmpty())
        return State::Loaded;
    return m_armed ? State::Armed : State::Idle;
}
