#pragma once

#include "jobs/joblist.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

// One row of the file list as it is kept on disk: everything the user set on it (its record)
// and what the list shows of it.
struct KeptRow
{
    TStartRecord record;
    QString cells[JobList::StatusColumn]; // caption, file size, duration, destination
    JobState state;
};

// The file the list is kept in: a header line "clipwright-list 1 <body bytes> <SHA-256 of the
// body>" and a JSON body with the time, a write counter and the rows. A file that is cut,
// grown or changed anywhere fails the header's check and is refused as a whole.
namespace KeptList {

// Bounds the reader holds a file to; the writer never makes a file beyond them.
inline constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;
inline constexpr int MaxRows = 50000;
inline constexpr int MaxPathChars = 4096;   // a source path, a cell, a failure's reason
inline constexpr int MaxClockChars = 32;    // Duration, StartTime, ClipLength

struct Content
{
    QDateTime saved; // UTC: when the rows were as kept
    quint64 generation = 0;
    QList<KeptRow> rows;
};

// The rows as they are now; a copy taken on the window's thread (cheap: the texts are shared).
QList<KeptRow> Snapshot(const JobList &jobs);

// The rows as the JSON array the body holds; two equal lists give equal bytes.
QByteArray EncodeRows(const QList<KeptRow> &rows);
// The whole file around rows already encoded.
QByteArray EncodeFile(const QByteArray &encodedRows, const QDateTime &saved, quint64 generation);
inline QByteArray Encode(const QList<KeptRow> &rows, const QDateTime &saved, quint64 generation)
{
    return EncodeFile(EncodeRows(rows), saved, generation);
}

// Reads a whole file strictly: the header's length and checksum, every member with its type,
// every text within its limit, every number within its range. nullopt, and `why` says what is
// wrong, for anything else.
std::optional<Content> Decode(const QByteArray &bytes, QString *why = nullptr);

// What the kept rows become when they are put back. A row that was converting is ready again (its
// encoder went with the program, and the encoder keeps an unfinished file nameless, so nothing
// is in its way), unless its output file is there: that one was finished before the end came
// and the list could say so. A converted row stays converted only while its output file is
// there; a row whose source is gone comes back failed, saying so. `notes` tell the log.
struct Restored
{
    QList<JobList::Row> rows;
    QStringList notes;
    int notConverted = 0; // the rows a run would convert
};
Restored Restore(const QList<KeptRow> &rows, const std::function<bool(const QString &path)> &fileExists);

// The reason a row whose source is gone carries.
QString MissingSourceReason();

} // namespace KeptList
