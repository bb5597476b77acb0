// TForm1's Trim, Crop and Effect buttons: each opens its dialog for the selected job and
// stores what the dialog hands back only when it closes with OK.
#include "ui/mainwindow.h"

#include "edits/cropdialog.h"
#include "edits/effectdialog.h"
#include "edits/trimdialog.h"
#include "jobs/conversionrun.h"
#include "jobs/joblist.h"
#include "preview/viewcoreplayer.h"
#include "widgets/imagepanel.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"

#include <QScopeGuard>
#include <QtWidgets/QDialog>

void TForm1::wireEdits()
{
    connect(trimBtn, &TPictureButton::clicked, this, &TForm1::trimBtnClick);
    connect(CropBtn, &TPictureButton::clicked, this, &TForm1::CropBtnClick);
    connect(effectBtn, &TPictureButton::clicked, this, &TForm1::effectBtnClick);
    // The dialog's player: one blank after the quoted file, and a shorter search.
    trimPlayerFactory = [](QWidget *panel) {
        return std::make_unique<ViewcorePlayer>(panel, ViewcorePlayer::Options{true, 31});
    };
}

// A run builds a job's command line when the job starts, from the record as it is then. A
// dialog may therefore change any job but the one being converted: that job's command is
// already running, and a change would only make its record disagree with its output.
int TForm1::editableJob()
{
    const int row = RequireSelectedJob();
    if (row >= 0 && m_jobs->state(row).kind == JobState::Running) {
        Messages::ShowMessage(this, QStringLiteral("This file is being converted now. "
                                                   "Change it when its conversion has ended."));
        return -1;
    }
    return row;
}

bool TForm1::execEditDialog(TSkinDialog *dialog, const std::shared_ptr<TStartRecord> &job)
{
    // The dialog is modal, but a run goes on behind it and may reach this very job.
    bool converted = false;
    const QMetaObject::Connection watch = connect(run(), &ConversionRun::jobStarted, this, [&](int row) {
        if (m_jobs->recordPtr(row) == job)
            converted = true;
    });
    const auto unwatch = qScopeGuard([&] { disconnect(watch); });
    dialog->placeOver(this);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    if (converted) {
        Messages::ShowMessage(this, QStringLiteral("The conversion of this file began while the dialog was open, "
                                                   "so the change was not applied."));
        return false;
    }
    return true;
}

void TForm1::trimBtnClick()
{
    const int row = editableJob();
    if (row < 0)
        return;
    const std::shared_ptr<TStartRecord> job = m_jobs->recordPtr(row);
    if (!m_trim) {
        m_trim = new TtrimFrm(this);
        if (trimPlayerFactory)
            m_trim->setPlayer(trimPlayerFactory(m_trim->playpanel));
        connect(m_trim->session(), &PreviewSession::message, this, &TForm1::logPreviewLine);
    }
    // A file of unknown length stops here with the conversion error, before anything shows.
    m_trim->loadFrom(*job);
    // The main preview stops before the dialog plays, whatever it was doing, even while its
    // player's window is still looked for (when Stop is not on yet).
    stopBtnClick();
    if (execEditDialog(m_trim, job))
        m_trim->storeInto(*job);
}

void TForm1::CropBtnClick()
{
    const int row = editableJob();
    if (row < 0)
        return;
    const std::shared_ptr<TStartRecord> job = m_jobs->recordPtr(row);
    if (!m_crop)
        m_crop = new TCropFrm(this);
    m_crop->loadFrom(*job);
    if (execEditDialog(m_crop, job))
        m_crop->storeInto(*job);
}

void TForm1::effectBtnClick()
{
    const int row = editableJob();
    if (row < 0)
        return;
    const std::shared_ptr<TStartRecord> job = m_jobs->recordPtr(row);
    if (!m_effect)
        m_effect = new TEffectFrm(this);
    m_effect->loadFrom(*job);
    if (execEditDialog(m_effect, job))
        m_effect->storeInto(*job);
}
