#include "jobs/joblist.h"

#include <algorithm>

QString JobState::text() const
{
    switch (kind) {
    case Ready:
        return JobStatus::Ready;
    case Running:
        return percent < 0 ? JobStatus::Started : QString::number(percent) + QLatin1Char('%');
    case Done:
        return JobStatus::Done;
    case Failed:
        return JobStatus::Failed;
    }
    return {};
}

JobList::JobList(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int JobList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int JobList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant JobList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    if (role == Qt::DisplayRole)
        return row.cells[index.column()];
    // A failed row tells why wherever the pointer rests on it; the source cell names its file first.
    const bool failedWithReason = row.state.kind == JobState::Failed && !row.state.reason.isEmpty();
    if (role == Qt::ToolTipRole && index.column() == SourceColumn)
        return failedWithReason ? row.record->SourceFile + QLatin1Char('\n') + row.state.reason : row.record->SourceFile;
    if (role == Qt::ToolTipRole && failedWithReason)
        return row.state.reason;
    // The failure text is dashes; a screen reader says what they mean.
    if (role == Qt::AccessibleTextRole && index.column() == StatusColumn && row.state.kind == JobState::Failed)
        return failedWithReason ? QStringLiteral("failed: ") + row.state.reason : QStringLiteral("failed");
    if (role == Qt::TextAlignmentRole)
        return index.column() == SourceColumn ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    return {};
}

QVariant JobList::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char *const names[ColumnCount] = {"Source", "File Size", "Duration", "Destination", "Status"};
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(names[section]);
    if (role == Qt::TextAlignmentRole)
        return section == SourceColumn ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    return {};
}

int JobList::append(Row row)
{
    const int at = int(m_rows.size());
    row.cells[StatusColumn] = row.state.text();
    beginInsertRows(QModelIndex(), at, at);
    m_rows.append(std::move(row));
    endInsertRows();
    return at;
}

void JobList::setState(int row, const JobState &state)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const bool reasonChanged = m_rows[row].state.reason != state.reason;
    m_rows[row].state = state;
    const QString text = state.text();
    if (m_rows[row].cells[StatusColumn] == text && !reasonChanged)
        return;
    m_rows[row].cells[StatusColumn] = text;
    const QModelIndex i = index(row, StatusColumn);
    emit dataChanged(reasonChanged ? index(row, 0) : i, i, {Qt::DisplayRole, Qt::ToolTipRole, Qt::AccessibleTextRole});
}

void JobList::setText(int row, Column column, const QString &text)
{
    if (column == StatusColumn || row < 0 || row >= m_rows.size() || m_rows[row].cells[column] == text)
        return;
    m_rows[row].cells[column] = text;
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

void JobList::removeRowList(QList<int> rows)
{
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int r : rows) {
        if (r < 0 || r >= m_rows.size())
            continue;
        beginRemoveRows(QModelIndex(), r, r);
        m_rows.removeAt(r);
        endRemoveRows();
    }
}

void JobList::clear()
{
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

bool JobList::moveRow(int row, int direction)
{
    const int target = row + direction;
    if (row < 0 || row >= m_rows.size() || target < 0 || target >= m_rows.size())
        return false;
    // beginMoveRows counts the destination before the move: one further down when moving down.
    if (!beginMoveRows(QModelIndex(), row, row, QModelIndex(), direction > 0 ? target + 1 : target))
        return false;
    m_rows.move(row, target);
    endMoveRows();
    return true;
}

QList<int> SelectedRows(QItemSelectionModel *selection)
{
    QList<int> rows;
    for (const QModelIndex &i : selection->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

int SelectedJobRow(QItemSelectionModel *selection)
{
    const QList<int> rows = SelectedRows(selection);
    if (!rows.isEmpty())
        return rows.first();
    const QAbstractItemModel *model = selection->model();
    if (model->rowCount() == 1) {
        selection->select(model->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selection->setCurrentIndex(model->index(0, 0), QItemSelectionModel::NoUpdate);
        return 0;
    }
    return -1;
}
