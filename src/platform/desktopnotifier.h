#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <functional>

class QDBusPendingCallWatcher;

// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications) on the session bus, or on the bus at a given address. Where no
// service runs, nothing is shown and nothing fails. The service's own look and placement apply.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotifier(const QString &busAddress = QString(), QObject *parent = nullptr);
    ~DesktopNotifier() override;

    // Shows `summary` and `body` (plain text) with the program's icon `iconFile`. With an
    // action, the service offers a button `actionLabel`; choosing it, or the notification
    // itself, calls `action`.
    void notify(const QString &summary, const QString &body, const QString &iconFile,
                const QString &actionLabel = QString(), std::function<void()> action = {});

private slots:
    void onActionInvoked(uint id, const QString &key);
    void onClosed(uint id, uint reason);

private:
    void send(const QStringList &capabilities, const QString &summary, const QString &body, const QString &iconFile,
              const QString &actionLabel, std::function<void()> action);

    QString m_connectionName; // a private bus's connection, named before it is opened
    QDBusConnection m_bus;
    QHash<uint, std::function<void()>> m_actions; // by notification id, while it is shown
};
