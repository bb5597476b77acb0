#pragma once

#include "platform/systempower.h"

#include <QObject>
#include <QString>
#include <memory>

class ConversionGuard;
class ConversionRun;
class DesktopNotifier;
class JobList;

// The conversion of the list as the main window sees it: the run, the shutdown and sleep guard
// held while it converts, what it reports (where it stands, the notification at its end),
// stopping it, and the action after it. One state says where it is; the window reads it and
// follows its signals, and keeps to the questions and the looks.
class RunController : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Idle,        // no run
        Starting,    // a run is under way, no job of it has started yet
        Converting,  // a job's encoder runs
        BetweenJobs, // a job has ended, the next one is not started yet
    };
    Q_ENUM(State)

    // With the system's guard, logind's power requests and the session's notifications (made
    // when first needed); tests put their own in.
    explicit RunController(JobList *jobs, QObject *parent = nullptr);
    ~RunController() override;

    ConversionRun *run() const { return m_run; }
    State state() const { return m_state; }
    bool isUnderWay() const { return m_state != State::Idle; }
    // True while a job's encoder runs (the close button asks before it ends one).
    bool isConverting() const { return m_state == State::Converting; }
    // Stop was asked; the run ends as soon as the job's encoder has exited.
    bool isStopping() const;
    // What the shutdown and sleep guards ask: a conversion runs (from the first job's start to
    // the run's end, the moment between two jobs included) and the list has rows.
    bool refusesShutdown() const;

    // Begins a run over the rows there are now; false (nothing happens) while one is under way.
    bool start();
    // The user stops the run: see ConversionRun::stop(); returns at once. The run ends when the
    // job's encoder has exited: the guard is let go then, and no after-done action follows.
    void stop();
    // The user leaves the program during a job: its encoder is ended, its row keeps its status,
    // the run ends at once without its after-done action.
    void abandon();

    // The action after a run; read when the run ends, so a change during a run counts.
    void setAfterDoneAction(AfterDoneAction action) { m_afterDone = action; }
    AfterDoneAction afterDoneAction() const { return m_afterDone; }
    // Carries out the action: Browse Output and closing the window are the window's (signals),
    // the power requests go to SystemPower.
    void runAfterDoneAction();

    void setSystemPower(std::unique_ptr<SystemPower> power);
    ConversionGuard *guard() const { return m_guard.get(); }
    // The new guard takes over whatever the old one held.
    void setGuard(std::unique_ptr<ConversionGuard> guard);
    void setNotifier(std::unique_ptr<DesktopNotifier> notifier);

    // "file 2 of 5, 00:01:00 left" (without the time while it is not known yet).
    static QString StandingText(int file, int files, int secondsLeft);

signals:
    void stateChanged(RunController::State state);
    // The run's jobs as the window shows them (ConversionRun's signals of the same names).
    void jobStarted(int row, int totalSeconds);
    void progress(int seconds);
    void jobEnded(int row, bool done);
    // A conversion error found while starting a job (shown like any handler's error).
    void conversionError(const QString &text);
    // The run stopped on a fault the user must mend first (ConversionRun::halted).
    void halted(const QString &message);
    // Where the run stands (StandingText), and an empty text once it has ended.
    void standingChanged(const QString &standing);
    // A note for the log window: the encoder's output, and the guard's and the run's own notes.
    void logText(const QString &text);
    // The system is going to sleep anyway (whether a conversion runs or not).
    void sleepAnnounced();
    // The after-done action asks the window: to close (before a power request), to open the
    // output folder, or to tell that a power request failed.
    void closeWindowRequested();
    void browseOutputRequested();
    void afterDoneFailed(const QString &message);
    // The notification's "Open folder" was chosen.
    void openFolderRequested(const QString &folder);

private:
    void setState(State state);
    void wireGuard();
    // The one end of every run, however it ended: the guard let go, the standing cleared.
    void runEnded(bool stopped);
    void notifyEnd();

    JobList *m_jobs;
    ConversionRun *m_run;
    State m_state = State::Idle;
    AfterDoneAction m_afterDone = AfterDoneAction::NoAction;
    std::unique_ptr<SystemPower> m_power;
    std::unique_ptr<ConversionGuard> m_guard;
    std::unique_ptr<DesktopNotifier> m_notifier;
};
