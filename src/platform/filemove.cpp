#include "platform/filemove.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool MoveFileNoReplace(const QString &from, const QString &to, QString *error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    int e = errno;
    // File systems without the flag: a second link can never replace, then the old name goes.
    if (e == EINVAL || e == ENOSYS || e == EOPNOTSUPP) {
        if (link(source.constData(), target.constData()) == 0) {
            if (unlink(source.constData()) == 0)
                return true;
            e = errno;
            unlink(target.constData()); // the new name goes again: the file keeps its one name
        } else {
            e = errno;
        }
    }
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(e));
    return false;
}

namespace {

// The identity of the file `at`/`name` names (an empty name with AT_EMPTY_PATH: the open file
// `at` itself), once its lstat or fstat is known.
QByteArray identityOf(const struct stat &st, int at, const char *name, int flags)
{
    if (!S_ISREG(st.st_mode))
        return {};
    // A file deleted and another made under its name can get the same inode at once (ext4 hands
    // a freed one out again). The kernel's handle for the file also holds the inode's generation,
    // which a new file in it does not share; where a file system gives no handles, its size and
    // last change still tell most such files apart.
    QByteArray id = QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino)) + ':'
        + QByteArray::number(qint64(st.st_size)) + ':' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qint64(st.st_mtim.tv_nsec));
    union {
        file_handle handle;
        char room[sizeof(file_handle) + MAX_HANDLE_SZ];
    } h;
    h.handle.handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    if (name_to_handle_at(at, name, &h.handle, &mount, flags) == 0)
        id += ':' + QByteArray(reinterpret_cast<const char *>(h.handle.f_handle), int(h.handle.handle_bytes)).toHex();
    return id;
}

} // namespace

QByteArray FileIdentity(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (lstat(name.constData(), &st) != 0)
        return {};
    return identityOf(st, AT_FDCWD, name.constData(), 0);
}

QByteArray FileIdentityOfOpenFile(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return {};
    return identityOf(st, fd, "", AT_EMPTY_PATH);
}

QByteArray EntryIdentity(const QString &path)
{
    const QByteArray file = FileIdentity(path);
    if (!file.isEmpty())
        return file;
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return "kind " + QByteArray::number(quint32(st.st_mode & S_IFMT)) + ':' + QByteArray::number(quint64(st.st_dev)) + ':'
        + QByteArray::number(quint64(st.st_ino)) + ':' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qint64(st.st_mtim.tv_nsec));
}
