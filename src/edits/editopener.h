#pragma once

#include "preview/embeddedplayer.h"

#include <QObject>
#include <functional>
#include <memory>

class JobList;
class QWidget;
class TCropFrm;
class TEffectFrm;
class TSkinDialog;
class TtrimFrm;
struct TStartRecord;

// Opens the trim, crop and volume dialogs for the selected job over the main window: each
// dialog is made on first use and kept, loaded from the job's record, and its result stored
// into the record only when it closes with OK and the job's conversion has not begun meanwhile.
// A converted job that the dialog changes is ready again (JobList::reviewConverted).
class EditOpener : public QObject
{
    Q_OBJECT
public:
    // The dialogs are children of `owner`; the job's state is watched while a dialog is open.
    EditOpener(JobList *jobs, QWidget *owner);

    // The row of the job to edit, or -1 when there is none (the caller has said why).
    std::function<int()> chooseRow;
    // Called before the trim dialog plays: the main preview stops.
    std::function<void()> beforeTrim;
    // Makes the player the trim dialog plays with in the given panel; while it is empty the
    // dialog has no Play.
    std::function<std::unique_ptr<EmbeddedPlayer>(QWidget *panel)> trimPlayerFactory;

    // The dialogs once they have been opened, else null.
    TtrimFrm *trim() const { return m_trim; }
    TCropFrm *crop() const { return m_crop; }
    TEffectFrm *effect() const { return m_effect; }

    void editTrim();
    void editCrop();
    void editEffect();

signals:
    // A line from the trim dialog's player, for the log.
    void message(const QString &text);

private:
    // The row of the selected job, when a dialog may change it: not while it is converted.
    int editableRow();
    // Opens `dialog` (made on first use, then `made`) for the selected job: loads it, calls
    // `loaded`, shows it and stores its result on OK.
    template <typename Dialog>
    void open(Dialog *&dialog, const std::function<void()> &made = {}, const std::function<void()> &loaded = {});

    JobList *m_jobs;
    QWidget *m_owner;
    TtrimFrm *m_trim = nullptr;
    TCropFrm *m_crop = nullptr;
    TEffectFrm *m_effect = nullptr;
};
