#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

// One running copy per user: the first copy holds a lock file and listens on a local socket;
// a later copy finds the lock taken, sends the wake-up message (0x1400) and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // `folder` holds the lock and the socket; by default the user's runtime folder.
    explicit SingleInstance(const QString &folder = QString(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this is the first copy; it then listens for wake-ups. A lock left by a copy
    // that crashed does not count.
    bool claim();
    // Sends the wake-up message to the running copy; false when none answered.
    bool wakeRunningCopy();

    static constexpr int WakeUpMessage = 0x1400;

signals:
    void wakeUpRequested();

private:
    QString m_lockPath;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
