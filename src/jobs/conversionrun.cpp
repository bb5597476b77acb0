#include "jobs/conversionrun.h"

#include "base/clocktext.h"
#include "base/rounding.h"
#include "base/toolsettings.h"
#include "jobs/encodercommand.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

// A job's length in seconds; one whose length is no clock text adds nothing to the estimate.
int LengthOf(const TStartRecord &job)
{
    try {
        return ClockTextToSeconds(job.ClipLength);
    } catch (const EConvertError &) {
        return 0;
    }
}

} // namespace

ConversionRun::ConversionRun(JobList *jobs, QObject *parent)
    : QObject(parent), m_jobs(jobs)
{
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &ConversionRun::Timer1Timer);
    connect(&m_encoder, &ToolRun::finished, this, &ConversionRun::encoderExited);
    m_next.setSingleShot(true);
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, &ConversionRun::nextRow);
}

int ConversionRun::Percentage(int seconds, int totalSeconds)
{
    if (totalSeconds <= 0)
        return -1;
    return int(DivideRoundHalfEven(qint64(seconds) * 100, totalSeconds));
}

int ConversionRun::SecondsLeft(qint64 elapsedMs, int mediaDone, int mediaLeft)
{
    if (elapsedMs < 1000 || mediaDone < 1)
        return -1;
    return int(std::ceil(double(std::max(mediaLeft, 0)) * double(elapsedMs) / 1000.0 / mediaDone));
}

bool ConversionRun::start()
{
    if (m_running)
        return false;
    m_running = true;
    m_rowCount = m_jobs->rowCount();
    m_nextRow = 0;
    m_toConvert.clear();
    for (int row = 0; row < m_rowCount; ++row)
        if (m_jobs->state(row).kind != JobState::Done)
            m_toConvert << row;
    m_fileNumber = 0;
    m_mediaDone = 0;
    m_currentSeconds = 0;
    m_clock.invalidate();
    m_summary = Summary();
    emit runStarted();
    // The rows are walked from the event loop, so the window stays live between jobs too.
    m_next.start();
    return true;
}

