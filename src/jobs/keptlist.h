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
    // Which file the row stands for (FileIdentity): a converted row's file, or the file a running
    // row's encoder was naming; empty otherwise, and in lists kept before identities were.
    QByteArray file;
};

// The file the list is kept in: a header line "clipwright-list 2 <body bytes> <SHA-256 of the
// body>" and a JSON body with the time, a write counter and the rows. A file that is cut,
// grown or changed anywhere fails the header's check and is refused as a whole. Version 1,
// written before rows kept the identity of their files, is read too.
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

// What the kept rows become when they are put back. A name proves nothing: a converted row
// stays converted only while the file at its name is the very file it made, and a row that was
// converting is done only when the file at its name is the one its encoder said it was naming
// (finished just before the end). Any other row is ready again, its name kept, so the next run
// writes a "-1" name and leaves whatever file is there alone; a row whose source is gone comes
// back failed, saying so. `notes` tell the log.
struct Restored
{
    QList<JobList::Row> rows;
    QStringList notes;
    int notConverted = 0; // the rows a run would convert
};
Restored Restore(const QList<KeptRow> &rows, const std::function<bool(const QString &path)> &fileExists,
                 const std::function<QByteArray(const QString &path)> &identityAt = {});

// The reason a row whose source is gone carries.
QString MissingSourceReason();

} // namespace KeptList
