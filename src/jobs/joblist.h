#pragma once

#include "jobs/startrecord.h"

#include <QAbstractTableModel>
#include <QItemSelectionModel>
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

    struct Row
    {
        std::shared_ptr<TStartRecord> record;
        QString cells[ColumnCount]; // caption, file size, duration, destination; status follows `state`
        JobState state;
        QByteArray convertedAs;   // done: the job as it was converted (Fingerprint)
        QByteArray convertedFile; // done: the file its conversion made (FileIdentity)
    };

    explicit JobList(QObject *parent = nullptr);
    ~JobList() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Adds a row at the end; returns its position.
    int append(Row row);
    TStartRecord &record(int row) { return *m_rows[row].record; }
    const TStartRecord &record(int row) const { return *m_rows[row].record; }
    std::shared_ptr<TStartRecord> recordPtr(int row) const { return m_rows[row].record; }
    QString text(int row, Column column) const { return m_rows[row].cells[column]; }
    // Sets a cell's text; the status cell is not set this way but follows setState().
    void setText(int row, Column column, const QString &text);
    JobState state(int row) const { return m_rows[row].state; }
    // Sets a row's state. Done takes the job as it is now for the one its file was made from.
    void setState(int row, const JobState &state);
    // The row that holds `record`, or -1.
    int rowOf(const TStartRecord *record) const;

    // Every converted row whose file is gone, or whose job has changed since it was converted
    // (folder, name, profile, quality, edits), is ready again: Start converts it anew. Called by
    // whatever changes jobs; the files of converted rows are watched, so a file deleted or
    // renamed from outside turns its row ready by itself.
    void reviewConverted();
    // What a job's output is made from: every field of the record.
    static QByteArray Fingerprint(const TStartRecord &job);

    // Removes the given rows (any order, duplicates ignored).
    void removeRowList(QList<int> rows);
    void clear();
    // Moves a row one place up (-1) or down (+1); false when it cannot move.
    bool moveRow(int row, int direction);
    // Whoever changes a row's record through record() says so here, so that the list on disk
    // follows (the record's fields show in no cell).
    void noteRecordChange(int row) { emit recordChanged(row); }

signals:
    void recordChanged(int row);

private:
    // Watches exactly the files of the converted rows.
    void watchConverted();

    QList<Row> m_rows;
    QFileSystemWatcher *m_watcher = nullptr;
};

// The row of the selected job: the first selected row in list order. When nothing is selected
// and the list holds exactly one row, that row is selected and returned. -1 when there is none.
int SelectedJobRow(QItemSelectionModel *selection);
// The selected rows in list order.
QList<int> SelectedRows(QItemSelectionModel *selection);
