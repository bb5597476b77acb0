// TForm1's file list: adding files (button and drops), Remove, Clear, Move Up and Move Down.
#include "ui/mainwindow.h"

#include "base/paths.h"
#include "jobs/addfile.h"
#include "jobs/addqueue.h"
#include "jobs/joblist.h"
#include "jobs/runcontroller.h"
#include "widgets/filedroptarget.h"
#include "widgets/imagepanel.h"
#include "ui/logwindow.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTreeView>

void TForm1::setupJobList()
{
    m_jobs = new JobList(this);
    listview->setModel(m_jobs);
    QHeaderView *h = listview->header();
    h->setStretchLastSection(false);
    // "Source" takes the room the other columns leave, so "Status" stays in view when a
    // vertical scroll bar comes; a long name is cut short (its hint shows it whole).
    h->setSectionResizeMode(JobList::SourceColumn, QHeaderView::Stretch);
    h->setSectionResizeMode(JobList::FileSizeColumn, QHeaderView::ResizeToContents);
    h->setSectionResizeMode(JobList::DurationColumn, QHeaderView::Fixed);
    h->setSectionResizeMode(JobList::DestinationColumn, QHeaderView::Fixed);
    h->setSectionResizeMode(JobList::StatusColumn, QHeaderView::Fixed);
    h->resizeSection(JobList::DurationColumn, 80);
    h->resizeSection(JobList::DestinationColumn, 120);
    h->resizeSection(JobList::StatusColumn, 60);
    h->setDefaultAlignment(Qt::AlignCenter);

    new FileDropTarget({listview->viewport(), listview, listPanel}, [this](const QStringList &names) {
        AddDroppedFiles(names);
    }, this);
    // However rows come or go, the controls follow; an empty list is never shown.
    connect(m_jobs, &QAbstractItemModel::rowsInserted, this, &TForm1::UpdateControlStates);
    connect(m_jobs, &QAbstractItemModel::rowsRemoved, this, &TForm1::UpdateControlStates);
    connect(m_jobs, &QAbstractItemModel::modelReset, this, &TForm1::UpdateControlStates);

    openFilesDialog = [this] {
        // Opens where the last chosen files were, at first in the home folder.
        QFileDialog dialog(this, QStringLiteral("Open"), AddDialogFolder.isEmpty() ? Paths().HomeDir : AddDialogFolder);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilter(QStringLiteral("All Files(*.*) (*)"));
        dialog.setOption(QFileDialog::ReadOnly, false);
        dialog.setSizeGripEnabled(true);
        if (dialog.exec() != QDialog::Accepted)
            return QStringList();
        AddDialogFolder = dialog.directory().absolutePath();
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

void TForm1::setupAdding()
{
    m_adder = new AddQueue(this);
    // Each file takes the destination field as the files before it left it.
    m_adder->setDestinationSource([this] { return pathdir->text(); });
    connect(m_adder, &AddQueue::addStarted, this, &TForm1::UpdateControlStates);
    connect(m_adder, &AddQueue::progressChanged, this, [this](int handled, int total) {
        showStatusText(QStringLiteral("Adding %1 of %2\u2026").arg(qMin(handled + 1, total)).arg(total));
    });
    connect(m_adder, &AddQueue::fileDone, this, &TForm1::fileAdded);
    connect(m_adder, &AddQueue::conversionError, this, [](const QString &text) { Messages::ShowError(text); });
    connect(m_adder, &AddQueue::addFinished, this, [this] {
        showStatusText(QStringLiteral("Please   add   file(s)"));
        UpdateControlStates();
    });
}

void TForm1::showStatusText(const QString &text)
{
    progressEdit->setText(text);
    // At least its place's width; wider where the text needs it, so no letter is cut.
    progressEdit->resize(std::max(96, progressEdit->sizeHint().width()), 17);
}

void TForm1::addButtonClick()
{
    // A press while files are being added stops the add.
    if (addingFiles()) {
        cancelAdding();
        return;
    }
    m_addingFiles = true;
    UpdateControlStates();
    const QStringList names = openFilesDialog();
    m_addingFiles = false;
    AddFiles(names);
    UpdateControlStates();
}

void TForm1::AddDroppedFiles(const QStringList &paths)
{
    // Long names are cut as the drop has always cut them; the add rejects what they no longer name.
    QStringList names;
    for (const QString &path : paths)
        names << path.left(499);
    if (names.isEmpty())
        return;
    listview->show();
    AddFiles(names);
}

void TForm1::AddFiles(const QStringList &names)
{
    AddChoices choices;
    choices.profileName = profileBox->currentText();
    choices.profilePosition = profileBox->currentIndex();
    choices.videoQuality = VQualityBtn->currentIndex();
    choices.audioQuality = AQualityBtn->currentIndex();
    choices.destination = pathdir->text();
    m_adder->add(names, choices);
}

bool TForm1::addingFiles() const
{
    return m_adder->isBusy();
}

void TForm1::cancelAdding()
{
    m_adder->cancel();
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && (addingFiles() || m_runner->isUnderWay())) {
        // Esc stops what is under way: an add first, else the run (after asking).
        if (addingFiles())
            cancelAdding();
        else
            askToStop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::fileAdded(const AddOutcome &out, const QString &destination)
{
    if (!out.probeOutput.isEmpty() && m_log)
        m_log->append(out.probeOutput, false);
    if (out.kind == AddOutcome::CannotStart) {
        Messages::ShowMessage(this, out.message);
        return;
    }
    if (out.kind == AddOutcome::Rejected) {
        Messages::Show(Messages::Kind::Information, this, out.message, out.reason);
        return;
    }
    // The first file of an empty list makes Play ready.
    if (m_jobs->rowCount() == 0)
        m_previewSession->arm();
    m_jobs->append(out.row);
    pathdir->setText(destination);
}

void TForm1::delBtnClick()
{
    m_jobs->removeRowList(SelectedRows(selection()));
    resetPreview();
}

void TForm1::clearBtnClick()
{
    m_jobs->clear();
    resetPreview();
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

