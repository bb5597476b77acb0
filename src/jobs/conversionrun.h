#pragma once

#include "jobs/encoderoutput.h"
#include "jobs/joblist.h"
#include "platform/toolprocess.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Converts the file list top to bottom, one encoder at a time. Driven by the 100 ms progress
// timer and the encoder's exit; start() returns at once. The window follows it through signals.
class ConversionRun : public QObject
{
    Q_OBJECT
public:
    explicit ConversionRun(JobList *jobs, QObject *parent = nullptr);

    // Begins a run over the rows there are now. False (and nothing happens) while one is under way.
    bool start();
    bool isRunning() const { return m_running; }

    // True when no job's encoder is running (the exit guard reads it).
    bool JobFinished() const { return m_jobFinished; }
    // The progress timer (Timer1) is active while a job's encoder runs.
    bool timerActive() const { return m_timer.isActive(); }

    // The current job is given up (the user chose to exit): its encoder is ended.
    void abandonJob();
    // The user stops the run: the current job's encoder is ended, its unfinished output removed
    // and its row set back to ready; rows already converted stay so. No further row starts, and
    // runStopped() follows. Nothing happens while no run is under way.
    void stop();

    // An encoder that prints nothing for this long is taken for hung: it is ended and its row
    // fails. Two minutes unless a test shortens it.
    static constexpr int DefaultStallTimeoutMs = 120000;
    void setStallTimeout(int ms) { m_stallTimeoutMs = ms; }

    // v·100 / total rounded half to even; -1 when total is 0.
    static int Percentage(int seconds, int totalSeconds);
    // The wall-clock seconds still needed for `mediaLeft` seconds of media, at the speed shown
    // so far (`mediaDone` seconds of media in `elapsedMs`); -1 until a second of each is seen.
    static int SecondsLeft(qint64 elapsedMs, int mediaDone, int mediaLeft);

    // What the last (or current) run did: files converted, files that failed (an encoder that
    // could not start counts as failed), and the folder the converted files went to (that of
    // the first converted file; without one, that of the first file tried).
    struct Summary
    {
        int converted = 0;
        int failed = 0;
        QString folder;
    };
    const Summary &summary() const { return m_summary; }

signals:
    // Where the run stands: the file being converted is number `file` of `files` (the rows the
    // run converts), and about `secondsLeft` seconds remain for the rest of the list (-1: not
    // known yet). At each job's start and with each progress step.
    void standing(int file, int files, int secondsLeft);
    void runStarted();
    void jobStarted(int row, int totalSeconds);
    void progress(int seconds);
    void jobEnded(int row, bool done);
    void runFinished();
    // The run was stopped by stop(): it ends here, without reaching its last row.
    void runStopped();
    // Every chunk of encoder output, and our own notes on the run, for the log window.
    void output(const QString &text);
    // A conversion error found while starting a job (shown like any handler's error).
    void conversionError(const QString &text);

private:
    void nextRow();
    void Timer1Timer();
    void handleChunk(const QString &chunk, const QList<EncoderEvent> &events);
    void encoderExited(int exitCode, QProcess::ExitStatus status);
    void endJob(bool done, const QString &reason = QString());
    void reportStanding();
    // Seconds of media the rows after the current one will take, read as they are now.
    int mediaAfterCurrent() const;

    // Ends the encoder and waits for it, so that nothing writes into the output any more.
    void endEncoder();

    JobList *m_jobs;
    QTimer m_timer;
    QTimer m_next; // walks on to the next row from the event loop
    ToolRun m_encoder{ToolStartup::Convert};
    EncoderOutput m_reader{EncoderOutput::Conversion};
    bool m_running = false;
    bool m_jobFinished = true;
    int m_rowCount = 0;
    int m_nextRow = 0;
    int m_currentRow = -1;
    int m_totalSeconds = 0;

    QList<int> m_toConvert;      // the rows this run converts, in order
    int m_fileNumber = 0;        // 1-based place of the current row among them
    QElapsedTimer m_clock;       // wall time since the first job started
    int m_mediaDone = 0;         // media seconds of the jobs already ended
    int m_currentSeconds = 0;    // media seconds of the current job converted so far
    Summary m_summary;
    int m_stallTimeoutMs = DefaultStallTimeoutMs;
    QElapsedTimer m_sinceOutput;
};
