#include "ui/nameeditor.h"

#include "jobs/joblist.h"
#include "jobs/recordchanges.h"
#include "jobs/rename.h"
#include "widgets/eventhook.h"
#include "widgets/messages.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QTreeView>

NameEditor::NameEditor(QLineEdit *edit, QTreeView *view, JobList *jobs) : m_edit(edit), m_view(view), m_jobs(jobs)
{
    connect(edit, &QLineEdit::textChanged, this, &NameEditor::change);
    // The run reached the row being renamed: it converts under the name it had, so the typing
    // is taken back, and the row's hint says why.
    connect(jobs, &JobList::dataChanged, this, [this] {
        if (!m_editing || !m_clickedRow.isValid() || m_jobs->state(m_clickedRow.row()).kind != JobState::Running)
            return;
        const QPoint at = m_edit->mapToGlobal(QPoint(0, m_edit->height()));
        cancel();
        QToolTip::showText(at, m_jobs->data(m_jobs->index(m_clickedRow.row(), JobList::DestinationColumn), Qt::ToolTipRole).toString(), m_view);
    });
    // The hook lives as long as this object: nothing reaches it once it is gone.
    EventHook::install(edit, this, [this](QEvent *e) { return event(e); });
}

bool NameEditor::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            enter();
            return true;
        }
        if (key == Qt::Key_Escape) {
            cancel();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Only focus that moves to another control of this window ends the editing.
        const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason)
            commit();
    }
    return false;
}

void NameEditor::setClickedRow(int row)
{
    m_clickedRow = row >= 0 ? QPersistentModelIndex(m_jobs->index(row, 0)) : QPersistentModelIndex();
}

void NameEditor::open(int left, int width)
{
    if (!m_clickedRow.isValid())
        return;
    const int row = m_clickedRow.row();
    // A row being converted keeps the name its encoder writes.
    if (m_jobs->state(row).kind == JobState::Running)
        return;
    const QRect bounds = m_view->visualRect(m_jobs->index(row, JobList::DestinationColumn));
    m_edit->setGeometry(left - 1, bounds.top() - 1, width, bounds.height() + 2);
    m_before = m_jobs->text(row, JobList::DestinationColumn);
    m_editing = true;
    m_edit->setText(m_before);
    m_edit->show();
    m_edit->raise();
    m_edit->setFocus(Qt::MouseFocusReason);
    // The whole name is selected, so typing replaces it.
    m_edit->selectAll();
}

void NameEditor::change()
{
    if (m_editing && m_clickedRow.isValid())
        m_jobs->setText(m_clickedRow.row(), JobList::DestinationColumn, m_edit->text());
}

void NameEditor::showOutputName()
{
    // The cell names the row's output as it is now (the run may have given it a "-1" name).
    if (m_clickedRow.isValid())
        m_jobs->setText(m_clickedRow.row(), JobList::DestinationColumn, NameOfPath(m_jobs->record(m_clickedRow.row()).OutputFile));
}

void NameEditor::enter()
{
    // The clicked row joins the selection; rows selected beside it stay selected.
    if (m_clickedRow.isValid())
        m_view->selectionModel()->setCurrentIndex(m_clickedRow, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_view->setFocus(Qt::OtherFocusReason);
    // Without an active window no focus event comes; the name is committed all the same.
    commit();
}

void NameEditor::cancel()
{
    if (!m_editing)
        return;
    m_editing = false;
    m_edit->setText(m_before);
    showOutputName();
    m_edit->hide();
    m_view->setFocus(Qt::OtherFocusReason);
}

void NameEditor::commit()
{
    if (!m_editing)
        return;
    m_editing = false;
    m_edit->hide();
    if (!m_clickedRow.isValid())
        return; // the row went away while its name was edited
    const QString folder = fieldFolder ? fieldFolder() : QString();
    const RenameResult renamed = CommitRename(*m_jobs, m_clickedRow.row(), m_edit->text(), folder, [this](const QString &existing) {
        if (beforeQuestion)
            beforeQuestion(existing);
        // No is the default: Yes deletes the file at once.
        return Messages::Confirm(m_edit, QStringLiteral("File exists,rewrite?"), QMessageBox::No) ? ClashChoice::Replace
                                                                                                   : ClashChoice::NewName;
    });
    m_edit->setText(renamed.kind == RenameResult::Renamed ? renamed.name : m_before);
    showOutputName();
    if (renamed.kind == RenameResult::HoldsSeparator)
        Messages::ShowMessage(m_edit, QStringLiteral("A file name cannot contain \"/\"."));
    else if (renamed.kind == RenameResult::Converting)
        Messages::ShowMessage(m_edit, QStringLiteral("This file is being converted now, under the name it started with. "
                                                     "Rename it when its conversion has ended."));
    else if (renamed.kind == RenameResult::NotMoved)
        Messages::ShowMessage(m_edit, QStringLiteral("The converted file could not be renamed: ") + renamed.error);
    if (focusAfter)
        focusAfter->setFocus(Qt::OtherFocusReason);
}
