/*
 * Keeps one running copy per account. claim() takes a lock file that sits next to a local socket.
 * A later copy that finds the lock held calls wakeRunningCopy() to send its files and the wake-up
 * line over that socket. The constructor only works out the two paths, and an empty lock path
 * marks a constructor that found no private folder. The running copy checks each peer's account
 * and reads its lines, gathering file paths per connection until the wake-up line hands them over
 * as filesRequested() followed by wakeUpRequested().
 */
#include "platform/singleinstance.h"

#include "platform/privatefolder.h"

#include <QFile>
#include <QLocalSocket>

#include <memory>
#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when nothing is at `path` or what is there belongs to this account.
bool isOursOrAbsent(const QString &path)
{
    struct stat st;
    // lstat, so a symbolic link at the path is judged by its own owner, not by what it points to;
    // a failed lstat counts as nothing there.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return true;
    return st.st_uid == ::geteuid();
}

// True when the process at the other end of a connected local socket runs as this account.
bool peerIsOurs(const QLocalSocket *socket)
{
    struct ucred cred;
    socklen_t length = sizeof cred;
    // SO_PEERCRED gives the peer's credentials from when it connected; a failed query counts as a
    // foreign peer, so the connection is refused.
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == ::geteuid();
}

// The trailing space is part of the prefix: "FILE /a" carries "/a", while a line of just "FILE" is
// not a file line.
const QByteArray FileMessage = QByteArrayLiteral("FILE ");

} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent)
{
    QString dir = folder;
    if (dir.isEmpty()) {
        const PrivateFolder f = PrivateRuntimeFolder();
        if (f.path.isEmpty()) {
            // Returns with both paths empty, so claim() fails at once and problem() keeps this
            // text.
            m_problem = QStringLiteral("Clipwright found no private folder for its lock: %1.").arg(f.problem);
            return;
        }
        dir = f.path;
    }
    // The account's id in the name keeps accounts apart, e.g. "Clipwright-1000.lock" and
    // "Clipwright-1000.sock" for id 1000.
    const QString base = dir + QStringLiteral("/Clipwright-%1").arg(getuid());
    m_lockPath = base + QStringLiteral(".lock");
    m_socketPath = base + QStringLiteral(".sock");
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_lockPath.isEmpty())
        return Claim::Failed;
    // Checked before QLockFile touches the path, so a lock file another account made is reported
    // instead of being taken or removed as stale.
    if (!isOursOrAbsent(m_lockPath)) {
        m_problem = QStringLiteral("Clipwright cannot start: its lock file %1 belongs to another account.").arg(m_lockPath);
        return Claim::Failed;
    }
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Only a live holder counts: a lock whose process is gone is stale at once.
    m_lock->setStaleLockTime(0);
    // tryLock(0) does not wait; only LockFailedError, a live holder, is read as another copy of
    // ours.
    if (!m_lock->tryLock(0)) {
        switch (m_lock->error()) {
        case QLockFile::LockFailedError:
            return Claim::AnotherCopy;
        case QLockFile::PermissionError:
            m_problem = QStringLiteral("Clipwright cannot start: it may not write its lock file %1.").arg(m_lockPath);
            return Claim::Failed;
        default:
            m_problem = QStringLiteral("Clipwright cannot start: its lock file %1 cannot be made.").arg(m_lockPath);
            return Claim::Failed;
        }
    }

    // Removed only once the lock is held, so the socket of a live copy is never taken from it.
    QLocalServer::removeServer(m_socketPath); // a socket left behind by a crashed copy
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // A failed listen does not undo the claim: this copy still runs, it just cannot be woken.
    if (!m_server.listen(m_socketPath))
        qWarning("single instance: cannot listen on %s: %s", qPrintable(m_socketPath),
                 qPrintable(m_server.errorString()));
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_server.nextPendingConnection()) {
            // Each socket deletes itself on hang-up, whether it was refused or read to its end.
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            if (!peerIsOurs(s)) {
                s->abort();
                continue;
            }
            // The files of this connection, until its wake-up.
            auto files = std::make_shared<QStringList>();
            connect(s, &QLocalSocket::readyRead, this, [this, s, files] {
                while (s->canReadLine()) {
                    // Reading at most MaxLineBytes + 1 bytes lets a line of exactly MaxLineBytes
                    // bytes plus its newline through; a longer one comes back without the newline.
                    const QByteArray line = s->readLine(MaxLineBytes + 1);
                    if (!line.endsWith('\n')) {
                        s->abort();
                        return;
                    }
                    const QByteArray text = line.chopped(1);
                    if (text.startsWith(FileMessage)) {
                        // Percent encoding is undone first, then UTF-8 decoded; a line whose path
                        // comes out empty adds nothing.
                        const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(text.mid(FileMessage.size())));
                        if (!path.isEmpty())
                            files->append(path);
                    } else if (text.trimmed().toInt() == WakeUpMessage) {
                        // Reached for a line whose trimmed text reads as 5120, other lines are
                        // ignored; std::exchange hands over the list and leaves it empty, so a
                        // second wake-up on the same connection does not send the files again.
                        if (!files->isEmpty())
                            emit filesRequested(std::exchange(*files, {}));
                        emit wakeUpRequested();
                    }
                }
                // A line that never ends is not waited for without bound.
                if (s->bytesAvailable() > MaxLineBytes)
                    s->abort();
            });
        }
    });
    return Claim::Claimed;
}

bool SingleInstance::wakeRunningCopy(const QStringList &files)
{
    // Someone else's socket is never spoken to: it cannot be our running copy.
    if (!isOursOrAbsent(m_socketPath)) {
        m_problem = QStringLiteral("Clipwright cannot start: its socket %1 belongs to another account.").arg(m_socketPath);
        return false;
    }
    QLocalSocket s;
    s.connectToServer(m_socketPath);
    // Waits up to two seconds: the lock is held but nothing accepts, as with a copy whose listen
    // failed.
    if (!s.waitForConnected(2000)) {
        m_problem = QStringLiteral("Clipwright is already running but does not answer (%1).").arg(m_lockPath);
        return false;
    }
    QByteArray message;
    for (const QString &file : files)
        message += FileMessage + file.toUtf8().toPercentEncoding() + '\n';
    // Files go first, so the running copy has them gathered when the wake-up line releases them.
    message += QByteArray::number(WakeUpMessage) + '\n';
    s.write(message);
    // Loops because one wait may write only part of the message; each round may wait up to five
    // seconds.
    while (s.bytesToWrite() > 0) {
        if (!s.waitForBytesWritten(5000)) {
            m_problem = QStringLiteral("Clipwright is already running but does not take the files (%1).").arg(s.errorString());
            return false;
        }
    }
    s.disconnectFromServer();
    return true;
}
