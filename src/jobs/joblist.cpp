/*
 * Holds the conversion list as a table model. Each Row pairs a shared job record with its shown
 * cells, a JobState from which the status cell is built, and the identities that tie a converted
 * row to its output file. append, setState and changeRecord are the ways a row's state and record
 * change; a row left done is registered in m_watched under its output path and with the file
 * watcher. fileChanged, reviewRow and reviewConverted turn such a row ready again once its file or
 * job differs from what was converted. Rows are found again by id through m_rowOfId, a cache
 * rebuilt lazily after removals, moves and resets.
 */
#include "jobs/joblist.h"

#include "jobs/rename.h"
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
        // A running row before any percentage reads "0%"; percent 37 reads "37%".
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
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &JobList::fileChanged);
}

JobList::~JobList() = default;

int JobList::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has children.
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
    // Display reads the column straight from cells, so index.column() must be below ColumnCount,
    // as columnCount reports.
    if (role == Qt::DisplayRole)
        return row.cells[index.column()];
    // A failed row tells why wherever the pointer rests on it; the source cell names its file first.
    const bool failedWithReason = row.state.kind == JobState::Failed && !row.state.reason.isEmpty();
    // Tooltips: the source cell of a row not converting names its file, with the reason on a
    // second line when failed; other cells of a failed row show the reason alone; every cell of a
    // converting row shows the hint, the source cell after the file name.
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
    // Ids start at 1 and only ever grow, even across clear, so an id kept by a waiting dialog
    // cannot later match another row; 0 stays the id of a Row not yet appended.
    row.id = ++m_lastId;
    // A naming file only counts while this list runs the row's encoder, so any given with the row
    // is dropped.
    row.namingFile.clear();
    if (row.state.kind == JobState::Done) {
        // Converted means: this very file is at its name, made from this very job.
        const QByteArray there = FileIdentity(row.record->OutputFile);
        // With no identity given, the file now at the output's name is taken as the converted one;
        // a given identity must match it.
        if (row.convertedFile.isEmpty())
            row.convertedFile = there;
        // No file at the name, or another one, makes the row ready; otherwise a given fingerprint
        // stays, else the record as it is now becomes the job it was converted from.
        if (there.isEmpty() || there != row.convertedFile)
            row.state = JobState::ready();
        else if (row.convertedAs.isEmpty())
            row.convertedAs = Fingerprint(*row.record);
    }
    if (row.state.kind != JobState::Done) {
        row.convertedAs.clear();
        row.convertedFile.clear();
    }
    row.cells[StatusColumn] = row.state.text();
    beginInsertRows(QModelIndex(), at, at);
    m_rows.append(std::move(row));
    // An invalid cache is rebuilt in full by rowOfId, so only a valid one needs the new entry.
    if (m_rowOfIdValid)
        m_rowOfId.insert(m_rows[at].id, at);
    endInsertRows();
    // Watched only once the row is in m_rows; watchRow skips rows that are not done or have no
    // file identity.
    watchRow(m_rows[at]);
    return at;
}

void JobList::setState(int row, const JobState &state)
{
    if (row < 0 || row >= m_rows.size())
        return;
    Row &r = m_rows[row];
    // The hint of every cell changes with a reason, and as a row starts or stops converting.
    const bool hintChanged = r.state.reason != state.reason || (r.state.kind == JobState::Running) != (state.kind == JobState::Running);
    // The watch is dropped under the row's current path before its state changes; a done state
    // below registers it again with the new identity.
    if (r.state.kind == JobState::Done)
        unwatchRow(r);
    // Leaving Running drops the naming file, one of the row's kept facts, so recordChanged reports
    // it below.
    const bool namingDropped = state.kind != JobState::Running && !r.namingFile.isEmpty();
    r.state = state;
    const bool done = state.kind == JobState::Done;
    // Every call recomputes both: done takes the current record and the file at its name now; any
    // other state clears them.
    r.convertedAs = done ? Fingerprint(*r.record) : QByteArray();
    r.convertedFile = done ? FileIdentity(r.record->OutputFile) : QByteArray();
    if (state.kind != JobState::Running)
        r.namingFile.clear();
    if (done)
        watchRow(r);
    if (namingDropped)
        emit recordChanged(row);
    const QString text = state.text();
    // The fields above are set even when nothing shown changes; only the signal is skipped.
    if (r.cells[StatusColumn] == text && !hintChanged)
        return;
    r.cells[StatusColumn] = text;
    const QModelIndex i = index(row, StatusColumn);
    emit dataChanged(hintChanged ? index(row, 0) : i, i, {Qt::DisplayRole, Qt::ToolTipRole, Qt::AccessibleTextRole});
}

