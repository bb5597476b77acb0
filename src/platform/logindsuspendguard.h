#pragma once

#include "platform/suspendguard.h"

#include <QDBusConnection>

class QDBusPendingCallWatcher;

// A systemd-logind "block" inhibitor for shutdown and sleep. logind keeps it while we hold the
// descriptor it hands out, and drops it when the descriptor closes, however this process ends.
// The request is sent without waiting, so a slow logind never stalls the window.
class LogindSuspendGuard : public SuspendGuard
{
    Q_OBJECT
public:
    // `bus` is connected and has logind on it.
    explicit LogindSuspendGuard(const QDBusConnection &bus, QObject *parent = nullptr);
    ~LogindSuspendGuard() override;

    void hold(const QString &why) override;
    void release() override;
    bool isHeld() const override { return m_fd >= 0; }

private slots:
    void onPrepareForSleep(bool start);

private:
    void answered(QDBusPendingCallWatcher *call);

    QDBusConnection m_bus;
    QDBusPendingCallWatcher *m_asking = nullptr;
    int m_fd = -1;
};
