#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Files of the program's own state that must outlive a crash or a power cut: after either, the
// file is the old one or the new one, whole, never a mix or a stump.

enum class DurableWrite {
    Written,    // the new file is in place and on disk
    NotFlushed, // the new file is in place, but its folder could not be flushed: until the
                // system writes it back by itself, a power cut may bring back the old file
    Failed,     // nothing changed: the old file is untouched
};

// Replaces `path` with `bytes`: a new file (mode 0600) beside it is written, flushed to disk,
// renamed over it, and the folder is flushed so the rename itself is kept. `error` gets the
// system's reason when the result is not Written.
DurableWrite WriteFileDurably(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Removes `path` and flushes its folder, so the file does not come back after a power cut.
// True when the file is gone (also when it was not there).
bool RemoveFileDurably(const QString &path);

// Reads a file of this account's own: a regular file (a symbolic link is not followed), owned by
// this account, of at most `maxBytes`. nullopt when it cannot be had; `absent` tells whether
// simply nothing is there, `why` what is wrong otherwise.
std::optional<QByteArray> ReadOwnFile(const QString &path, qint64 maxBytes, bool *absent, QString *why);

// An exclusive lock on a file (flock), held from tryLock() until the object goes or the process
// ends, however it ends: the system lets go of a dead process's lock. Its descriptor is not
// handed to child processes, so a tool that outlives the program cannot keep the lock alive.
class HeldFileLock
{
public:
    HeldFileLock() = default;
    ~HeldFileLock();
    HeldFileLock(const HeldFileLock &) = delete;
    HeldFileLock &operator=(const HeldFileLock &) = delete;

    enum class Result { Locked, HeldElsewhere, Failed };
    // Makes the file (mode 0600) when it is missing; never follows a symbolic link.
    Result tryLock(const QString &path, QString *why = nullptr);
    bool isLocked() const { return m_fd >= 0; }
    void unlock();

private:
    int m_fd = -1;
};