void JobList::setNamingFile(int row, const QByteArray &identity)
{
    // Only a running row takes a naming file; setting the same identity again emits nothing.
    if (row < 0 || row >= m_rows.size() || m_rows[row].state.kind != JobState::Running || m_rows[row].namingFile == identity)
        return;
    m_rows[row].namingFile = identity;
    emit recordChanged(row);
}

bool JobList::isRunningTarget(const QString &path, int exceptRow) const
{
    for (qsizetype r = 0; r < m_rows.size(); ++r)
        if (r != exceptRow && m_rows[r].state.kind == JobState::Running && m_rows[r].record->OutputFile.text() == path)
            return true;
    return false;
}

JobList::Change JobList::changeRecord(int row, const std::function<void(TStartRecord &)> &edit)
{
    if (row < 0 || row >= m_rows.size())
        return Change::Gone;
    Row &r = m_rows[row];
    if (r.state.kind == JobState::Running)
        return Change::Converting;
    TStartRecord &job = *r.record;
    const QByteArray before = Fingerprint(job);
    // The edit works on a copy, so an edit that changes nothing leaves the row untouched and emits
    // nothing.
    TStartRecord edited = job;
    edit(edited);
    if (Fingerprint(edited) == before)
        return Change::Applied;
    const bool moved = edited.OutputFile.text() != job.OutputFile.text();
    // unwatchRow finds the watch by the record's path, so it must run before the record takes the
    // new name.
    if (moved && r.state.kind == JobState::Done)
        unwatchRow(r); // the watch is on the name the row had
    job = edited;
    if (moved)
        setText(row, DestinationColumn, NameOfPath(job.OutputFile));
    emit recordChanged(row);
    // Any edit that got this far changes the fingerprint, so a done row whose convertedAs was the
    // record before the edit turns ready here.
    reviewRow(row);
    return Change::Applied;
}

JobList::Change JobList::changeRecordOf(JobId id, const std::function<void(TStartRecord &)> &edit)
{
    return changeRecord(rowOfId(id), edit);
}

int JobList::rowOfId(JobId id) const
{
    // The cache is rebuilt in one pass whenever a removal, move or reset marked it stale; an
    // unknown id gives -1.
    if (!m_rowOfIdValid) {
        m_rowOfId.clear();
        for (qsizetype r = 0; r < m_rows.size(); ++r)
            m_rowOfId.insert(m_rows[r].id, int(r));
        m_rowOfIdValid = true;
    }
    return m_rowOfId.value(id, -1);
}

void JobList::reviewConverted()
{
    // setState keeps the row count, so plain indices stay valid through the loop.
    for (qsizetype r = 0; r < m_rows.size(); ++r)
        reviewRow(int(r));
}

void JobList::reviewRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const Row &r = m_rows[row];
    if (r.state.kind != JobState::Done)
        return;
    // Gone, or another file in its place (another row's, renamed there), or another job.
    const QByteArray file = FileIdentity(r.record->OutputFile);
    // A deleted file gives an empty identity, another file copied to the name a different one, a
    // changed profile a different fingerprint; each makes the row ready.
    if (file.isEmpty() || file != r.convertedFile || Fingerprint(*r.record) != r.convertedAs)
        setState(row, JobState::ready());
}