void ConversionRun::nextRow()
{
    if (!m_running)
        return;
    while (m_nextRow < m_rowCount && m_nextRow < m_jobs->rowCount()) {
        const int row = m_nextRow++;
        if (m_jobs->state(row).kind == JobState::Done)
            continue;
        m_jobFinished = false;
        m_currentRow = row;
        m_fileNumber = int(m_toConvert.indexOf(row)) + 1;
        m_currentSeconds = 0;

        TStartRecord &job = m_jobs->record(row);
        if (m_summary.converted == 0 && m_summary.folder.isEmpty())
            m_summary.folder = QFileInfo(job.OutputFile).absolutePath();
        ToolCommand command{QString(), QString()};
        try {
            command = BuildEncoderCommand(job, AccessToken(), [this, row](const QString &name) {
                m_jobs->setText(row, JobList::DestinationColumn, name);
            });
        } catch (const EOutputNameError &e) {
            // No free name: the row fails rather than overwrite a file.
            emit output(QStringLiteral("Error: ") + e.message() + QLatin1Char('\n'));
            m_jobs->setState(row, JobState::failed(e.message()));
            ++m_summary.failed;
            m_jobFinished = true;
            continue;
        }

        m_reader = EncoderOutput(EncoderOutput::Conversion);
        if (!StartTool(command, m_encoder)) {
            // Skipped without a status change; the reason goes to the log.
            emit output(QStringLiteral("convcore could not be started: ") + m_encoder.errorText() + QLatin1Char('\n'));
            ++m_summary.failed;
            m_jobFinished = true;
            continue;
        }
        m_timer.start();
        if (!m_clock.isValid())
            m_clock.start();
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
        reportStanding();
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
            const QString reason = QStringLiteral("the encoder stopped responding (nothing for %1 s); it was ended.")
                                       .arg(m_stallTimeoutMs / 1000);
            emit output(QStringLiteral("\nError: ") + reason + QLatin1Char('\n'));
            endJob(false, reason);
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
            m_currentSeconds = e.seconds;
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
        endJob(false, m_reader.failureReason());
    else if (done)
        endJob(true);
    else if (!events.isEmpty())
        reportStanding();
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
    const QString reason = status == QProcess::CrashExit
                               ? QStringLiteral("the encoder was ended before it finished the file.")
                               : QStringLiteral("the encoder stopped (exit code %1) before it finished the file.").arg(exitCode);
    emit output(QStringLiteral("\nError: ") + reason + QLatin1Char('\n'));
    endJob(false, reason);
}

void ConversionRun::endJob(bool done, const QString &reason)
{
    m_timer.stop();
    m_jobFinished = true;
    const int row = m_currentRow;
    m_jobs->setState(row, done ? JobState::done() : JobState::failed(reason));
    // The speed counts what the encoder got through, finished or not.
    m_mediaDone += done ? std::max(m_totalSeconds, m_currentSeconds) : m_currentSeconds;
    m_currentSeconds = 0;
    if (done) {
        if (++m_summary.converted == 1)
            m_summary.folder = QFileInfo(m_jobs->record(row).OutputFile).absolutePath();
    } else {
        ++m_summary.failed;
    }
    // A failed job's encoder must not write on into the next job's time.
    if (!done && m_encoder.isRunning())
        m_encoder.process()->kill();
    emit jobEnded(row, done);
    if (m_running)
        m_next.start();
}

int ConversionRun::mediaAfterCurrent() const
{
    int seconds = 0;
    for (qsizetype i = m_toConvert.indexOf(m_currentRow) + 1; i > 0 && i < m_toConvert.size(); ++i)
        if (m_toConvert[i] < m_jobs->rowCount())
            seconds += LengthOf(m_jobs->record(m_toConvert[i]));
    return seconds;
}

void ConversionRun::reportStanding()
{
    if (m_jobFinished || m_fileNumber < 1)
        return;
    const int left = std::max(m_totalSeconds - m_currentSeconds, 0) + mediaAfterCurrent();
    const qint64 elapsed = m_clock.isValid() ? m_clock.elapsed() : 0;
    emit standing(m_fileNumber, int(m_toConvert.size()), SecondsLeft(elapsed, m_mediaDone + m_currentSeconds, left));
}

void ConversionRun::abandonJob()
{
    if (m_jobFinished)
        return;
    m_timer.stop();
    m_next.stop();
    m_jobFinished = true;
    m_running = false; // the run is given up with its job
    if (m_encoder.isRunning())
        m_encoder.process()->kill();
    emit jobEnded(m_currentRow, false);
}

void ConversionRun::endEncoder()
{
    if (!m_encoder.isRunning())
        return;
    // Asked first, the encoder tool ends its ffmpeg and drops the file it had not finished
    // (it names its output only when the work succeeds); one that does not answer is killed.
    QProcess *encoder = m_encoder.process();
    encoder->terminate();
    if (!encoder->waitForFinished(5000)) {
        encoder->kill();
        encoder->waitForFinished(5000);
    }
}

void ConversionRun::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_next.stop();
    if (!m_jobFinished) {
        m_timer.stop();
        m_jobFinished = true;
        const int row = m_currentRow;
        endEncoder();
        // The job's output name was free when it started (a clash is renamed first), so a file
        // there is this job's, finished just as it was stopped: it goes with the rest.
        const QString partial = m_jobs->record(row).OutputFile;
        QFile::remove(partial);
        m_jobs->setState(row, JobState::ready());
        emit output(QStringLiteral("\nStopped by the user: %1 was not made.\n").arg(partial));
        emit jobEnded(row, false);
    }
    m_currentRow = -1;
    emit runStopped();
}
