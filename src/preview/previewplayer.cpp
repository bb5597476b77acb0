#include "preview/previewplayer.h"

#include "base/playerwindowline.h"
#include "platform/x11windows.h"

#include <QThreadPool>
#include <QWindow>

namespace {
// How long a player told to quit may take before it is ended.
constexpr int kQuitGrace = 1000;
// How long to wait for a window manager that never frames the window before taking it anyway,
// and how often to look meanwhile.
constexpr int kSettleTime = 6 * PreviewPlayer::kSearchInterval;
constexpr int kSettleStep = 10;
// For this many search intervals after the window was taken, its place is checked and mended.
constexpr int kPlaceChecks = 20;
// How often the watch starts over after a mend.
constexpr int kPlaceMends = 5;
// The player's standard output holds one short line; anything longer is not it.
constexpr qsizetype kLineLimit = 64;
} // namespace

PreviewPlayer::PreviewPlayer(QWidget *host, QObject *parent)
    : QObject(parent), m_host(host)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &PreviewPlayer::waitedTooLong);
    m_settle.setInterval(kSettleStep);
    connect(&m_settle, &QTimer::timeout, this, &PreviewPlayer::settle);
    m_keepPlace.setInterval(kSearchInterval);
    connect(&m_keepPlace, &QTimer::timeout, this, &PreviewPlayer::checkPlace);
    connect(&m_run, &ToolRun::startFailed, this, [this] {
        stopWaiting();
        emit message(QStringLiteral("The player could not be started: ") + m_run.errorText());
        emit notFound();
    });
    connect(&m_run, &ToolRun::finished, this, &PreviewPlayer::playerEnded);
}

PreviewPlayer::~PreviewPlayer()
{
    end();
}

qint64 PreviewPlayer::processId() const
{
    return m_run.process() ? m_run.process()->processId() : 0;
}

bool PreviewPlayer::holdsFocus() const
{
    const quint32 window = m_window ? m_window : m_found;
    return isRunning() && window && X11Windows::HoldsFocus(window);
}

bool PreviewPlayer::start(const ToolCommand &command)
{
    stopWaiting();
    releaseWindow();
    // Our own last player goes at once; any other player is ended by name below.
    if (QProcess *p = m_run.process(); p && p->state() != QProcess::NotRunning)
        p->kill();
    emit message(command.text());
    // Not waiting for the system to run it: a tool that cannot run says so through startFailed.
    if (!StartTool(command, m_run, ToolStartWait::No)) {
        emit message(QStringLiteral("The player could not be started: ") + m_run.errorText());
        return false;
    }
    QProcess *p = m_run.process();
    m_lineBuffer.clear();
    connect(p, &QProcess::readyReadStandardOutput, this, [this, p] { takeWindowLine(p); });
    connect(p, &QProcess::readyReadStandardError, this, [this, p] {
        if (p == m_run.process())
            takeOutput();
    });
    // Every other running player ends too. Reading /proc takes long enough to freeze the window
    // on a busy machine, so it runs beside it; the player just started is spared.
    const qint64 started = processId();
    QThreadPool::globalInstance()->start([started] { EndProcessesByName(QStringLiteral("viewcore.exe"), started); });
    m_waiting = true;
    m_deadline.start(m_searchTries * kSearchInterval);
    return true;
}

void PreviewPlayer::stopWaiting()
{
    m_waiting = false;
    m_deadline.stop();
    m_settle.stop();
}

void PreviewPlayer::takeWindowLine(QProcess *process)
{
    const QByteArray bytes = process->readAllStandardOutput();
    // A player replaced or given up on meanwhile, or one whose line was taken: nothing to take.
    if (process != m_run.process() || !m_waiting || m_found)
        return;
    m_lineBuffer += bytes;
    const qsizetype end = m_lineBuffer.indexOf('\n');
    if (end < 0) {
        if (m_lineBuffer.size() > kLineLimit)
            m_lineBuffer.clear();
        return;
    }
    const quint32 window = PlayerWindowLine::Parse(QByteArrayView(m_lineBuffer).first(end));
    m_lineBuffer.clear();
    if (!window) {
        emit message(QStringLiteral("The player named no window."));
        return;
    }
    m_found = window;
    m_settling.start();
    settle();
}

