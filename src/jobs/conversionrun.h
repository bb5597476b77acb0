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

    // An encoder that prints nothing for this long is taken for hung: it is ended and its row
    // fails. Two minutes unless a test shortens it.
    static constexpr int DefaultStallTimeoutMs = 120000;
    void setStallTimeout(int ms) { m_stallTimeoutMs = ms; }

    // v·100 / total rounded half to even; -1 when total is 0.
    static int Percentage(int seconds, int totalSeconds);

signals:
    void runStarted();
    void jobStarted(int row, int totalSeconds);
    void progress(int seconds);
    void jobEnded(int row, bool done);
    void runFinished();
    // Every chunk of encoder output, and our own notes on the run, for the log window.
    void output(const QString &text);
    // A conversion error found while starting a job (shown like any handler's error).
    void conversionError(const QString &text);

private:
    void nextRow();
    void Timer1Timer();
    void handleChunk(const QString &chunk, const QList<EncoderEvent> &events);
    void encoderExited(int exitCode, QProcess::ExitStatus status);
    void endJob(bool done);

    JobList *m_jobs;
    QTimer m_timer;
    ToolRun m_encoder{ToolStartup::Convert};
    EncoderOutput m_reader{EncoderOutput::Conversion};
    bool m_running = false;
    bool m_jobFinished = true;
    int m_rowCount = 0;
    int m_nextRow = 0;
    int m_currentRow = -1;
    int m_totalSeconds = 0;
    int m_stallTimeoutMs = DefaultStallTimeoutMs;
    QElapsedTimer m_sinceOutput;
};
