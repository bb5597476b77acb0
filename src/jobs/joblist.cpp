#include "jobs/joblist.h"

#include "platform/filemove.h"

#include <QDataStream>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <algorithm>

namespace {

// Why a row that converts cannot be changed, wherever the pointer rests on it.
const QString kConvertingHint = QStringLiteral("Being converted: its name, folder, profile, quality and edits stay as "
                                               "they are until it has finished.");

} // namespace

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
    : QAbstractTableModel(parent), m_watcher(new QFileSystemWatcher(this))
{
    // A converted row's file deleted, renamed or replaced from outside.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &JobList::reviewConverted);
}

JobList::~JobList() = default;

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
    if (role == Qt::ToolTipRole && index.column() == SourceColumn && row.state.kind != JobState::Running)
        return failedWithReason ? row.record->SourceFile + QLatin1Char('\n') + row.state.reason : row.record->SourceFile;
    if (role == Qt::ToolTipRole && failedWithReason)
        return row.state.reason;
    if (role == Qt::ToolTipRole && row.state.kind == JobState::Running)
        return index.column() == SourceColumn ? row.record->SourceFile + QLatin1Char('\n') + kConvertingHint : kConvertingHint;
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
    const bool done = row.state.kind == JobState::Done;
    if (done && row.convertedAs.isEmpty()) {
        row.convertedAs = Fingerprint(*row.record);
        row.convertedFile = FileIdentity(row.record->OutputFile);
    }
    beginInsertRows(QModelIndex(), at, at);
    m_rows.append(std::move(row));
    endInsertRows();
    if (done)
        watchConverted();
    return at;
}

void JobList::setState(int row, const JobState &state)
{
    if (row < 0 || row >= m_rows.size())
        return;
    Row &r = m_rows[row];
    // The hint of every cell changes with a reason, and as a row starts or stops converting.
    const bool hintChanged = r.state.reason != state.reason || (r.state.kind == JobState::Running) != (state.kind == JobState::Running);
    const bool doneChanged = (r.state.kind == JobState::Done) != (state.kind == JobState::Done);
    r.state = state;
    const bool done = state.kind == JobState::Done;
    r.convertedAs = done ? Fingerprint(*r.record) : QByteArray();
    r.convertedFile = done ? FileIdentity(r.record->OutputFile) : QByteArray();
    if (doneChanged)
        watchConverted();
    const QString text = state.text();
    if (r.cells[StatusColumn] == text && !hintChanged)
        return;
    r.cells[StatusColumn] = text;
    const QModelIndex i = index(row, StatusColumn);
    emit dataChanged(hintChanged ? index(row, 0) : i, i, {Qt::DisplayRole, Qt::ToolTipRole, Qt::AccessibleTextRole});
}

int JobList::rowOf(const TStartRecord *record) const
{
    for (qsizetype r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].record.get() == record)
            return int(r);
    return -1;
}

void JobList::reviewConverted()
{
    for (qsizetype r = 0; r < m_rows.size(); ++r) {
        const Row &row = m_rows[r];
        if (row.state.kind != JobState::Done)
            continue;
        // Gone, or another file in its place (another row's, renamed there), or another job.
        const QByteArray file = FileIdentity(row.record->OutputFile);
        if (file.isEmpty() || file != row.convertedFile || Fingerprint(*row.record) != row.convertedAs)
            setState(int(r), JobState::ready());
    }
    watchConverted();
}

void JobList::watchConverted()
{
    QSet<QString> wanted;
    for (const Row &row : m_rows)
        if (row.state.kind == JobState::Done && QFileInfo::exists(row.record->OutputFile.text()))
            wanted.insert(row.record->OutputFile.text());
    QStringList gone;
    for (const QString &path : m_watcher->files())
        if (!wanted.remove(path))
            gone << path;
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    if (!wanted.isEmpty())
        m_watcher->addPaths(QStringList(wanted.begin(), wanted.end()));
}

QByteArray JobList::Fingerprint(const TStartRecord &j)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << j.SourceFile << j.Duration << j.StartTime << j.ClipLength << j.ProfileName.text() << j.OutputExt.text()
        << j.SourceWidth << j.SourceHeight << j.VideoSize.text() << j.FrameRate.text() << j.VideoCodec.text()
        << j.VideoBitRate.text() << j.SampleRate.text() << j.Channels.text() << j.AudioCodec.text()
        << j.AudioBitRate.text() << j.ZoomMode << j.CropTop.text() << j.CropLeft.text() << j.CropRight.text()
        << j.CropBottom.text() << j.Volume << j.OutputFile.text();
    return bytes;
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
    watchConverted();
}

void JobList::clear()
{
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
    watchConverted();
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
