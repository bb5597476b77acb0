// TForm1's presses on the file list: a press on a row's "Destination" cell opens the in-place
// name editor over it; a press elsewhere on a row makes that row the current one.
#include "ui/mainwindow.h"

#include "base/clocktext.h"
#include "jobs/addfile.h"
#include "jobs/joblist.h"
#include "jobs/rename.h"
#include "preview/previewplayer.h"
#include "profiles/profilestore.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTreeView>

namespace {

const QString kNoSeparator = QStringLiteral("A file name cannot contain \"/\".");

} // namespace

bool TForm1::listviewViewportEvent(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto *e = static_cast<QMouseEvent *>(event);
        const QModelIndex hit = listview->indexAt(e->position().toPoint());
        // The right button asks for the row's menu: the row becomes current, no editor opens.
        if (e->button() == Qt::RightButton && hit.isValid()) {
            if (m_editingName)
                listEditExit();
            makeRowCurrent(hit.row());
        } else {
            listviewMouseDown(e->position().toPoint());
        }
    }
    // The list view still handles the press (selection) itself.
    return false;
}

bool TForm1::listEditEvent(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            listEditKeyPress();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Only focus that moves to another control of this window ends the editing.
        const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason)
            listEditExit();
    }
    return false;
}

void TForm1::listviewMouseDown(const QPoint &pos)
{
    // A name still being edited is committed for the row it belongs to before the press counts.
    if (m_editingName)
        listEditExit();

    const QModelIndex hit = listview->indexAt(pos);
    m_clickedRow = hit.isValid() ? QPersistentModelIndex(m_jobs->index(hit.row(), 0)) : QPersistentModelIndex();
    if (!hit.isValid()) {
        listEdit->hide();
        // Once the preview has a player window, the label keeps naming what it plays.
        if (!m_player->isEmbedded()) {
            videoNamelabel->setText(QStringLiteral("Preview the source file"));
            videoNamelabel->adjustSize();
        }
        return;
    }
    const int row = hit.row();
    const QHeaderView *h = listview->header();
    const int left = listview->visualRect(m_jobs->index(row, 0)).left() + h->sectionSize(JobList::SourceColumn)
                     + h->sectionSize(JobList::FileSizeColumn) + h->sectionSize(JobList::DurationColumn);
    const int width = h->sectionSize(JobList::DestinationColumn);
    if (pos.x() > left && pos.x() < left + width)
        openNameEditor(row, left, width);
    else
        makeRowCurrent(row);
}

void TForm1::openNameEditor(int row, int left, int width)
{
    const QRect bounds = listview->visualRect(m_jobs->index(row, JobList::DestinationColumn));
    listEdit->setGeometry(left - 1, bounds.top() - 1, width, bounds.height() + 2);
    m_nameBeforeEdit = m_jobs->text(row, JobList::DestinationColumn);
    m_editingName = true;
    listEdit->setText(m_nameBeforeEdit);
    listEdit->show();
    listEdit->raise();
    listEdit->setFocus(Qt::MouseFocusReason);
    // The whole name is selected, so typing replaces it.
    listEdit->selectAll();
}

void TForm1::makeRowCurrent(int row)
{
    listEdit->hide();
    LoadPreviewSource(row);
    const TStartRecord &job = m_jobs->record(row);
    pathdir->setText(FolderOfPath(job.OutputFile));
    QStringList profiles;
    for (int i = 0; i < profileBox->count(); ++i)
        profiles << profileBox->itemText(i);
    profileBox->setCurrentIndex(ProfilePosition(profiles, job.ProfileName));
    ShowQualityLevel(job.VideoBitRate, true);
    ShowQualityLevel(job.AudioBitRate, false);
    SnapshotFolder = pathdir->text();
}


void TForm1::listEditChange()
{
    if (m_clickedRow.isValid())
        m_jobs->setText(m_clickedRow.row(), JobList::DestinationColumn, listEdit->text());
}

void TForm1::listEditKeyPress()
{
    // The clicked row joins the selection; rows selected beside it stay selected.
    if (m_clickedRow.isValid())
        selection()->setCurrentIndex(m_clickedRow, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    listview->setFocus(Qt::OtherFocusReason);
    // Without an active window no focus event comes; the name is committed all the same.
    if (m_editingName)
        listEditExit();
}

bool TForm1::isListedSource(const QString &path) const
{
    const QString target = QFileInfo(path).canonicalFilePath();
    for (int row = 0; row < m_jobs->rowCount(); ++row) {
        if (QFileInfo(m_jobs->record(row).SourceFile).canonicalFilePath() == target)
            return true;
    }
    return false;
}

void TForm1::listEditExit()
{
    if (!m_editingName)
        return;
    m_editingName = false;
    listEdit->hide();
    if (!m_clickedRow.isValid())
        return; // the row went away while its name was edited
    const int row = m_clickedRow.row();
    TStartRecord &job = m_jobs->record(row);
    const QString typed = listEdit->text();
    if (NameHoldsSeparator(typed)) {
        listEdit->setText(m_nameBeforeEdit);
        Messages::ShowMessage(this, kNoSeparator);
        OpenBtn->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString name = CompleteOutputName(typed, m_jobs->text(row, JobList::SourceColumn), job.OutputExt);

    // A rename keeps the job's own folder; only a job without one takes the field's.
    QString folder = FolderOfPath(job.OutputFile);
    if (folder.isEmpty())
        folder = pathdir->text();
    const QString free = ResolveNameClash(folder, name, job.OutputExt, [this](const QString &existing) {
        // A source of the list is never offered for deletion: its job could not run any more.
        if (isListedSource(existing))
            return ClashChoice::NewName;
        return Messages::Confirm(this, QStringLiteral("File exists,rewrite?")) ? ClashChoice::Replace
                                                                               : ClashChoice::NewName;
    });
    if (free.isEmpty()) {
        listEdit->setText(m_nameBeforeEdit);
    } else {
        listEdit->setText(free);
        job.OutputFile = JoinFolder(folder, free);
    }
    OpenBtn->setFocus(Qt::OtherFocusReason);
}
