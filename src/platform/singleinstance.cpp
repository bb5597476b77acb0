#include "platform/singleinstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent)
{
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    const QString base = dir + QStringLiteral("/Clipwright-%1").arg(getuid());
    m_lockPath = base + QStringLiteral(".lock");
    m_socketPath = base + QStringLiteral(".sock");
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

bool SingleInstance::claim()
{
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Only a live holder counts: a lock whose process is gone is stale at once.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0))
        return false;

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
    return true;
}

bool SingleInstance::wakeRunningCopy()
{
    QLocalSocket s;
    s.connectToServer(m_socketPath);
    if (!s.waitForConnected(2000))
        return false;
    s.write(QByteArray::number(WakeUpMessage) + '\n');
    s.flush();
    s.waitForBytesWritten(2000);
    s.disconnectFromServer();
    return true;
}
