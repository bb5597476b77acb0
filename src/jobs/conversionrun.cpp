#include "jobs/conversionrun.h"

#include "base/clocktext.h"
#include "base/rounding.h"
#include "base/toolsettings.h"
#include "jobs/encodercommand.h"
#include "jobs/rename.h"
#include "platform/filemove.h"

#include <QFileInfo>
#include <cerrno>
#include <cmath>
#include <cstring>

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
    m_next.setSingleShot(true);
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, &ConversionRun::nextRow);
    m_killTimer.setSingleShot(true);
    m_killTimer.setInterval(StopGraceMs);
    connect(&m_killTimer, &QTimer::timeout, this, [this] { m_encoder->kill(); });
    setEncoder(std::make_unique<ToolEncoder>());
}

ConversionRun::~ConversionRun() = default;

void ConversionRun::setEncoder(std::unique_ptr<ConversionEncoder> encoder)
{
    if (m_running || !encoder)
        return;
    m_encoder = std::move(encoder);
    connect(m_encoder.get(), &ConversionEncoder::finished, this, &ConversionRun::encoderExited);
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
    // A converted row whose job changed since, or whose file has gone, is converted again.
    m_jobs->reviewConverted();
    m_running = true;
    m_stopAsked = false;
    m_nextIndex = 0;
    m_current = 0;
    m_toConvert.clear();
    for (int row = 0; row < m_jobs->rowCount(); ++row)
        if (m_jobs->state(row).kind != JobState::Done)
            m_toConvert << m_jobs->idOf(row);
    m_fileNumber = 0;
    m_mediaDone = 0;
    m_currentSeconds = 0;
    m_estimate = RunEstimate();
    m_clock.invalidate();
    m_summary = Summary();
    emit runStarted();
    // The rows are walked from the event loop, so the window stays live between jobs too.
    m_next.start();
    return true;
}

void ConversionRun::nextRow()
{
    if (!m_running || m_stopAsked)
        return;
    while (m_nextIndex < m_toConvert.size()) {
        const qsizetype index = m_nextIndex++;
        const JobList::JobId id = m_toConvert[index];
        const int row = m_jobs->rowOfId(id);
        if (row < 0 || m_jobs->state(row).kind == JobState::Done)
            continue;
        m_jobFinished = false;
        m_current = id;
        m_fileNumber = int(index) + 1;
        m_currentSeconds = 0;

        // The command is built from the job as it is now; the names it frees from clashes, and
        // the size it fills in, go back into the row before it starts converting.
        TStartRecord job = m_jobs->record(row);
        if (m_summary.converted == 0 && m_summary.folder.isEmpty())
            m_summary.folder = QFileInfo(job.OutputFile).absolutePath();
        // A folder gone since the job was set up (a disk unplugged, a folder deleted) fails the
        // job at once, rather than after the encoder has read the source.
        if (const QString folder = FolderOfPath(job.OutputFile); !folder.isEmpty() && !QFileInfo(folder).isDir()) {
            const QString reason = QStringLiteral("the output folder %1 is not there any more").arg(folder);
            emit output(QStringLiteral("Error: ") + reason + QLatin1Char('\n'));
            m_jobs->setState(row, JobState::failed(reason));
            ++m_summary.failed;
            m_jobFinished = true;
            continue;
        }
        ToolCommand command{QString(), QString()};
        try {
            command = BuildEncoderCommand(job, AccessToken(), {}, [this](const QString &path) {
                return m_jobs->isRunningTarget(path);
            });
        } catch (const EOutputNameError &e) {
            // No free name: the row fails rather than overwrite a file.
            emit output(QStringLiteral("Error: ") + e.message() + QLatin1Char('\n'));
            m_jobs->setState(row, JobState::failed(e.message()));
            ++m_summary.failed;
            m_jobFinished = true;
            continue;
        }
        m_jobs->changeRecord(row, [&job](TStartRecord &record) {
            record.OutputFile = job.OutputFile;
            record.VideoSize = job.VideoSize;
        });

        m_reader = EncoderOutput(EncoderOutput::Conversion);
        QString error;
        if (!m_encoder->start(command, &error)) {
            // Skipped without a status change; the reason goes to the log.
            emit output(QStringLiteral("convcore could not be started: ") + error + QLatin1Char('\n'));
            ++m_summary.failed;
            m_jobFinished = true;
            continue;
        }
        // The file this encoder writes: the row names it when the job is done. From here on the
        // row keeps its job as it is (JobList refuses changes to a running row).
        m_target = job.OutputFile;
        m_jobs->setState(row, JobState::running());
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
        emit jobStarted(row, m_totalSeconds);
        reportStanding();
        return; // the timer and the encoder's exit take it from here
    }
    endRun();
}

