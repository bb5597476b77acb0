/*
 * Drives the conversion for the window: it relays ConversionRun's signals and turns them into one
 * State. The guard is told when each job's encoder starts and when the run ends. Unless the run
 * was stopped, its end brings a desktop notification and the after-done action. The constructor
 * makes the run, the power requester and the guard; the setters replace them, and setGuard hands
 * the converting state over to the new guard. The state goes Idle, Starting on runStarted,
 * Converting on each jobStarted, BetweenJobs on jobEnded unless stopping, and back to Idle in
 * runEnded.
 */
#include "jobs/runcontroller.h"

#include "base/clocktext.h"
#include "base/paths.h"
#include "jobs/conversionrun.h"
#include "jobs/joblist.h"
#include "platform/conversionguard.h"
#include "platform/desktopnotifier.h"

RunController::RunController(JobList *jobs, QObject *parent)
    : QObject(parent), m_jobs(jobs), m_run(new ConversionRun(jobs, this)), m_power(CreateLogindPower()),
      m_guard(std::make_unique<ConversionGuard>())
{
    // wireGuard runs here and again after every setGuard, so the current guard's log notes and
    // sleep announcements reach the window.
    wireGuard();
    connect(m_run, &ConversionRun::runStarted, this, [this] { setState(State::Starting); });
    connect(m_run, &ConversionRun::jobStarted, this, [this](int row, int totalSeconds) {
        // The guard is told on every job start, not only the first one.
        m_guard->conversionStarted();
        setState(State::Converting);
        emit jobStarted(row, totalSeconds);
    });
    connect(m_run, &ConversionRun::jobEnded, this, [this](int row, bool done) {
        // A stopped run ends right after its job (runStopped), and only there.
        if (!m_run->isStopping())
            setState(State::BetweenJobs);
        emit jobEnded(row, done);
    });
    connect(m_run, &ConversionRun::progress, this, &RunController::progress);
    connect(m_run, &ConversionRun::conversionError, this, &RunController::conversionError);
    // Both endings go through runEnded; only a finished run gets the notification and the
    // after-done action.
    connect(m_run, &ConversionRun::runFinished, this, [this] { runEnded(false); });
    connect(m_run, &ConversionRun::runStopped, this, [this] { runEnded(true); });
    connect(m_run, &ConversionRun::standing, this, [this](int file, int files, int secondsLeft) {
        emit standingChanged(StandingText(file, files, secondsLeft));
    });
    connect(m_run, &ConversionRun::output, this, &RunController::logText);
    connect(m_run, &ConversionRun::halted, this, [this](const QString &message) {
        // The halt message goes into the log framed by line breaks, then to the window.
        emit logText(QStringLiteral("\n") + message + QStringLiteral("\n"));
        emit halted(message);
    });
}

RunController::~RunController() = default;

QString RunController::StandingText(int file, int files, int secondsLeft)
{
    // For example, (1, 3, -1) gives "file 1 of 3", with no time because secondsLeft is negative.
    QString standing = QStringLiteral("file %1 of %2").arg(file).arg(files);
    if (secondsLeft >= 0)
        standing += QStringLiteral(", ") + SecondsToClockText(secondsLeft) + QStringLiteral(" left");
    return standing;
}

bool RunController::refusesShutdown() const
{
    // Starting does not count, so shutdown is refused only from the first job's start on, and only
    // while the list has rows.
    return (m_state == State::Converting || m_state == State::BetweenJobs) && m_jobs->rowCount() > 0;
}

bool RunController::isStopping() const
{
    return m_run->isStopping();
}

bool RunController::start()
{
    return m_run->start();
}

void RunController::stop()
{
    m_run->stop();
}

void RunController::abandon()
{
    m_run->abandonJob();
}

void RunController::setState(State state)
{
    // A repeated state sends no stateChanged, as when one jobStarted follows another while already
    // Converting.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void RunController::runEnded(bool stopped)
{
    // Let go first: the after-done action may be to turn the computer off.
    m_guard->conversionStopped();
    emit standingChanged(QString());
    setState(State::Idle);
    if (stopped)
        return;
    // Told before the after-done action, which may close the window or power the machine off.
    notifyEnd();
    runAfterDoneAction();
}

void RunController::notifyEnd()
{
    const ConversionRun::Summary &done = m_run->summary();
    // A run that converted nothing and failed nothing gives no notification.
    if (done.converted + done.failed == 0)
        return;
    // Made when first needed: a program that never converts never talks to the bus.
    if (!m_notifier)
        m_notifier = std::make_unique<DesktopNotifier>();
    // For example, 3 converted and 1 failed gives "3 converted, 1 failed" with the folder on the
    // next line.
    const QString body = QStringLiteral("%1 converted, %2 failed\nFolder: %3").arg(done.converted).arg(done.failed).arg(done.folder);
    const QString folder = done.folder;
    // The action holds its own copy of the folder, so the button opens this run's folder.
    m_notifier->notify(QStringLiteral("Conversion finished"), body, Paths().InstallDir + QStringLiteral("/skin/clipwright-64.png"),
                       QStringLiteral("Open folder"), [this, folder] { emit openFolderRequested(folder); });
}

void RunController::runAfterDoneAction()
{
    switch (m_afterDone) {
    case AfterDoneAction::NoAction:
        break;
    case AfterDoneAction::BrowseOutput:
        emit browseOutputRequested();
        break;
    case AfterDoneAction::TurnOff:
        // The window closes before the privilege is asked for, as the machine goes down after it.
        emit closeWindowRequested();
        SetTokenPrivilege(QStringLiteral("SeShutdownPrivilege"), true);
        m_power->powerOff();
        break;
    case AfterDoneAction::Hibernate:
    case AfterDoneAction::StandBy: {
        // Hibernate and StandBy share one path; only the request made and the failure text differ.
        const bool hibernate = m_afterDone == AfterDoneAction::Hibernate;
        // Unlike TurnOff, here the privilege is set before the window is asked to close.
        SetTokenPrivilege(QStringLiteral("SeShutdownPrivilege"), true);
        emit closeWindowRequested();
        // When the request returns false, the window is told through afterDoneFailed.
        if (!(hibernate ? m_power->hibernate() : m_power->suspend()))
            emit afterDoneFailed(hibernate ? QStringLiteral("Can't  Hiberate !") : QStringLiteral("Can't  StandBy !"));
        break;
    }
    }
}

void RunController::setSystemPower(std::unique_ptr<SystemPower> power)
{
    // Replaces the one made in the constructor; the old one is destroyed.
    m_power = std::move(power);
}

void RunController::setNotifier(std::unique_ptr<DesktopNotifier> notifier)
{
    m_notifier = std::move(notifier);
}

void RunController::setGuard(std::unique_ptr<ConversionGuard> guard)
{
    // This is read before the swap, because the old guard's state is what the new one must take
    // over.
    const bool converting = m_guard && m_guard->isConverting();
    m_guard = std::move(guard);
    wireGuard();
    // A guard put in during a job is told that the conversion started, so it holds what the old
    // one held.
    if (converting)
        m_guard->conversionStarted();
}

void RunController::wireGuard()
{
    // The old guard's connections end when it is destroyed, so only the current guard is wired.
    connect(m_guard.get(), &ConversionGuard::logText, this, &RunController::logText);
    connect(m_guard.get(), &ConversionGuard::sleepAnnounced, this, &RunController::sleepAnnounced);
}
