#include "player.h"

#include "playerconfinement.h"
#include "sandbox.h"

#include "base/playerwindowline.h"
#include "platform/privatefolder.h"

#include <QCoreApplication>
#include <QFile>

#include <mpv/client.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

// How the player looks and behaves. The outputs are lists that fall back: where the X server
// offers no video overlay the picture is scaled in software, and a machine without a sound
// device plays silently. The window is a small preview, so OpenGL is not worth its start-up
// (a second and more where it is rendered in software, as on a machine without a GPU).
const char *const kOptions[][2] = {
    {"title", "viewcore"},             // libmpv's own window lies inside ours, which is "Preview"
    {"keepaspect-window", "no"},       // the window keeps the size asked for; the picture fits in it
    {"hidpi-window-scale", "no"},
    {"vo", "xv,x11"},                  // X11 outputs, drawing into our window (see VideoWindow)
    {"ao", "pipewire,pulse,alsa,null"},
    {"audio-client-name", "viewcore"},
    {"x11-name", "viewcore"},
    {"idle", "once"},                  // waits for the file, and its end ends the player
    {"force-window", "no"},            // "yes" once the file has opened, see handle()
    {"keep-open", "no"},
    {"input-default-bindings", "no"},  // only the keys bound below do anything
    {"input-vo-keyboard", "yes"},      // keys typed into the picture; sent keys come through ours
    {"window-dragging", "no"},
    {"osd-level", "0"},
    {"load-scripts", "no"},            // no scripts: none of them has anything to do here
    {"load-stats-overlay", "no"},
    {"load-osd-console", "no"},
    {"load-auto-profiles", "no"},
    {"ytdl", "no"},
    {"resume-playback", "no"},
    {"access-references", "no"},
};

// P pauses and resumes, Q quits; either letter case, as a key can arrive with Shift held.
const char *const kKeys[][2] = {
    {"p", "cycle pause"},
    {"P", "cycle pause"},
    {"q", "quit"},
    {"Q", "quit"},
    {"CLOSE_WIN", "quit"},
};

void complain(const QString &text)
{
    std::fprintf(stderr, "viewcore: %s\n", text.toUtf8().constData());
}

} // namespace

Player::Player(const PlayRequest &request, int windowLineFd)
    : m_request(request), m_window(request.width, request.height), m_windowLineFd(windowLineFd)
{
    m_window.keyPressed = [this](char letter) { command(letter == 'p' ? "cycle pause" : "quit"); };
    m_window.closeRequested = [this] { command("quit"); };
}

Player::~Player()
{
    if (m_mpv)
        mpv_terminate_destroy(m_mpv);
}

bool Player::start(QString *error)
{
    // The window is made only once the file has opened (see handle()), but the server must be
    // there from the start: without one there is nothing to play in.
    if (QString why; !m_window.open(&why)) {
        *error = QStringLiteral("cannot play %1: no window could be opened (%2)").arg(quotedPath(m_request.file), why);
        return false;
    }
    // libmpv reads the stranger's file: confined from here on, before it starts its threads.
    QString note;
    if (!ConfinePlayer(m_request.file, &note, error))
        return false;
    if (!note.isEmpty()
        && Sandbox::firstNoteIn(QFile::encodeName(PrivateRuntimeFolder().path).toStdString(), "viewcore-sandbox-noted"))
        complain(QStringLiteral("note: ") + note);
    m_mpv = mpv_create();
    if (!m_mpv) {
        *error = QStringLiteral("libmpv could not be started");
        return false;
    }
    auto set = [&](const char *name, const QByteArray &value) {
        const int rc = mpv_set_option_string(m_mpv, name, value.constData());
        if (rc < 0)
            *error = QStringLiteral("libmpv refused the setting %1=%2: %3")
                         .arg(QLatin1String(name), QString::fromUtf8(value), QString::fromUtf8(mpv_error_string(rc)));
        return rc >= 0;
    };
    for (const auto &o : kOptions)
        if (!set(o[0], o[1]))
            return false;
    if (!set("wid", QByteArray::number(m_window.id()))
        || !set("start", QByteArray::number(m_request.start, 'f', 3)))
        return false;

    mpv_request_log_messages(m_mpv, "error");
    mpv_set_wakeup_callback(m_mpv, &Player::wakeUp, this);
    if (const int rc = mpv_initialize(m_mpv); rc < 0) {
        *error = QStringLiteral("libmpv could not be initialised: %1").arg(QString::fromUtf8(mpv_error_string(rc)));
        return false;
    }
    mpv_observe_property(m_mpv, 0, "vo-configured", MPV_FORMAT_FLAG);
    // Called on libmpv's playback thread once the file has opened and before the video output
    // starts, which waits for our answer: the window it draws into is made then.
    mpv_hook_add(m_mpv, 0, "on_preloaded", 0);
    for (const auto &k : kKeys) {
        const char *cmd[] = {"keybind", k[0], k[1], nullptr};
        if (const int rc = mpv_command(m_mpv, cmd); rc < 0) {
            *error = QStringLiteral("libmpv refused the key %1: %2").arg(QLatin1String(k[0]),
                                                                         QString::fromUtf8(mpv_error_string(rc)));
            return false;
        }
    }
    const QByteArray file = QFile::encodeName(m_request.file);
    const char *load[] = {"loadfile", file.constData(), nullptr};
    if (const int rc = mpv_command(m_mpv, load); rc < 0) {
        *error = QStringLiteral("cannot play %1: %2").arg(quotedPath(m_request.file),
                                                          QString::fromUtf8(mpv_error_string(rc)));
        return false;
    }
    return true;
}

