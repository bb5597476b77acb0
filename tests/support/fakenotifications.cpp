/*
 * Serves a FakeNotificationsObject on the given bus through ServedObject. The object answers from
 * the serving thread while the test reads shown() from its own, so it records Notify calls under
 * its mutex. invokeAction() plays the user's choice by sending ActionInvoked on the connection
 * that serves the name.
 */
#include "fakenotifications.h"

#include "servedobject.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>
#include <QVariantMap>

class FakeNotificationsObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    mutable QMutex mutex;
    QStringList capabilities;
    QList<FakeNotifications::Shown> shown;
    uint lastId = 0;

public slots:
    Q_SCRIPTABLE QStringList GetCapabilities()
    {
        QMutexLocker lock(&mutex);
        return capabilities;
    }
    Q_SCRIPTABLE uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                             const QString &body, const QStringList &actions, const QVariantMap &, int)
    {
        QMutexLocker lock(&mutex);
        // A nonzero replacesId is returned as it is; otherwise ids count up from 1. Example: two
        // new notifications get 1 and 2, and a third that replaces 1 returns 1 and is appended as
        // a further entry rather than written over the first.
        const uint id = replacesId ? replacesId : ++lastId;
        shown.append({id, appName, icon, summary, body, actions});
        return id;
    }
    Q_SCRIPTABLE void CloseNotification(uint) {}
};

FakeNotifications::FakeNotifications(const QString &busAddress, const QStringList &capabilities)
    : m_object(new FakeNotificationsObject)
{
    // Set before the object is served, so the first GetCapabilities already sees them.
    m_object->capabilities = capabilities;
    m_served = std::make_unique<ServedObject>(busAddress, QStringLiteral("org.freedesktop.Notifications"),
                                              QStringLiteral("/org/freedesktop/Notifications"), m_object);
}

FakeNotifications::~FakeNotifications() = default;

bool FakeNotifications::registered() const
{
    return m_served->registered();
}

QList<FakeNotifications::Shown> FakeNotifications::shown() const
{
    QMutexLocker lock(&m_object->mutex);
    return m_object->shown;
}

void FakeNotifications::invokeAction(uint id, const QString &key)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"),
                                                     QStringLiteral("ActionInvoked"));
    signal << id << key;
    QDBusConnection(m_served->connectionName()).send(signal);
}

#include "fakenotifications.moc"
