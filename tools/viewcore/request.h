#pragma once

#include <QString>
#include <QStringList>

// What the program asks the player for: `-ss N -x W -y H "file"` after the access word.
struct PlayRequest
{
    double start = 0;   // seconds into the file
    int width = 320;    // the window's size in pixels
    int height = 240;
    QString file;       // absolute, so the player never takes it for a web address or a protocol
};

struct ParsedRequest
{
    PlayRequest request;
    QString error;      // why the options were not understood; empty when they were
    bool ok() const { return error.isEmpty(); }
};

// The options after the access word, in any order, with exactly one file.
ParsedRequest parsePlayRequest(const QStringList &options);

// Why the file cannot be played at all (missing, a folder, unreadable, empty); empty when it
// may be tried.
QString unplayableFileReason(const QString &path);

// A path as it appears in messages: in double quotes.
QString quotedPath(const QString &path);
