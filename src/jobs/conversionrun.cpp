#include "jobs/conversionrun.h"

#include "base/clocktext.h"
#include "base/rounding.h"
#include "base/toolsettings.h"
#include "jobs/encodercommand.h"

ConversionRun::ConversionRun(JobList *jobs, QObject *parent)
    : QObject(parent), m_jobs(jobs)
{
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &ConversionRun::Timer1Timer);
    connect(&m_encoder, &ToolRun::finished, this, &ConversionRun::encoderExited);
}

int ConversionRun::Percentage(int seconds, int totalSeconds)
{
    if (totalSeconds <= 0)
        return -1;
    return int(DivideRoundHalfEven(qint64(seconds) * 100, totalSeconds));
}

bool ConversionRun::start()
{
    if (m_running)
        return false;
    m_running = true;
    m_rowCount = m_jobs->rowCount();
    m_nextRow = 0;
    emit runStarted();
    // The rows are walked from the event loop, so the window stays live between jobs too.
    QTimer::singleShot(0, this, &ConversionRun::nextRow);
    return true;
}

void ConversionRun::nextRow()
{
    while (m_nextRow < m_rowCount && m_nextRow < m_jobs->rowCount()) {
        const int row = m_nextRow++;
        if (m_jobs->state(row).kind == JobState::Done)
            continue;
        m_jobFinished = false;
        m_currentRow = row;

        TStartRecord &job = m_jobs->record(row);
        ToolCommand command{QString(), QString()};
        try {
            command = BuildEncoderCommand(job, AccessToken(), [this, row](const QString &name) {
                m_jobs->setText(row, JobList::DestinationColumn, name);
            });
        } catch (const EOutputNameError &e) {
            // No free name: the row fails rather than overwrite a file.
            emit output(QStringLiteral("Error: ") + e.message() + QLatin1Char('\n'));
            m_jobs->setState(row, JobState::failed());
            m_jobFinished = true;
            continue;
        }

        m_reader = EncoderOutput(EncoderOutput::Conversion);
        if (!StartTool(command, m_encoder)) {
            // Skipped without a status change; the reason goes to the log.
            emit output(QStringLiteral("convcore could not be started: ") + m_encoder.errorText() + QLatin1Char('\n'));
            m_jobFinished = true;
            continue;
        }
        m_timer.start();
        m_sinceOutput.start();
        try {
            m_totalSeconds = ClockTextToSeconds(job.ClipLength);
        } catch (const EConvertError &e) {
            // The job still converts; only its percentage cannot be shown.
            m_totalSeconds = 0;
            emit conversionError(e.message());
        }
        m_jobs->setState(row, JobState::running());
        emit jobStarted(row, m_totalSeconds);
        return; // the timer and the encoder's exit take it from here
    }
    m_running = false;
    m_currentRow = -1;
    emit runFinished();
}

void ConversionRun::Timer1Timer()
{
    const QString chunk = ReadToolOutput(m_encoder);
    if (chunk.isEmpty()) {
        if (!m_jobFinished && m_sinceOutput.isValid() && m_sinceOutput.hasExpired(m_stallTimeoutMs)) {
            // Stopped or hung: the row fails and the run goes on with the next one.
            emit output(QStringLiteral("\nError: the encoder stopped responding (nothing for %1 s); it was ended.\n")
                            .arg(m_stallTimeoutMs / 1000));
            endJob(false);
        }
        return;
    }
    m_sinceOutput.start();
    handleChunk(chunk, m_reader.feed(chunk));
}

void ConversionRun::handleChunk(const QString &chunk, const QList<EncoderEvent> &events)
{
    if (!chunk.isEmpty())
        emit output(chunk);
    if (m_jobFinished)
        return;
    bool done = false;
    bool failed = false;
    for (const EncoderEvent &e : events) {
        if (e.kind == EncoderEvent::Progress) {
            emit progress(e.seconds);
            const int pct = Percentage(e.seconds, m_totalSeconds);
            if (pct >= 0)
                m_jobs->setState(m_currentRow, JobState::running(pct));
        } else if (e.kind == EncoderEvent::Done) {
            done = true;
        } else if (e.kind == EncoderEvent::Failed) {
            failed = true;
        }
    }
    if (failed)
        endJob(false);
    else if (done)
        endJob(true);
}

void ConversionRun::encoderExited(int exitCode, QProcess::ExitStatus status)
{
    if (m_jobFinished)
        return;
    // Whatever the encoder wrote last is read before its exit is judged.
    const QString rest = ReadToolOutput(m_encoder);
    QList<EncoderEvent> events = m_reader.feed(rest);
    events += m_reader.finish();
    handleChunk(rest, events);
    if (m_jobFinished)
        return;
    // An encoder that ends without its summary has not made the file.
    emit output(status == QProcess::CrashExit
                    ? QStringLiteral("\nError: the encoder was ended before it finished the file.\n")
                    : QStringLiteral("\nError: the encoder stopped (exit code %1) before it finished the file.\n").arg(exitCode));
    endJob(false);
}

void ConversionRun::endJob(bool done)
{
    m_timer.stop();
    m_jobFinished = true;
    const int row = m_currentRow;
    m_jobs->setState(row, done ? JobState::done() : JobState::failed());
    // A failed job's encoder must not write on into the next job's time.
    if (!done && m_encoder.isRunning())
        m_encoder.process()->kill();
    emit jobEnded(row, done);
    if (m_running)
        QTimer::singleShot(0, this, &ConversionRun::nextRow);
}

void ConversionRun::abandonJob()
{
    if (m_jobFinished)
        return;
    m_timer.stop();
    m_jobFinished = true;
    m_running = false; // the run is given up with its job
    if (m_encoder.isRunning())
        m_encoder.process()->kill();
    emit jobEnded(m_currentRow, false);
}
