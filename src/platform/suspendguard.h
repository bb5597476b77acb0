#pragma once

#include <QObject>
#include <QString>
#include <memory>

// Keeps the computer from being suspended, hibernated or shut down while it is held. The real
// one is a systemd-logind inhibitor; where there is no logind, a guard that holds nothing and
// says so stands in.
class SuspendGuard : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Asks for the guard; `why` is what a desktop that lists the holders shows the user. The
    // answer comes as taken() or failed(), possibly before hold() returns. Asking again while the
    // guard is held or asked for does nothing.
    virtual void hold(const QString &why) = 0;
    // Lets the guard go at once. An answer still on its way is thrown away when it comes.
    // Nothing happens when the guard is not held.
    virtual void release() = 0;
    virtual bool isHeld() const = 0;

signals:
    void taken();
    // The guard could not be taken; the text says why, for the log.
    void failed(const QString &why);
    // The system is about to sleep all the same (a lid closed, an administrator forcing it).
    void sleepAnnounced();
};

// The systemd-logind guard on the system bus (or on the bus at `busAddress`), or, when that bus
// cannot be reached or has no logind on it, the guard that holds nothing.
std::unique_ptr<SuspendGuard> CreateSuspendGuard(const QString &busAddress = QString());

// Holds nothing: every hold() fails with `why`, the reason there is no real guard.
class NoSuspendGuard : public SuspendGuard
{
    Q_OBJECT
public:
    explicit NoSuspendGuard(const QString &why, QObject *parent = nullptr);
    void hold(const QString &why) override;
    void release() override {}
    bool isHeld() const override { return false; }

private:
    QString m_why;
};
