#include "platform/singleinstance.h"

#include "platform/privatefolder.h"

#include <QFile>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when nothing is at `path` or what is there belongs to this account.
bool isOursOrAbsent(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return true;
    return st.st_uid == ::geteuid();
}

} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent)
{
    QString dir = folder;
    if (dir.isEmpty()) {
        const PrivateFolder f = PrivateRuntimeFolder();
        if (f.path.isEmpty()) {
            m_problem = QStringLiteral("Clipwright found no private folder for its lock: %1.").arg(f.problem);
            return;
        }
        dir = f.path;
    }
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
    if (!isOursOrAbsent(m_lockPath)) {
        m_problem = QStringLiteral("Clipwright cannot start: its lock file %1 belongs to another account.").arg(m_lockPath);
        return Claim::Failed;
    }
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Only a live holder counts: a lock whose process is gone is stale at once.
    m_lock->setStaleLockTime(0);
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

    QLocalServer::removeServer(m_socketPath); // a socket left behind by a crashed copy
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_socketPath))
        qWarning("single instance: cannot listen on %s: %s", qPrintable(m_socketPath),
                 qPrintable(m_server.errorString()));
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_server.nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                while (s->canReadLine()) {
                    if (s->readLine().trimmed().toInt() == WakeUpMessage)
                        emit wakeUpRequested();
                }
            });
        }
    });
    return Claim::Claimed;
}

bool SingleInstance::wakeRunningCopy()
{
    // Someone else's socket is never spoken to: it cannot be our running copy.
    if (!isOursOrAbsent(m_socketPath)) {
        m_problem = QStringLiteral("Clipwright cannot start: its socket %1 belongs to another account.").arg(m_socketPath);
        return false;
    }
    QLocalSocket s;
    s.connectToServer(m_socketPath);
    if (!s.waitForConnected(2000)) {
        m_problem = QStringLiteral("Clipwright is already running but does not answer (%1).").arg(m_lockPath);
        return false;
    }
    s.write(QByteArray::number(WakeUpMessage) + '\n');
    s.flush();
    s.waitForBytesWritten(2000);
    s.disconnectFromServer();
    return true;
}
