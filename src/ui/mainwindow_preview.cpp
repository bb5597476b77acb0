// TForm1's preview: playing the selected file inside playpanel, the slider and clock, and
// snapshots of the shown second.
#include "ui/mainwindow.h"

#include "base/clocktext.h"
#include "base/toolsettings.h"
#include "jobs/joblist.h"
#include "jobs/rename.h"
#include "platform/toolprocess.h"
#include "preview/previewcommand.h"
#include "preview/previewplayer.h"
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
    m_player = new PreviewPlayer(playpanel, PreviewPlayer::panelPlacement(), this);
    m_snapshotRun = new ToolRun(ToolStartup::Snapshot, this);
    PreviewTimer = new QTimer(this);
    PreviewTimer->setInterval(1000);
    connect(PreviewTimer, &QTimer::timeout, this, &TForm1::PreviewTick);
    connect(m_player, &PreviewPlayer::adopted, this, &TForm1::playerAdopted);
    connect(m_player, &PreviewPlayer::message, this, [this](const QString &text) {
        if (m_log)
            m_log->append(text + QStringLiteral("\r\n"), true);
    });
    connect(previewBtn, &TPictureButton::clicked, this, &TForm1::previewBtnClick);
    connect(pauseBtn, &TPictureButton::clicked, this, &TForm1::pauseBtnClick);
    connect(stopBtn, &TPictureButton::clicked, this, &TForm1::stopBtnClick);
    connect(snapshotBtn, &TPictureButton::clicked, this, &TForm1::snapshotBtnClick);
    connect(shotDirButton, &TPictureButton::clicked, this, &TForm1::shotDirButtonClick);
    connect(TrackBar1, &QSlider::valueChanged, this, &TForm1::TrackBar1Change);
    EventHook::install(TrackBar1, &m_hookLifetime, [this](QEvent *e) { return trackBarEvent(e); });
}

TForm1::PreviewState TForm1::previewRestState() const
{
    if (!PreviewSource.isEmpty())
        return PreviewState::Loaded;
    return m_jobs->rowCount() > 0 ? PreviewState::Armed : PreviewState::Idle;
}

void TForm1::previewBtnClick()
{
    if (!previewAvailable())
        return;
    if (m_player->isEmbedded()) {
        // Resume: whatever row is selected meanwhile, the paused player goes on.
        PreviewTimer->start();
        m_player->togglePause();
        m_preview = PreviewState::Playing;
        UpdateControlStates();
        return;
    }

    const int row = RequireSelectedJob();
    if (row < 0)
        return;
    listEdit->hide();
    const TStartRecord &job = m_jobs->record(row);
    PreviewDuration = ClockTextToSeconds(job.Duration);
    PreviewDurationText = job.Duration;
    PreviewSource = job.SourceFile;
    videoNamelabel->setText(ShortenForLabel(QFileInfo(PreviewSource).fileName()));
    videoNamelabel->setToolTip(PreviewSource);
    videoNamelabel->adjustSize();
    m_preview = PreviewState::Loaded;
    UpdateControlStates();
    // A second chosen on the slider before Play is where playback starts (kept inside the range).
    TrackBar1->setRange(0, PreviewDuration);
    pretimeLabel->setText(QStringLiteral("00:00:00 / ") + PreviewDurationText);
    pretimeLabel->adjustSize();

    PreviewClock = TrackBar1->value();
    // Ends every player still running (one a seek left behind, one never embedded) first.
    m_player->start(PreviewCommand(AccessToken(), PreviewSource, PreviewClock));
}

void TForm1::playerAdopted()
{
    PreviewTimer->start();
    m_preview = PreviewState::Playing;
    UpdateControlStates();
}

void TForm1::pauseBtnClick()
{
    m_player->togglePause();
    m_preview = PreviewState::Paused;
    UpdateControlStates();
    PreviewTimer->stop();
}

void TForm1::PreviewTick()
{
    // A player that quit on its own (its file ended early or broke) is not counted on.
    if (!m_player->isRunning()) {
        if (m_log && PreviewClock < PreviewDuration)
            m_log->append(QStringLiteral("The player ended before the end of the file.\r\n"), true);
        endPreview();
        return;
    }
    ++PreviewClock;
    if (PreviewClock <= PreviewDuration) {
        TrackBar1->setValue(PreviewClock);
        pretimeLabel->setText(SecondsToClockText(PreviewClock) + QStringLiteral(" / ") + PreviewDurationText);
        pretimeLabel->adjustSize();
        return;
    }
    endPreview();
}

void TForm1::endPreview()
{
    ClosePlayer();
    m_preview = previewRestState();
    UpdateControlStates();
    TrackBar1->setValue(0);
    pretimeLabel->setText(QStringLiteral("00:00:00 / ") + PreviewDurationText);
    pretimeLabel->adjustSize();
}

void TForm1::ClosePlayer()
{
    // Also ends a player still being looked for, so none is left behind.
    if (m_player)
        m_player->close();
    if (PreviewTimer)
        PreviewTimer->stop();
}

void TForm1::stopBtnClick()
{
    PreviewTimer->stop();
    TrackBar1->setValue(0);
    PreviewClock = 0;
    ClosePlayer();
    m_preview = previewRestState();
    UpdateControlStates();
    if (SelectedRows(selection()).isEmpty()) {
        videoNamelabel->setText(QStringLiteral("Preview the source file"));
        videoNamelabel->adjustSize();
    }
}

void TForm1::TrackBar1Change()
{
    pretimeLabel->setText(SecondsToClockText(TrackBar1->value()) + QStringLiteral(" / ") + PreviewDurationText);
    pretimeLabel->adjustSize();
}

bool TForm1::trackBarEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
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
        // After the slider has taken the release, so its position is final.
        QTimer::singleShot(0, this, [this] {
            PreviewTimer->stop();
            // The player that ran is ended by name by the start that follows.
            m_player->forget();
            m_preview = previewRestState();
            UpdateControlStates();
            previewBtnClick();
            moveEdit->hide();
            TrackBar1Change();
        });
        break;
    default:
        break;
    }
    return false;
}

void TForm1::snapshotBtnClick()
{
    if (!m_player->isEmbedded() || SnapshotFolder.isEmpty() || !QFileInfo(SnapshotFolder).isDir())
        return;
    const QString output = SnapshotFileName(SnapshotFolder, PreviewSource, PreviewClock);
    const ToolCommand command = SnapshotCommand(AccessToken(), PreviewSource, PreviewClock, output);
    if (m_log)
        m_log->append(command.text() + QStringLiteral("\r\n"), true);
    // The encoder never writes over a file: a second snapshot of the same second leaves the first.
    if (QFileInfo::exists(output)) {
        if (m_log)
            m_log->append(output + QStringLiteral(" exists already; it is kept.\r\n"), true);
        return;
    }
    if (!StartTool(command, *m_snapshotRun) && m_log)
        m_log->append(QStringLiteral("The snapshot could not be started: ") + m_snapshotRun->errorText()
                          + QStringLiteral("\r\n"),
                      true);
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