void JobList::fileChanged(const QString &path)
{
    // Only the rows that name this file are looked at: a folder of converted files deleted at
    // once costs one look per file, not one per file and row.
    const auto it = m_watched.constFind(path);
    if (it == m_watched.cend())
        return;
    if (FileIdentity(path) == it->identity) {
        m_watcher->addPath(path); // the same file, only touched; a watch dropped with a move is made again
        return;
    }
    // The ids are copied because reviewRow can reach unwatchRow, which may erase this entry
    // mid-loop; an id whose row is gone gives -1, which reviewRow ignores.
    const QList<JobId> rows = it->rows;
    for (JobId id : rows)
        reviewRow(rowOfId(id));
}

void JobList::watchRow(const Row &row)
{
    if (row.state.kind != JobState::Done || row.convertedFile.isEmpty())
        return;
    const QString path = row.record->OutputFile;
    // One Watch per path collects every converted row naming it, so the watcher holds each path
    // once.
    Watch &watch = m_watched[path];
    if (!watch.rows.contains(row.id))
        watch.rows.append(row.id);
    // A row with the identity already watched only joins the list; a different identity replaces
    // the one the path was watched for.
    if (watch.identity == row.convertedFile)
        return;
    // A watch follows a file, not a name: one made on a file since replaced would hear nothing
    // of the file there now.
    if (!watch.identity.isEmpty())
        m_watcher->removePath(path);
    watch.identity = row.convertedFile;
    m_watcher->addPath(path);
}

void JobList::unwatchRow(const Row &row)
{
    const QString path = row.record->OutputFile;
    const auto it = m_watched.find(path);
    if (it == m_watched.end())
        return;
    it->rows.removeOne(row.id);
    if (!it->rows.isEmpty())
        return; // still named by another converted row
    // The last row naming the path removes both the entry and the watcher's path.
    m_watched.erase(it);
    m_watcher->removePath(path);
}

QByteArray JobList::Fingerprint(const TStartRecord &j)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Written in a fixed order so equal records give equal bytes; the output file is included, so
    // a rename alone counts as a change.
    out << j.SourceFile << j.Duration << j.StartTime << j.ClipLength << j.ProfileName.text() << j.OutputExt.text()
        << j.SourceWidth << j.SourceHeight << j.VideoSize.text() << j.FrameRate.text() << j.VideoCodec.text()
        << j.VideoBitRate.text() << j.SampleRate.text() << j.Channels.text() << j.AudioCodec.text()
        << j.AudioBitRate.text() << j.ZoomMode << j.CropTop.text() << j.CropLeft.text() << j.CropRight.text()
        << j.CropBottom.text() << j.Volume << j.OutputFile.text();
    return bytes;
}

void JobList::setText(int row, Column column, const QString &text)
{
    // The status cell is refused so it cannot drift from the state; an unchanged text emits
    // nothing.
    if (column == StatusColumn || row < 0 || row >= m_rows.size() || m_rows[row].cells[column] == text)
        return;
    m_rows[row].cells[column] = text;
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

void JobList::removeRowList(QList<int> rows)
{
    // Removing from the highest row down keeps lower positions valid; sorting first also lets
    // unique drop duplicates: {2, 5, 2} becomes {5, 2}.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int r : rows) {
        if (r < 0 || r >= m_rows.size())
            continue;
        beginRemoveRows(QModelIndex(), r, r);
        const Row gone = m_rows.takeAt(r);
        m_rowOfIdValid = false;
        endRemoveRows();
        // Unwatched from the taken copy, whose record still names the path.
        if (gone.state.kind == JobState::Done)
            unwatchRow(gone);
    }
}

void JobList::clear()
{
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    m_rowOfIdValid = false;
    endResetModel();
    if (!m_watched.isEmpty())
        m_watcher->removePaths(m_watched.keys());
    m_watched.clear();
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
    m_rowOfIdValid = false;
    endMoveRows();
    return true;
}

QList<int> SelectedRows(QItemSelectionModel *selection)
{
    QList<int> rows;
    // selectedRows gives one index per fully selected row, in selection order, hence the sort.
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
    // With nothing selected and exactly one row, that row is selected whole and made current
    // without changing the selection again.
    if (model->rowCount() == 1) {
        selection->select(model->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selection->setCurrentIndex(model->index(0, 0), QItemSelectionModel::NoUpdate);
        return 0;
    }
    return -1;
}
