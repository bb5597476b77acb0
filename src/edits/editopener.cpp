#include "edits/editopener.h"

#include "edits/cropdialog.h"
#include "edits/effectdialog.h"
#include "edits/trimdialog.h"
#include "jobs/joblist.h"
#include "widgets/imagepanel.h"
#include "widgets/messages.h"

#include <QScopeGuard>
#include <QtWidgets/QDialog>

EditOpener::EditOpener(JobList *jobs, QWidget *owner)
    : m_jobs(jobs), m_owner(owner)
{
}

// A run builds a job's command line when the job starts, from the record as it is then. A
// dialog may therefore change any job but the one being converted: that job's command is
// already running, and a change would only make its record disagree with its output.
int EditOpener::editableRow()
{
    const int row = chooseRow ? chooseRow() : -1;
    if (row >= 0 && m_jobs->state(row).kind == JobState::Running) {
        Messages::ShowMessage(m_owner, QStringLiteral("This file is being converted now. "
                                                      "Change it when its conversion has ended."));
        return -1;
    }
    return row;
}

template <typename Dialog>
void EditOpener::open(Dialog *&dialog, const std::function<void()> &made, const std::function<void()> &loaded)
{
    const int row = editableRow();
    if (row < 0)
        return;
    if (!dialog) {
        dialog = new Dialog(m_owner);
        if (made)
            made();
    }
    const JobList::JobId job = m_jobs->idOf(row);
    // A file of unknown length stops the trim dialog here with the conversion error, before
    // anything shows.
    dialog->loadFrom(m_jobs->record(row));
    if (loaded)
        loaded();

    // The dialog is modal, but a run goes on behind it and may reach this very job.
    bool converted = false;
    const QMetaObject::Connection watch = connect(m_jobs, &JobList::dataChanged, this, [&] {
        const int at = m_jobs->rowOfId(job);
        if (at >= 0 && m_jobs->state(at).kind == JobState::Running)
            converted = true;
    });
    const auto unwatch = qScopeGuard([&] { disconnect(watch); });
    dialog->placeOver(m_owner);
    if (dialog->exec() != QDialog::Accepted)
        return;
    // Looked at again after the wait: the job as it is now takes the change, or none does.
    if (converted || m_jobs->changeRecordOf(job, [&](TStartRecord &record) { dialog->storeInto(record); })
                         == JobList::Change::Converting) {
        Messages::ShowMessage(m_owner, QStringLiteral("The conversion of this file began while the dialog was open, "
                                                      "so the change was not applied."));
    }
}

void EditOpener::editTrim()
{
    open(m_trim, [this] {
        if (trimPlayerFactory)
            m_trim->setPlayer(trimPlayerFactory(m_trim->playpanel));
        connect(m_trim->session(), &PreviewSession::message, this, &EditOpener::message);
    }, [this] {
        // The main preview stops before the dialog plays, whatever it was doing, even while its
        // player's window is still looked for (when Stop is not on yet).
        if (beforeTrim)
            beforeTrim();
    });
}

void EditOpener::editCrop()
{
    open(m_crop);
}

void EditOpener::editEffect()
{
    open(m_effect);
}