void Player::command(const char *text)
{
    if (m_mpv)
        mpv_command_string(m_mpv, text);
}

void Player::stopBySignal(int sig)
{
    m_exitCode = 128 + sig;
    if (!m_mpv) {
        QCoreApplication::exit(m_exitCode);
        return;
    }
    const char *quit[] = {"quit", nullptr};
    mpv_command(m_mpv, quit);
}

// Runs on one of libmpv's threads: it may only hand the work to the main thread.
void Player::wakeUp(void *self)
{
    auto *player = static_cast<Player *>(self);
    QMetaObject::invokeMethod(player, [player] { player->takeEvents(); }, Qt::QueuedConnection);
}

void Player::takeEvents()
{
    while (m_mpv) {
        const mpv_event *event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handle(*event);
    }
}

void Player::handle(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *msg = static_cast<const mpv_event_log_message *>(event.data);
        m_lastComplaint = QString::fromUtf8(msg->text).trimmed();
        if (QByteArray(msg->prefix).startsWith("vo"))
            m_windowComplaint = m_lastComplaint;
        break;
    }
    case MPV_EVENT_HOOK: {
        const auto *hook = static_cast<const mpv_event_hook *>(event.data);
        if (QString why; !m_window.create(&why))
            fail(QStringLiteral("cannot play %1: no window could be opened (%2)").arg(quotedPath(m_request.file), why));
        else
            announceWindow();
        mpv_hook_continue(m_mpv, hook->id);
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        // A window even for sound alone; asked for only now, so that a file that cannot be
        // opened leaves no window behind, not even for a moment.
        mpv_set_property_string(m_mpv, "force-window", "yes");
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *prop = static_cast<const mpv_event_property *>(event.data);
        if (prop->format == MPV_FORMAT_FLAG && *static_cast<const int *>(prop->data) && !m_windowOpened) {
            m_windowOpened = true;
            m_window.frameReady();
        }
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            // Without a window (no X server, or one that refuses us) libmpv only says "something
            // happened"; what its video output said is the real reason.
            const bool noWindow = !m_windowOpened && !m_windowComplaint.isEmpty();
            QString reason = noWindow ? QStringLiteral("no window could be opened")
                                      : QString::fromUtf8(mpv_error_string(end->error));
            const QString detail = noWindow ? m_windowComplaint : m_lastComplaint;
            if (!detail.isEmpty())
                reason += QStringLiteral(" (%1)").arg(detail);
            fail(QStringLiteral("cannot play %1: %2").arg(quotedPath(m_request.file), reason));
        }
        break;
    }
    case MPV_EVENT_SHUTDOWN:
        finish();
        break;
    default:
        break;
    }
}

// Told before libmpv draws into the window, so the program can take it before the first frame.
// One write: the line arrives whole or not at all.
void Player::announceWindow()
{
    if (m_windowLineFd < 0)
        return;
    const QByteArray line = PlayerWindowLine::Make(m_window.id());
    ssize_t n;
    do
        n = write(m_windowLineFd, line.constData(), size_t(line.size()));
    while (n < 0 && errno == EINTR);
    close(m_windowLineFd);
    m_windowLineFd = -1;
}

void Player::fail(const QString &reason)
{
    if (m_failure.isEmpty())
        m_failure = reason;
    if (m_exitCode == 0)
        m_exitCode = 1;
    const char *quit[] = {"quit", nullptr};
    mpv_command_async(m_mpv, 0, quit);
}

void Player::finish()
{
    mpv_terminate_destroy(m_mpv);
    m_mpv = nullptr;
    if (!m_failure.isEmpty())
        complain(m_failure);
    QCoreApplication::exit(m_exitCode);
}
