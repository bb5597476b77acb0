/*
 * Writes, removes, reads and locks the program's state files with raw POSIX calls, so each
 * descriptor's flags and errno are in hand. A write goes to a temporary file beside the target, is
 * flushed and renamed over it, and then the folder is flushed; a removal flushes the folder the
 * same way. Reads refuse links, other kinds of file, other owners, and files that are too large or
 * that change while being read.
 */
#include "platform/durablefile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool fail(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

// A rename or an unlink is kept across a power cut only once the folder itself is on disk.
bool syncFolderOf(const QString &path)
{
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool ok = ::fsync(dir) == 0;
    // errno is saved across close() so the caller can still report why open or fsync failed.
    const int e = errno;
    ::close(dir);
    errno = e;
    return ok;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 counts as failure, so the loop cannot spin without making progress.
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

DurableWrite WriteFileDurably(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto failed = [error](int e) {
        fail(error, systemError(e));
        return DurableWrite::Failed;
    };
    const QFileInfo info(path);
    // Beside the file, so the rename stays on one file system; the process id keeps two
    // writers apart, and a leftover of a dead process with the same id is ours to replace.
    const QByteArray temp = QFile::encodeName(
        QStringLiteral("%1/.%2.%3.new").arg(info.absolutePath(), info.fileName()).arg(::getpid()));
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // O_EXCL with O_NOFOLLOW refuses anything already at the temporary name, a link included; that
    // entry is unlinked and the open is tried once more.
    if (fd < 0 && errno == EEXIST && ::unlink(temp.constData()) == 0)
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return failed(errno);
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(temp.constData());
        return failed(e);
    }
    // close() can report a late write error, so it is checked before the rename makes the new file
    // visible.
    if (::close(fd) != 0 || ::rename(temp.constData(), target.constData()) != 0) {
        const int e = errno;
        ::unlink(temp.constData());
        return failed(e);
    }
    // The rename is done: whoever reads the file now reads the new one, whatever comes next.
    if (!syncFolderOf(path)) {
        // syncFolderOf leaves errno as open or fsync set it, so this message names that failure.
        fail(error, systemError(errno));
        return DurableWrite::NotFlushed;
    }
    return DurableWrite::Written;
}

bool RemoveFileDurably(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return false;
    // Its result is ignored: the file is already gone, and the removal counts as done either way.
    syncFolderOf(path);
    return true;
}

std::optional<QByteArray> ReadOwnFile(const QString &path, qint64 maxBytes, bool *absent, QString *why)
{
    if (absent)
        *absent = false;
    // O_NONBLOCK keeps the open from hanging on a FIFO, which the S_ISREG check below then
    // refuses.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT && absent)
            *absent = true;
        // ELOOP is what O_NOFOLLOW returns when the last component is a symbolic link.
        fail(why, errno == ELOOP ? QStringLiteral("it is a symbolic link") : systemError(errno));
        return std::nullopt;
    }
    struct stat st;
    QString problem;
    if (::fstat(fd, &st) != 0)
        problem = systemError(errno);
    else if (!S_ISREG(st.st_mode))
        problem = QStringLiteral("it is not a plain file");
    else if (st.st_uid != ::geteuid())
        problem = QStringLiteral("it belongs to another account");
    else if (st.st_size > maxBytes)
        problem = QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
    if (!problem.isEmpty()) {
        ::close(fd);
        fail(why, problem);
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size));
    qsizetype got = 0;
    // Read one byte past what fstat told: a file that grew meanwhile is not taken for whole.
    char extra;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    const bool grew = got == bytes.size() && ::read(fd, &extra, 1) > 0;
    ::close(fd);
    if (got != bytes.size() || grew) {
        fail(why, QStringLiteral("it changed while it was read"));
        return std::nullopt;
    }
    return bytes;
}

HeldFileLock::~HeldFileLock()
{
    unlock();
}

HeldFileLock::Result HeldFileLock::tryLock(const QString &path, QString *why)
{
    // A lock this object already holds is dropped first, so the object never keeps two
    // descriptors.
    unlock();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        fail(why, systemError(errno));
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK)
            return Result::HeldElsewhere;
        fail(why, systemError(e));
        return Result::Failed;
    }
    m_fd = fd;
    return Result::Locked;
}

void HeldFileLock::unlock()
{
    // Closing the descriptor releases the flock; an m_fd of -1 marks that no lock is held.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
