#include "ui/jobtable.h"

#include "jobs/joblist.h"
#include "ui/nameeditor.h"
#include "widgets/drophighlight.h"
#include "widgets/eventhook.h"
#include "widgets/filedroptarget.h"
#include "widgets/imagepanel.h"

#include <QMouseEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeView>

JobTable::JobTable(QTreeView *view, QLineEdit *nameEdit, TImagePanel *emptyPanel, JobList *jobs)
    : m_view(view), m_edit(nameEdit), m_panel(emptyPanel), m_jobs(jobs),
      m_editor(std::make_unique<NameEditor>(nameEdit, view, jobs))
{
    view->setModel(jobs);
    QHeaderView *h = view->header();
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

    new FileDropTarget({view->viewport(), view, emptyPanel}, [this](const QStringList &names) {
        emit filesDropped(names);
    }, this);
    DropHighlight::install({view, view->viewport(), emptyPanel}, [this](bool on) {
        m_panel->setHighlighted(on);
        m_view->setProperty("dropTarget", on);
        // The style sheet draws the lit frame from the property.
        m_view->style()->unpolish(m_view);
        m_view->style()->polish(m_view);
        m_view->update();
    });
    EventHook::install(view->viewport(), this, [this](QEvent *e) { return viewportEvent(e); });
}

JobTable::~JobTable() = default;

QItemSelectionModel *JobTable::selection() const
{
    return m_view->selectionModel();
}

QList<int> JobTable::selectedRows() const
{
    return SelectedRows(selection());
}

void JobTable::setRenameFolder(std::function<QString()> folder)
{
    m_editor->fieldFolder = std::move(folder);
}

void JobTable::setFocusAfterRename(QWidget *widget)
{
    m_editor->focusAfter = widget;
}

void JobTable::nameChanged() { m_editor->change(); }
void JobTable::nameEntered() { m_editor->enter(); }
void JobTable::nameLeft() { m_editor->commit(); }

QList<int> JobTable::targetRows() const
{
    QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        const int only = SelectedJobRow(selection());
        if (only >= 0)
            rows << only;
    }
    rows.removeIf([this](int row) { return m_jobs->state(row).kind == JobState::Running; });
    return rows;
}

int JobTable::selectedJobRow() const
{
    const QList<int> rows = selectedRows();
    if (!rows.isEmpty())
        return rows.first();
    return m_jobs->rowCount() == 1 ? 0 : -1;
}

void JobTable::moveSelected(int direction)
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const int row = rows.first();
    if (!m_jobs->moveRow(row, direction))
        return;
    // The moved row keeps its selection (the model moves it along); make it current and visible.
    const QModelIndex moved = m_jobs->index(row + direction, 0);
    selection()->setCurrentIndex(moved, QItemSelectionModel::NoUpdate);
    m_view->setFocus();
    m_view->scrollTo(moved);
}

std::pair<int, int> JobTable::destinationCell(int row) const
{
    const QHeaderView *h = m_view->header();
    const int left = m_view->visualRect(m_jobs->index(row, 0)).left() + h->sectionSize(JobList::SourceColumn)
                     + h->sectionSize(JobList::FileSizeColumn) + h->sectionSize(JobList::DurationColumn);
    return {left, h->sectionSize(JobList::DestinationColumn)};
}

bool JobTable::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto *e = static_cast<QMouseEvent *>(event);
        const QModelIndex hit = m_view->indexAt(e->position().toPoint());
        // The right button asks for the row's menu: the row becomes current, no editor opens.
        if (e->button() == Qt::RightButton && hit.isValid()) {
            m_editor->commit();
            emit rowMadeCurrent(hit.row());
        } else {
            press(e->position().toPoint());
        }
    }
    // The list view still handles the press (selection) itself.
    return false;
}

void JobTable::press(const QPoint &pos)
{
    // A name still being edited is committed for the row it belongs to before the press counts.
    m_editor->commit();
    const QModelIndex hit = m_view->indexAt(pos);
    m_editor->setClickedRow(hit.isValid() ? hit.row() : -1);
    if (!hit.isValid()) {
        m_edit->hide();
        emit pressedBesideRows();
        return;
    }
    const auto [left, width] = destinationCell(hit.row());
    const bool onName = pos.x() > left && pos.x() < left + width;
    if (onName && m_jobs->state(hit.row()).kind != JobState::Running) {
        m_editor->open(left, width);
        return;
    }
    if (onName) {
        // Its conversion writes the file under the name it started with.
        const QModelIndex cell = m_jobs->index(hit.row(), JobList::DestinationColumn);
        QToolTip::showText(m_view->viewport()->mapToGlobal(pos), m_jobs->data(cell, Qt::ToolTipRole).toString(), m_view);
    }
    emit rowMadeCurrent(hit.row());
}
