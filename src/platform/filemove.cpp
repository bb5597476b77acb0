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

QByteArray FileIdentity(const QString &path)
{
    struct stat st;
    if (stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
}
