#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <memory>

// One running copy per user: the first copy holds a lock file and listens on a local socket;
// a later copy finds the lock taken, sends the files it was given and the wake-up message
// (0x1400), and ends. Both live in a folder private to the account, the socket is for the owner
// only, and the running copy hangs up on a peer of another account, so no other account can
// hold or answer for them, or hand the running copy files.
//
// The messages are lines: "FILE <path>" for each file, the path's UTF-8 bytes percent-encoded
// (so a name with a line break stays one line), then the wake-up line "5120".
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // `folder` holds the lock and the socket; by default the account's private runtime folder
    // (PrivateRuntimeFolder).
    explicit SingleInstance(const QString &folder = QString(), QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        Claimed,      // this is the first copy; it now listens for wake-ups
        AnotherCopy,  // a copy of ours holds the lock: wake it
        Failed,       // neither: problem() says why
    };
    // A lock left by a copy that crashed does not count; a lock or socket that another account
    // owns is never taken for ours.
    Claim claim();
    // Sends `files` (absolute paths, in order) and the wake-up message to the running copy;
    // false (and problem() says why) when none answered.
    bool wakeRunningCopy(const QStringList &files = {});

    QString lockPath() const { return m_lockPath; }
    QString socketPath() const { return m_socketPath; }
    QString problem() const { return m_problem; }

    static constexpr int WakeUpMessage = 0x1400;

    // The longest line the running copy takes; a longer one ends the connection.
    static constexpr int MaxLineBytes = 64 * 1024;

signals:
    // A second copy was started with files: they come before its wake-up.
    void filesRequested(const QStringList &files);
    void wakeUpRequested();

private:
    QString m_lockPath;
    QString m_socketPath;
    QString m_problem;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
