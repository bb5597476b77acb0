#pragma once

#include "jobs/conversionencoder.h"
#include "jobs/encoderoutput.h"
#include "jobs/joblist.h"
#include "jobs/runestimate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>

// Converts the file list top to bottom, one encoder at a time. Driven by the 100 ms progress
// timer and the encoder's exit; start() and stop() return at once. The window follows it
// through signals.
class ConversionRun : public QObject
{
    Q_OBJECT
public:
    explicit ConversionRun(JobList *jobs, QObject *parent = nullptr);
    ~ConversionRun() override;

    // Begins a run over the rows there are now. False (and nothing happens) while one is under way.
    bool start();
    // From start() until runFinished() or runStopped().
    bool isRunning() const { return m_running; }
    // stop() was asked and the run has not ended yet (its encoder is still exiting).
    bool isStopping() const { return m_running && m_stopAsked; }

    // True when no job's encoder is running (the exit guard reads it).
    bool JobFinished() const { return m_jobFinished; }
    // The progress timer (Timer1) is active while a job's encoder runs.
    bool timerActive() const { return m_timer.isActive(); }

    // The current job is given up (the user chose to exit): its encoder is ended and the run
    // ends with it (runStopped()), its row keeping its status.
    void abandonJob();
    // The user stops the run: no further row starts, and the current job's encoder is asked to
    // end, without waiting for it. When it has exited, its row is ready again, or done when the
    // encoder had finished the file meanwhile (the file is kept); then runStopped(). An encoder
    // that does not answer within StopGraceMs is killed. The encoder names its output only when
    // it succeeds, so a stopped job leaves no file behind and nothing is removed by name.
    // Nothing happens while no run is under way or a stop is already asked.
    void stop();
    static constexpr int StopGraceMs = 5000;

    // The encoder the run drives; the encoder tool unless a test puts in a scripted one (only
    // while no run is under way).
    void setEncoder(std::unique_ptr<ConversionEncoder> encoder);
    ConversionEncoder *encoder() const { return m_encoder.get(); }

    // An encoder that prints nothing for this long is taken for hung: it is ended and its row
    // fails. Two minutes unless a test shortens it.
    static constexpr int DefaultStallTimeoutMs = 120000;
    void setStallTimeout(int ms) { m_stallTimeoutMs = ms; }
    // The progress timer's period: 100 ms unless a test shortens it.
    void setProgressInterval(int ms) { m_timer.setInterval(ms); }

    // True when an encoder's failure says the disk (or the user's share of it) is full.
    static bool IsDiskFullReason(const QString &reason);

    // v·100 / total rounded half to even; -1 when total is 0.
    static int Percentage(int seconds, int totalSeconds);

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
    // The run was stopped (stop(), abandonJob(), or a fault that every further job would meet,
    // after halted()): it ends here, without reaching its last row.
    void runStopped();
    // The run stops because of a fault the user must mend first (a full disk): why, for a box.
    void halted(const QString &message);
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
    // The run's one end: runFinished() or runStopped().
    void endRun();
    void reportStanding();
    // Seconds of media the rows after the current one will take, read as they are now.
    int mediaAfterCurrent() const;
    // The encoder named its file before it ended (stopped, killed or crashed after that): the
    // file at the target is the one it said it was naming.
    bool targetNamed() const;

    JobList *m_jobs;
    QTimer m_timer;
    QTimer m_next;      // walks on to the next row from the event loop
    QTimer m_killTimer; // ends an encoder that does not answer a stop
    std::unique_ptr<ConversionEncoder> m_encoder;
    EncoderOutput m_reader{EncoderOutput::Conversion};
    bool m_running = false;
    bool m_stopAsked = false;
    bool m_jobFinished = true;
    // The run follows jobs, not row positions: rows may be added, moved or removed around it.
    int currentRow() const { return m_jobs->rowOfId(m_current); }
    qsizetype m_nextIndex = 0;    // in m_toConvert: the next job to look at
    JobList::JobId m_current = 0; // the job being converted (or last converted)
    QString m_target;             // the file the current job's encoder writes, fixed when it started
    int m_totalSeconds = 0;

    QList<JobList::JobId> m_toConvert; // the jobs this run converts, in order
    int m_fileNumber = 0;        // 1-based place of the current row among them
    QElapsedTimer m_clock;       // wall time since the first job started
    int m_mediaDone = 0;         // media seconds of the jobs already ended
    int m_currentSeconds = 0;    // media seconds of the current job converted so far
    RunEstimate m_estimate;      // the time left, from the pace so far
    Summary m_summary;
    int m_stallTimeoutMs = DefaultStallTimeoutMs;
    QElapsedTimer m_sinceOutput;
};
