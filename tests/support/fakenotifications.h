#pragma once

#include <QStringList>

#include <memory>

class FakeNotificationsObject;
class ServedObject;

// A stand-in for the desktop's notification service (org.freedesktop.Notifications) on a
// private bus: it records every notification it is asked to show and can play the user
// choosing one of its actions. It answers from a thread of its own, as a separate process would.
class FakeNotifications
{
public:
    struct Shown
    {
        uint id = 0;
        QString appName, icon, summary, body;
        QStringList actions; // key, label, key, label …
    };

    explicit FakeNotifications(const QString &busAddress, const QStringList &capabilities = {"body", "actions"});
    ~FakeNotifications();
    bool registered() const;

    QList<Shown> shown() const;
    // Sends ActionInvoked for notification `id` with the action `key`.
    void invokeAction(uint id, const QString &key);

private:
    FakeNotificationsObject *m_object; // owned by m_served
    std::unique_ptr<ServedObject> m_served;
};
