#include "preview/previewpanel.h"

#include "base/clocktext.h"
#include "jobs/joblist.h"
#include "jobs/rename.h"
#include "widgets/eventhook.h"
#include "widgets/imagepanel.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>

namespace {
const QString kNoFile = QStringLiteral("Preview the source file");

// A hint is one line as given: a long one is broken between words, so it fits on any screen.
QString brokenIntoLines(const QString &text, int width)
{
    QString out;
    int lineLength = 0;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            out += QLatin1Char('\n');
            lineLength = 0;
        } else if (lineLength > 0) {
            out += QLatin1Char(' ');
            ++lineLength;
        }
        out += word;
        lineLength += int(word.size());
    }
    return out;
}
} // namespace

PreviewPanel::PreviewPanel(const Controls &controls, JobList *jobs, QWidget *owner)
    : m_c(controls), m_jobs(jobs), m_owner(owner), m_session(new PreviewSession(this))
{
    connect(m_session, &PreviewSession::durationChanged, m_c.slider, [this](int seconds) { m_c.slider->setRange(0, seconds); });
    connect(m_session, &PreviewSession::positionChanged, m_c.slider, &QSlider::setValue);
    connect(m_c.slider, &QSlider::valueChanged, m_session, &PreviewSession::setPosition);
    connect(m_c.slider, &QSlider::valueChanged, this, &PreviewPanel::showTime);
    EventHook::install(m_c.slider, this, [this](QEvent *e) { return sliderEvent(e); });
}

void PreviewPanel::setUnavailable(const QString &why)
{
    m_unavailable = why;
    m_c.play->setHint(brokenIntoLines(QStringLiteral("Play is off: ") + why, 60));
    m_c.play->setAccessibleDescription(why);
}

void PreviewPanel::loadJob(int row)
{
    const TStartRecord &job = m_jobs->record(row);
    m_session->load(job.SourceFile, job.Duration); // "--:--:--" stops here
    m_c.name->setText(ShortenForLabel(QFileInfo(job.SourceFile).fileName()));
    m_c.name->setToolTip(job.SourceFile);
    m_c.name->adjustSize();
    showTime();
}

void PreviewPanel::play()
{
    if (!isAvailable())
        return;
    // Resume: whatever row is selected meanwhile, the paused player goes on.
    if (m_session->isEmbedded()) {
        m_session->play();
        return;
    }
    const int row = chooseRow ? chooseRow() : -1;
    if (row < 0)
        return;
    // A second chosen on the slider before Play is where playback starts (kept inside the range).
    loadJob(row);
    // Ends every player still running (one a seek left behind, one never embedded) first.
    m_session->play();
}

void PreviewPanel::pause()
{
    m_session->pause();
}

void PreviewPanel::stop()
{
    m_session->stop();
    if (!selectedRows || selectedRows().isEmpty())
        clearName();
}

void PreviewPanel::clearName()
{
    m_c.name->setText(kNoFile);
    m_c.name->adjustSize();
}

void PreviewPanel::clearNameUnlessShowing()
{
    // Once the preview has a player window, the label keeps naming what it plays.
    if (!m_session->isEmbedded())
        clearName();
}

void PreviewPanel::reset()
{
    m_session->unload();
    clearName();
    m_c.time->setText(QStringLiteral("00:00:00 / 00:00:00"));
    m_c.time->adjustSize();
}

void PreviewPanel::loadSource(int row)
{
    stop();
    loadJob(row);
    m_session->setPosition(0);
    SnapshotFolder = FolderOfPath(m_jobs->record(row).OutputFile);
}

void PreviewPanel::showTime()
{
    m_c.time->setText(SecondsToClockText(m_c.slider->value()) + QStringLiteral(" / ") + m_session->durationText());
    m_c.time->adjustSize();
}

bool PreviewPanel::sliderEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The mouse decides the second: the tick leaves the slider alone until it lets go.
        m_session->setHeld(true);
        m_c.mouseTime->show();
        m_c.mouseTime->raise();
        break;
    case QEvent::MouseMove: {
        const auto *e = static_cast<QMouseEvent *>(event);
        m_c.mouseTime->move(m_c.slider->x() + int(e->position().x()) - 16, m_c.mouseTime->y());
        m_c.mouseTime->setText(SecondsToClockText(m_c.slider->value()));
        m_c.mouseTime->adjustSize();
        break;
    }
    case QEvent::MouseButtonRelease:
        // After the slider has taken the release, so its position is final: playing starts at
        // the slider's second, whatever the preview was doing.
        QTimer::singleShot(0, this, [this] {
            m_session->setHeld(false);
            m_c.mouseTime->hide();
            if (!chooseRow || chooseRow() < 0)
                return; // a player that runs goes on, under its buttons
            // The player that ran is ended by the start that follows.
            m_session->forget();
            play();
        });
        break;
    default:
        break;
    }
    return false;
}

void PreviewPanel::snapshot()
{
    m_session->snapshot(SnapshotFolder);
}

void PreviewPanel::openSnapshotFolder()
{
    const QList<int> rows = selectedRows ? selectedRows() : QList<int>();
    if (rows.isEmpty()) {
        const QString folder = fieldFolder ? fieldFolder() : QString();
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            open(QUrl::fromLocalFile(folder));
        else
            Messages::ShowMessage(m_owner, folder + QStringLiteral(" : is not valid!"));
        return;
    }
    SnapshotFolder = FolderOfPath(m_jobs->record(rows.first()).OutputFile);
    if (!SnapshotFolder.isEmpty() && QFileInfo(SnapshotFolder).isDir())
        open(QUrl::fromLocalFile(SnapshotFolder));
    else
        Messages::ShowMessage(m_owner, QStringLiteral("Destination path  ") + SnapshotFolder + QStringLiteral(" : is not valid!"));
}
