// TForm1's preview controls: the preview session (src/preview) plays the selected file inside
// playpanel and keeps the clock; here its state and position are shown on the buttons, the
// slider and the labels, and the buttons' handlers hand over to it.
#include "ui/mainwindow.h"

#include "base/clocktext.h"
#include "jobs/joblist.h"
#include "jobs/rename.h"
#include "preview/previewplayer.h"
#include "preview/viewcoreplayer.h"
#include "ui/logwindow.h"
#include "widgets/eventhook.h"
#include "widgets/imagepanel.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>

void TForm1::wirePreview()
{
    auto viewcore = std::make_unique<ViewcorePlayer>(playpanel, ViewcorePlayer::Options{});
    m_player = viewcore->player();
    PreviewSession *session = m_previewSession;
    session->setPlayer(std::move(viewcore));
    connect(session, &PreviewSession::message, this, &TForm1::logPreviewLine);
    connect(session, &PreviewSession::stateChanged, this, &TForm1::UpdateControlStates);
    connect(session, &PreviewSession::durationChanged, TrackBar1, [this](int seconds) { TrackBar1->setRange(0, seconds); });
    connect(session, &PreviewSession::positionChanged, TrackBar1, &QSlider::setValue);
    connect(TrackBar1, &QSlider::valueChanged, session, &PreviewSession::setPosition);
    connect(TrackBar1, &QSlider::valueChanged, this, &TForm1::TrackBar1Change);
    connect(previewBtn, &TPictureButton::clicked, this, &TForm1::previewBtnClick);
    connect(pauseBtn, &TPictureButton::clicked, this, &TForm1::pauseBtnClick);
    connect(stopBtn, &TPictureButton::clicked, this, &TForm1::stopBtnClick);
    connect(snapshotBtn, &TPictureButton::clicked, this, &TForm1::snapshotBtnClick);
    connect(shotDirButton, &TPictureButton::clicked, this, &TForm1::shotDirButtonClick);
    EventHook::install(TrackBar1, &m_hookLifetime, [this](QEvent *e) { return trackBarEvent(e); });
}

void TForm1::logPreviewLine(const QString &text)
{
    if (m_log)
        m_log->append(text + QStringLiteral("\r\n"), true);
}

void TForm1::loadPreviewJob(int row)
{
    const TStartRecord &job = m_jobs->record(row);
    m_previewSession->load(job.SourceFile, job.Duration); // "--:--:--" stops here
    videoNamelabel->setText(ShortenForLabel(QFileInfo(job.SourceFile).fileName()));
    videoNamelabel->setToolTip(job.SourceFile);
    videoNamelabel->adjustSize();
    TrackBar1Change();
}

void TForm1::previewBtnClick()
{
    if (!previewAvailable())
        return;
    // Resume: whatever row is selected meanwhile, the paused player goes on.
    if (m_previewSession->isEmbedded()) {
        m_previewSession->play();
        return;
    }
    const int row = RequireSelectedJob();
    if (row < 0)
        return;
    listEdit->hide();
    // A second chosen on the slider before Play is where playback starts (kept inside the range).
    loadPreviewJob(row);
    // Ends every player still running (one a seek left behind, one never embedded) first.
    m_previewSession->play();
}

void TForm1::pauseBtnClick()
{
    m_previewSession->pause();
}

void TForm1::PreviewTick()
{
    m_previewSession->tick();
}

void TForm1::ClosePlayer()
{
    m_previewSession->close();
}

void TForm1::stopBtnClick()
{
    m_previewSession->stop();
    if (SelectedRows(selection()).isEmpty()) {
        videoNamelabel->setText(QStringLiteral("Preview the source file"));
        videoNamelabel->adjustSize();
    }
}

void TForm1::resetPreview()
{
    m_previewSession->unload();
    videoNamelabel->setText(QStringLiteral("Preview the source file"));
    videoNamelabel->adjustSize();
    pretimeLabel->setText(QStringLiteral("00:00:00 / 00:00:00"));
    pretimeLabel->adjustSize();
}

void TForm1::LoadPreviewSource(int row)
{
    stopBtnClick();
    loadPreviewJob(row);
    m_previewSession->setPosition(0);
}

void TForm1::TrackBar1Change()
{
    pretimeLabel->setText(SecondsToClockText(TrackBar1->value()) + QStringLiteral(" / ") + PreviewDurationText());
    pretimeLabel->adjustSize();
}

bool TForm1::trackBarEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The mouse decides the second: the tick leaves the slider alone until it lets go.
        m_previewSession->setHeld(true);
        moveEdit->show();
        moveEdit->raise();
        break;
    case QEvent::MouseMove: {
        const auto *e = static_cast<QMouseEvent *>(event);
        moveEdit->move(TrackBar1->x() + int(e->position().x()) - 16, moveEdit->y());
        moveEdit->setText(SecondsToClockText(TrackBar1->value()));
        moveEdit->adjustSize();
        break;
    }
    case QEvent::MouseButtonRelease:
        // After the slider has taken the release, so its position is final: playing starts at
        // the slider's second, whatever the preview was doing.
        QTimer::singleShot(0, this, [this] {
            m_previewSession->setHeld(false);
            moveEdit->hide();
            if (RequireSelectedJob() < 0)
                return; // a player that runs goes on, under its buttons
            // The player that ran is ended by the start that follows.
            m_previewSession->forget();
            previewBtnClick();
        });
        break;
    default:
        break;
    }
    return false;
}

void TForm1::snapshotBtnClick()
{
    m_previewSession->snapshot(SnapshotFolder);
}

void TForm1::shotDirButtonClick()
{
    const QList<int> rows = SelectedRows(selection());
    if (rows.isEmpty()) {
        const QString folder = pathdir->text();
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            openUrl(QUrl::fromLocalFile(folder));
        else
            Messages::ShowMessage(this, folder + QStringLiteral(" : is not valid!"));
        return;
    }
    SnapshotFolder = FolderOfPath(m_jobs->record(rows.first()).OutputFile);
    if (!SnapshotFolder.isEmpty() && QFileInfo(SnapshotFolder).isDir())
        openUrl(QUrl::fromLocalFile(SnapshotFolder));
    else
        Messages::ShowMessage(this, QStringLiteral("Destination path  ") + SnapshotFolder + QStringLiteral(" : is not valid!"));
}
