#pragma once

#include "base/toolcommand.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>

// How a kind of tool run is wired: which standard handles it gets.
enum class ToolStartup {
    Probe,    // stdin: a pipe nobody writes; stdout and stderr: one pipe the caller reads
    ProbeWorker, // stdin: a pipe the caller writes; stdout: a pipe the caller reads; stderr: none
    Convert,  // stdin: none; stdout and stderr: one pipe the progress timer reads
    Preview,  // stdin: none; stdout: a pipe of its own, read by the caller through process()
              // (the player's announcements); stderr: a pipe that ReadToolOutput reads
    Snapshot, // no standard handles
};

// Whether starting a tool waits until the system has run it.
enum class ToolStartWait {
    UntilRunning, // the caller learns at once whether it runs (blocks while the system starts it)
    No,           // returns as soon as the process exists; a late failure comes as startFailed()
};

// The record of the last process one kind of run started, and the read end of its output.
// A new start replaces the record; a process still running from an earlier start is left to
// finish on its own (it is not killed, so a snapshot being written is never cut short).
class ToolRun : public QObject
{
    Q_OBJECT
public:
    explicit ToolRun(ToolStartup kind, QObject *parent = nullptr);
    ~ToolRun() override;

    ToolStartup kind() const { return m_kind; }
    QProcess *process() const { return m_process; }
    bool isRunning() const;
    // The system's text for the last failed start.
    QString errorText() const { return m_errorText; }

signals:
    // The last started process ended (by itself, by a crash or by a signal).
    void finished(int exitCode, QProcess::ExitStatus status);
    // The last process started without waiting could not be run after all; errorText() says why.
    void startFailed();

private:
    friend bool StartTool(const ToolCommand &, ToolRun &, ToolStartWait);
    friend QString ReadToolOutput(ToolRun &);

    ToolStartup m_kind;
    QPointer<QProcess> m_process;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QString m_errorText;
};

// Starts the tool named by the command from InstallDir (never from PATH, never through a
// shell) with the standard handles of the run's kind. Does not wait for it to end. On failure
// returns false and the run's errorText() holds the system's reason; with ToolStartWait::No a
// tool that is there but cannot be run is reported later through the run's startFailed().
bool StartTool(const ToolCommand &command, ToolRun &run, ToolStartWait wait = ToolStartWait::UntilRunning);

// All the text waiting in the run's output now, decoded as UTF-8 (a character split across two
// reads is kept whole); never waits for more.
QString ReadToolOutput(ToolRun &run);

// Ends (SIGKILL) every process of the current user whose image name matches, letter case
// ignored, except the process `spare` (0: none). "convcore.exe" names the tool "convcore";
// "Clipwright.exe" names this program. Returns how many processes were signalled. Safe to call
// from any thread.
int EndProcessesByName(const QString &imageName, qint64 spare = 0);
