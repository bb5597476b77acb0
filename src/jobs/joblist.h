#pragma once

#include "jobs/startrecord.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QItemSelectionModel>
#include <functional>
#include <memory>

class QFileSystemWatcher;

// The status texts of a row.
namespace JobStatus {
inline const QString Ready = QStringLiteral("ready");
inline const QString Started = QStringLiteral("0%");
inline const QString Done = QStringLiteral("100%");
inline const QString Failed = QStringLiteral(" -  -  -  ");
} // namespace JobStatus

// Where a job stands. The list's status text is derived from it; the run and the window decide
// by the state, never by the text.
struct JobState
{
    enum Kind { Ready, Running, Done, Failed };
    Kind kind = Ready;
    int percent = -1; // while running: the last whole percentage shown, -1 before any
    QString reason;   // failed: why, in one line (the encoder's "Error:" text), when known

    static JobState ready() { return {}; }
    static JobState running(int percent = -1) { return {Running, percent, {}}; }
    static JobState done() { return {Done, 100, {}}; }
    static JobState failed(const QString &reason = QString()) { return {Failed, -1, reason.simplified()}; }

    // "ready", "0%" at the start, "N%", "100%", " -  -  -  ".
    QString text() const;
    bool operator==(const JobState &) const = default;
};

// The file list: one row per job, top to bottom in the order a run converts them. Each row
// owns its record; a moved row keeps the very same record. A converted ("100%") row stands for
// the file its conversion made: when that file goes, or the job is changed after it converted,
// the row is ready again (its earlier file stays where it is).
class JobList : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { SourceColumn, FileSizeColumn, DurationColumn, DestinationColumn, StatusColumn, ColumnCount };

    // A row's own number for its life in the list: it stays when rows are added, moved or
    // removed around it, so whatever waits (a run, a question, a dialog) finds its row again.
    using JobId = quint64;

    struct Row
    {
        std::shared_ptr<TStartRecord> record;
        QString cells[ColumnCount]; // caption, file size, duration, destination; status follows `state`
        JobState state;
        QByteArray convertedAs;   // done: the job as it was converted (Fingerprint)
        QByteArray convertedFile; // done: the file its conversion made (FileIdentity); when a
                                  // done row is appended with it, that file must be the one there
        QByteArray namingFile;    // running: the file its encoder said it is naming (FileIdentity)
        JobId id = 0;             // given by append()
    };

    // What came of a change asked of a row.
    enum class Change {
        Applied,    // the record holds the change (it may have been the same as before)
        Converting, // the row is being converted: it keeps the job it started with
        Gone,       // no such row (any more)
    };

    explicit JobList(QObject *parent = nullptr);
    ~JobList() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Adds a row at the end; returns its position. A done row is taken as converted only when
    // the file at its name is the one it names (`convertedFile`, when given).
    int append(Row row);
    const TStartRecord &record(int row) const { return *m_rows[row].record; }
    JobId idOf(int row) const { return m_rows[row].id; }
    // The row that has `id` now, or -1.
    int rowOfId(JobId id) const;

    // The one way to change a job: `edit` changes the row's record unless the row is being
    // converted. The change is reported (recordChanged), the "Destination" cell follows the
    // output's name, and a converted row whose job or file is no longer what it made is ready
    // again. Whoever waited before asking (a question, a dialog) asks with the row's id.
    Change changeRecord(int row, const std::function<void(TStartRecord &)> &edit);
    Change changeRecordOf(JobId id, const std::function<void(TStartRecord &)> &edit);
    QString text(int row, Column column) const { return m_rows[row].cells[column]; }
    // Sets a cell's text; the status cell is not set this way but follows setState().
    void setText(int row, Column column, const QString &text);
    JobState state(int row) const { return m_rows[row].state; }
    // Sets a row's state. Done takes the job as it is now for the one its file was made from.
    void setState(int row, const JobState &state);
    // The encoder of a running row says which file it is naming: kept with the row, so that the
    // row is done with that file even when the encoder ends before it can say it succeeded.
    void setNamingFile(int row, const QByteArray &identity);
    QByteArray namingFile(int row) const { return m_rows[row].namingFile; }
    QByteArray convertedFile(int row) const { return m_rows[row].convertedFile; }

    // True when `path` is the file a running row's encoder writes (other than `exceptRow`'s):
    // such a name is taken as surely as one on disk.
    bool isRunningTarget(const QString &path, int exceptRow = -1) const;

    // Every converted row whose file is gone or another, or whose job has changed since it was
    // converted (folder, name, profile, quality, edits), is ready again: Start converts it anew.
    // The files of converted rows are watched, so a file deleted, renamed or replaced from
    // outside turns its row ready by itself; this looks at every row after a wait.
    void reviewConverted();
    // The same for one row.
    void reviewRow(int row);
    // What a job's output is made from: every field of the record.
    static QByteArray Fingerprint(const TStartRecord &job);

    // Removes the given rows (any order, duplicates ignored).
    void removeRowList(QList<int> rows);
    void clear();
    // Moves a row one place up (-1) or down (+1); false when it cannot move.
    bool moveRow(int row, int direction);
signals:
    // A row's record or its kept facts changed (the record's fields show in no cell).
    void recordChanged(int row);

private:
    // A converted row's file is watched, once per path, for the very file the row names.
    void watchRow(const Row &row);
    void unwatchRow(const Row &row);
    void fileChanged(const QString &path);

    QList<Row> m_rows;
    JobId m_lastId = 0;
    QFileSystemWatcher *m_watcher = nullptr;
    struct Watch
    {
        QByteArray identity;  // the file the watch was made on
        QList<JobId> rows;    // the converted rows that name it
    };
    QHash<QString, Watch> m_watched;
    mutable QHash<JobId, int> m_rowOfId;
    mutable bool m_rowOfIdValid = true;
};

// The row of the selected job: the first selected row in list order. When nothing is selected
// and the list holds exactly one row, that row is selected and returned. -1 when there is none.
int SelectedJobRow(QItemSelectionModel *selection);
// The selected rows in list order.
QList<int> SelectedRows(QItemSelectionModel *selection);