void ConversionRun::Timer1Timer()
{
    const QString chunk = m_encoder->read();
    if (chunk.isEmpty()) {
        // A stopped encoder that does not answer is killed by its own timer.
        if (!m_jobFinished && !m_stopAsked && m_sinceOutput.isValid() && m_sinceOutput.hasExpired(m_stallTimeoutMs)) {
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
    const int row = currentRow();
    for (const EncoderEvent &e : events) {
        if (e.kind == EncoderEvent::Progress) {
            m_currentSeconds = e.seconds;
            emit progress(e.seconds);
            const int pct = Percentage(e.seconds, m_totalSeconds);
            if (pct >= 0)
                m_jobs->setState(row, JobState::running(pct));
        } else if (e.kind == EncoderEvent::Naming) {
            m_jobs->setNamingFile(row, e.text.toLatin1());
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
    const QString rest = m_encoder->read();
    QList<EncoderEvent> events = m_reader.feed(rest);
    events += m_reader.finish();
    handleChunk(rest, events);
    if (m_jobFinished)
        return;
    // Ended after it gave the finished file its name: that file is the job's, made.
    if (targetNamed()) {
        emit output(QStringLiteral("\nThe encoder ended after it had named %1: the file is kept as converted.\n").arg(m_target));
        endJob(true);
        return;
    }
    if (m_stopAsked) {
        endJob(false);
        return;
    }
    // An encoder that ends without its summary has not made the file.
    const QString reason = status == QProcess::CrashExit
                               ? QStringLiteral("the encoder was ended before it finished the file.")
                               : QStringLiteral("the encoder stopped (exit code %1) before it finished the file.").arg(exitCode);
    emit output(QStringLiteral("\nError: ") + reason + QLatin1Char('\n'));
    endJob(false, reason);
}

bool ConversionRun::targetNamed() const
{
    const int row = currentRow();
    if (row < 0)
        return false;
    const QByteArray naming = m_jobs->namingFile(row);
    return !naming.isEmpty() && FileIdentity(m_target) == naming;
}

void ConversionRun::endJob(bool done, const QString &reason)
{
    m_timer.stop();
    m_killTimer.stop();
    m_jobFinished = true;
    const int row = currentRow();
    // The speed counts what the encoder got through, finished or not.
    m_mediaDone += done ? std::max(m_totalSeconds, m_currentSeconds) : m_currentSeconds;
    m_currentSeconds = 0;
    if (done) {
        m_jobs->setState(row, JobState::done());
        m_jobs->reviewRow(row); // a file deleted before its row was done
        if (++m_summary.converted == 1)
            m_summary.folder = QFileInfo(m_target).absolutePath();
    } else if (m_stopAsked) {
        // Stopped by the user: the encoder dropped the file it had not finished.
        m_jobs->setState(row, JobState::ready());
        emit output(QStringLiteral("\nStopped by the user: %1 was not made.\n").arg(m_target));
    } else {
        m_jobs->setState(row, JobState::failed(reason));
        ++m_summary.failed;
    }
    // A failed job's encoder must not write on into the next job's time.
    if (!done && m_encoder->isRunning())
        m_encoder->kill();
    emit jobEnded(row, done);
    // A full disk fails every job after this one as well, each only once it has read its
    // source: the run stops here and says why.
    if (!done && !m_stopAsked && IsDiskFullReason(reason)) {
        m_stopAsked = true;
        emit halted(QStringLiteral("The disk that holds %1 is full, so the conversion stopped.\r\n\r\n"
                                   "Make room on it, or choose another destination folder, and press Start to go on.")
                        .arg(QFileInfo(m_target).absolutePath()));
    }
    if (m_stopAsked)
        endRun();
    else
        m_next.start();
}

bool ConversionRun::IsDiskFullReason(const QString &reason)
{
    // The encoder passes on the system's words, in the language both of us run in.
    for (const int e : {ENOSPC, EDQUOT}) {
        if (reason.contains(QString::fromLocal8Bit(std::strerror(e)), Qt::CaseInsensitive))
            return true;
    }
    return reason.contains(QLatin1String("No space left on device"), Qt::CaseInsensitive)
        || reason.contains(QLatin1String("Disk quota exceeded"), Qt::CaseInsensitive);
}

void ConversionRun::endRun()
{
    const bool stopped = m_stopAsked;
    m_running = false;
    m_stopAsked = false;
    m_current = 0;
    m_next.stop();
    m_timer.stop();
    m_killTimer.stop();
    if (stopped)
        emit runStopped();
    else
        emit runFinished();
}

int ConversionRun::mediaAfterCurrent() const
{
    int seconds = 0;
    for (qsizetype i = m_nextIndex; i < m_toConvert.size(); ++i)
        if (const int row = m_jobs->rowOfId(m_toConvert[i]); row >= 0)
            seconds += LengthOf(m_jobs->record(row));
    return seconds;
}

void ConversionRun::reportStanding()
{
    if (m_jobFinished || m_fileNumber < 1)
        return;
    const int left = std::max(m_totalSeconds - m_currentSeconds, 0) + mediaAfterCurrent();
    const qint64 elapsed = m_clock.isValid() ? m_clock.elapsed() : 0;
    m_estimate.update(elapsed, m_mediaDone + m_currentSeconds, left);
    emit standing(m_fileNumber, int(m_toConvert.size()), m_estimate.secondsLeft());
}

void ConversionRun::abandonJob()
{
    if (!m_running)
        return;
    m_timer.stop();
    m_next.stop();
    m_killTimer.stop();
    m_stopAsked = true;
    const bool jobUnderWay = !m_jobFinished;
    m_jobFinished = true;
    if (m_encoder->isRunning())
        m_encoder->kill();
    if (jobUnderWay)
        emit jobEnded(currentRow(), false);
    endRun();
}

void ConversionRun::stop()
{
    if (!m_running || m_stopAsked)
        return;
    m_stopAsked = true;
    m_next.stop();
    if (m_jobFinished) {
        endRun(); // between two jobs: nothing runs
        return;
    }
    // The window does not wait: the job ends when its encoder has exited (encoderExited), and
    // the progress timer reads on until then, so a job finished just now counts as done.
    m_encoder->terminate();
    m_killTimer.start();
}
