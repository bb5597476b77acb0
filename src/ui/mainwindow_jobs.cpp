// TForm1's file list: adding files (button and drops), Remove, Clear, Move Up and Move Down.
#include "ui/mainwindow.h"

#include "base/paths.h"
#include "jobs/addfile.h"
#include "jobs/joblist.h"
#include "widgets/imagepanel.h"
#include "ui/logwindow.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTreeView>

namespace {

// Takes files dropped on the list or on the panel that carries it.
class DropTarget : public QObject
{
public:
    DropTarget(TForm1 *form, QObject *parent) : QObject(parent), m_form(form) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *e = static_cast<QDropEvent *>(event);
            if (e->mimeData()->hasUrls()) {
                e->acceptProposedAction();
                return true;
            }
            return false;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            QStringList names;
            for (const QUrl &url : e->mimeData()->urls()) {
                if (url.isLocalFile())
                    names << url.toLocalFile().left(499);
            }
            e->acceptProposedAction();
            if (!names.isEmpty()) {
                m_form->listview->show();
                m_form->AddFiles(names);
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    TForm1 *m_form;
};

} // namespace

void TForm1::setupJobList()
{
    m_jobs = new JobList(this);
    listview->setModel(m_jobs);
    QHeaderView *h = listview->header();
    h->setStretchLastSection(false);
    h->setSectionResizeMode(JobList::SourceColumn, QHeaderView::ResizeToContents);
    h->setSectionResizeMode(JobList::FileSizeColumn, QHeaderView::ResizeToContents);
    h->setSectionResizeMode(JobList::DurationColumn, QHeaderView::Fixed);
    h->setSectionResizeMode(JobList::DestinationColumn, QHeaderView::Fixed);
    h->setSectionResizeMode(JobList::StatusColumn, QHeaderView::Fixed);
    h->resizeSection(JobList::DurationColumn, 80);
    h->resizeSection(JobList::DestinationColumn, 120);
    h->resizeSection(JobList::StatusColumn, 60);
    h->setDefaultAlignment(Qt::AlignCenter);

    auto *drops = new DropTarget(this, this);
    for (QWidget *w : {static_cast<QWidget *>(listview->viewport()), static_cast<QWidget *>(listview),
                       static_cast<QWidget *>(listPanel)}) {
        w->setAcceptDrops(true);
        w->installEventFilter(drops);
    }
    // However rows come or go, the controls follow; an empty list is never shown.
    connect(m_jobs, &QAbstractItemModel::rowsInserted, this, &TForm1::UpdateControlStates);
    connect(m_jobs, &QAbstractItemModel::rowsRemoved, this, &TForm1::UpdateControlStates);
    connect(m_jobs, &QAbstractItemModel::modelReset, this, &TForm1::UpdateControlStates);

    openFilesDialog = [this] {
        // Opens where the last chosen files were, at first in the home folder.
        static QString lastFolder = Paths().HomeDir;
        QFileDialog dialog(this, QStringLiteral("Open"), lastFolder);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilter(QStringLiteral("All Files(*.*) (*)"));
        dialog.setOption(QFileDialog::ReadOnly, false);
        dialog.setSizeGripEnabled(true);
        if (dialog.exec() != QDialog::Accepted)
            return QStringList();
        lastFolder = dialog.directory().absolutePath();
        return dialog.selectedFiles();
    };
}

QItemSelectionModel *TForm1::selection() const
{
    return listview->selectionModel();
}

int TForm1::RequireSelectedJob()
{
    const int row = SelectedJobRow(selection());
    if (row < 0)
        Messages::ShowMessage(this, QStringLiteral("First select a file in the filelist!"));
    return row;
}

void TForm1::addButtonClick()
{
    m_addingFiles = true;
    UpdateControlStates();
    // The scratch file goes whatever happens in the adds.
    struct Cleanup
    {
        TForm1 *form;
        ~Cleanup()
        {
            form->m_addingFiles = false;
            form->UpdateControlStates();
            QFile::remove(ProbeScratchFile());
        }
    } cleanup{this};
    const QStringList names = openFilesDialog();
    AddFiles(names);
}

void TForm1::AddFiles(const QStringList &names)
{
    for (const QString &name : names) {
        AddChoices choices;
        choices.profileName = profileBox->currentText();
        choices.profilePosition = profileBox->currentIndex();
        choices.videoQuality = VQualityBtn->currentIndex();
        choices.audioQuality = AQualityBtn->currentIndex();
        choices.destination = pathdir->text();

        const AddOutcome out = AddFile(name, choices);
        if (!out.probeOutput.isEmpty() && m_log)
            m_log->append(out.probeOutput, false);
        if (out.kind == AddOutcome::CannotStart) {
            Messages::ShowMessage(this, out.message);
            continue;
        }
        if (out.kind == AddOutcome::Rejected) {
            Messages::Show(Messages::Kind::Information, this, out.message);
            continue;
        }
        // The first file of an empty list makes Play ready.
        if (m_jobs->rowCount() == 0 && m_preview == PreviewState::Idle)
            m_preview = PreviewState::Armed;
        m_jobs->append(out.row);
        pathdir->setText(choices.destination);
    }
}

void TForm1::delBtnClick()
{
    m_jobs->removeRowList(SelectedRows(selection()));
    resetPreview(false);
    ClosePlayer();
}

void TForm1::clearBtnClick()
{
    m_jobs->clear();
    resetPreview(true);
}

void TForm1::mUpBtnClick()
{
    moveSelectedRow(-1);
}

void TForm1::mDownBtnClick()
{
    moveSelectedRow(+1);
}

void TForm1::moveSelectedRow(int direction)
{
    const QList<int> rows = SelectedRows(selection());
    if (rows.isEmpty())
        return;
    const int row = rows.first();
    if (!m_jobs->moveRow(row, direction))
        return;
    // The moved row keeps its selection (the model moves it along); make it current and visible.
    const QModelIndex moved = m_jobs->index(row + direction, 0);
    selection()->setCurrentIndex(moved, QItemSelectionModel::NoUpdate);
    listview->setFocus();
    listview->scrollTo(moved);
}

void TForm1::resetPreview(bool closePlayer)
{
    PreviewSource.clear();
    PreviewDuration = 0;
    videoNamelabel->setText(QStringLiteral("Preview the source file"));
    videoNamelabel->adjustSize();
    TrackBar1->setValue(0);
    pretimeLabel->setText(QStringLiteral("00:00:00 / 00:00:00"));
    m_preview = PreviewState::Idle;
    UpdateControlStates();
    if (closePlayer)
        ClosePlayer();
}

void TForm1::ClosePlayer()
{
    // The embedded player arrives with the preview; until then there is nothing to close.
}
