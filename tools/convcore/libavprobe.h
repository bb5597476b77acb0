#pragma once

#include "mediafacts.h"

#include <QString>

#include <optional>

// What a probe found out, read in this process with ffmpeg's own libraries (libavformat and
// libavcodec) instead of a separate ffprobe: starting ffprobe cost more than the reading itself.
struct ProbeOutcome
{
    std::optional<MediaFacts> facts; // set when the input is usable
    QString reason;                  // why it is not, in plain words
    bool timedOut = false;           // the reading ran past its time limit
    int signal = 0;                  // a termination signal stopped the reading
};

// Reads the input through inputFd (the descriptor main() opened and checked; read from directly,
// so a sandboxed probe needs no right to its name) and reports the same facts ffprobe's
// description gave. No other file is ever opened: no protocol, no file a playlist or reference
// inside it names. The reading gives up after timeLimitMs and reads no more of the file than
// ffprobe would by default.
ProbeOutcome probeWithLibav(int inputFd, int timeLimitMs);

// The demuxers a probe lets read an input, comma-separated as ffmpeg's -format_whitelist takes
// them: all but those that open files or addresses named inside the input. Empty, with the
// problem set, when ffmpeg's libraries cannot be loaded.
QString readableFormats(QString *problem);

// Whether a demuxer name (or a comma-separated list of one demuxer's names) is one a probe refuses.
bool isRefusedFormat(const QString &name);

// Loads the libraries and makes their one-time set-up (the codec list, the tables of the common
// decoders) without reading any file: a process that forks a child per probe does this once,
// before the first fork, instead of every child doing it again.
void prepareLibav();