void PreviewPlayer::waitedTooLong()
{
    if (!m_waiting || m_found)
        return;
    stopWaiting();
    takeOutput();
    // Its window would show itself somewhere on the desktop: a player that is not in the panel
    // is not left playing.
    if (QProcess *p = m_run.process(); p && p->state() != QProcess::NotRunning)
        p->kill();
    emit message(X11Windows::Available() ? QStringLiteral("The player's window did not appear.")
                                         : QStringLiteral("The player's window did not appear: no X server."));
    emit notFound();
}

void PreviewPlayer::playerEnded()
{
    if (!m_waiting)
        return;
    if (QProcess *p = m_run.process())
        takeWindowLine(p);
    if (!m_waiting || m_window)
        return;
    stopWaiting();
    m_found = 0;
    takeOutput();
    emit message(QStringLiteral("The player ended before its window appeared."));
    emit notFound();
}

void PreviewPlayer::settle()
{
    // viewcore's window waits unseen and out of the window manager's hands (override-redirect),
    // at its final size: it is settled at once. A managed window (a player that showed its window
    // on its own, its line read late) taken over before the manager has framed it is framed
    // afterwards all the same, out of the panel: wait for the frame (a few looks at most, for a
    // manager that never frames); a late move by the manager is mended by checkPlace().
    if (!X11Windows::IsSettled(m_found) && m_settling.elapsed() < kSettleTime) {
        m_settle.start();
        return;
    }
    const quint32 window = m_found;
    stopWaiting();
    adopt(window);
}

void PreviewPlayer::adopt(quint32 window)
{
    if (!m_host) {
        emit notFound();
        return;
    }
    m_window = window;
    m_host->winId(); // the host needs a native window to take a child
    // Its siblings became native windows with it, in an order of their own: a background
    // sibling made after it would lie over the picture.
    m_host->raise();
    QWindow *foreign = QWindow::fromWinId(window);
    foreign->setParent(m_host->windowHandle());
    foreign->setGeometry(m_host->rect());
    foreign->show();
    m_foreign = foreign;
    m_placeChecks = 0;
    m_placeMends = 0;
    m_keepPlace.start();
    checkPlace();
    // The keys stay with the window around the picture, not with the player inside it.
    if (holdsFocus())
        m_host->window()->activateWindow();
    emit adopted();
}

void PreviewPlayer::checkPlace()
{
    if (!m_window || !m_host || ++m_placeChecks > kPlaceChecks) {
        m_keepPlace.stop();
        return;
    }
    const quint32 parent = quint32(m_host->winId());
    // The server counts device pixels: on a scaled screen the window grows with the panel
    // (rounded as the panel's own native window is).
    const QSize size = m_host->size() * m_host->devicePixelRatioF();
    if (!X11Windows::IsPlacedInside(m_window, parent, size.width(), size.height())) {
        X11Windows::PlaceInside(m_window, parent, 0, 0, size.width(), size.height());
        // Watched on for as long again (up to a bound): the manager letting go of it may take
        // more than one step.
        if (++m_placeMends < kPlaceMends)
            m_placeChecks = 0;
    }
}

void PreviewPlayer::releaseWindow()
{
    m_keepPlace.stop();
    m_window = 0;
    m_found = 0;
    if (m_foreign) {
        // Only our handle on it goes: the window itself stays where it is until its player ends
        // (handing it back to the root would flash it on the desktop).
        QWindow *w = m_foreign;
        m_foreign = nullptr;
        delete w;
    }
}

void PreviewPlayer::togglePause()
{
    if (m_window)
        X11Windows::SendKey(m_window, 'p');
}

void PreviewPlayer::close()
{
    stopWaiting();
    if (m_window)
        X11Windows::SendKey(m_window, 'q');
    releaseWindow();
    takeOutput();
    if (QProcess *p = m_run.process(); p && p->state() != QProcess::NotRunning)
        endLater(p);
}

void PreviewPlayer::forget()
{
    stopWaiting();
    releaseWindow();
}

void PreviewPlayer::end()
{
    stopWaiting();
    releaseWindow();
    if (QProcess *p = m_run.process(); p && p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(kQuitGrace);
    }
}

void PreviewPlayer::endLater(QProcess *process)
{
    QPointer<QProcess> p(process);
    QTimer::singleShot(kQuitGrace, this, [p] {
        if (p && p->state() != QProcess::NotRunning)
            p->kill();
    });
}

void PreviewPlayer::takeOutput()
{
    const QString text = ReadToolOutput(m_run).trimmed();
    if (!text.isEmpty())
        emit message(text);
}
