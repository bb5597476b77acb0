/*
 * Sends desktop notifications over D-Bus in two asynchronous steps: notify() asks the service for
 * its capabilities, and only once they arrive does send() build a Notify call that matches them.
 * When an action was offered, the id the service returns is kept in m_actions with its callback.
 * ActionInvoked runs that callback and NotificationClosed forgets it. A non-empty bus address gets
 * a private connection, which the destructor disconnects by name.
 */
#include "platform/desktopnotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUuid>

namespace {
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString OpenKey = QStringLiteral("open");
const QString DefaultKey = QStringLiteral("default");

QDBusConnection openBus(const QString &address, QString &name)
{
    if (address.isEmpty())
        return QDBusConnection::sessionBus();
    // A fresh name each time, so two notifiers on one address neither share a connection nor close
    // each other's.
    name = QStringLiteral("clipwright-notify-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return QDBusConnection::connectToBus(address, name);
}
} // namespace

DesktopNotifier::DesktopNotifier(const QString &busAddress, QObject *parent)
    : QObject(parent), m_bus(openBus(busAddress, m_connectionName))
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint,QString)));
    m_bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint,uint)));
}

DesktopNotifier::~DesktopNotifier()
{
    if (m_bus.isConnected()) {
        m_bus.disconnect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint,QString)));
        m_bus.disconnect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint,uint)));
    }
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

void DesktopNotifier::notify(const QString &summary, const QString &body, const QString &iconFile,
                             const QString &actionLabel, std::function<void()> action)
{
    if (!m_bus.isConnected())
        return;
    // What the service can do decides how the text and the action are sent; a bus without the
    // service answers with an error, and then nothing is shown.
    const QDBusMessage ask = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [=, this](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusPendingReply<QStringList> reply = *call;
                if (!reply.isError())
                    send(reply.value(), summary, body, iconFile, actionLabel, action);
            });
}

void DesktopNotifier::send(const QStringList &capabilities, const QString &summary, const QString &body,
                           const QString &iconFile, const QString &actionLabel, std::function<void()> action)
{
    // A service that reads markup would take "<" or "&" in a folder name for markup.
    const QString text = capabilities.contains(QStringLiteral("body-markup")) ? body.toHtmlEscaped() : body;
    QStringList actions;
    if (action && capabilities.contains(QStringLiteral("actions")))
        actions << DefaultKey << actionLabel << OpenKey << actionLabel;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("clipwright"));
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // Notify's arguments in order: application name, 0 for a new notification rather than a
    // replacement, icon, summary, body, actions, hints, and -1 for the server's default expiry.
    call << QStringLiteral("Clipwright") << uint(0) << iconFile << summary << text << actions << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, action, actions](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        // Only a notification that offered actions is remembered, so m_actions keeps no callback
        // the service can never invoke.
        if (!reply.isError() && !actions.isEmpty())
            m_actions.insert(reply.value(), action);
    });
}

void DesktopNotifier::onActionInvoked(uint id, const QString &key)
{
    const auto it = m_actions.constFind(id);
    if (it == m_actions.constEnd() || (key != OpenKey && key != DefaultKey))
        return;
    // Copied before it runs, so the callback stays alive even if running it changes m_actions.
    const std::function<void()> action = it.value();
    action();
}

void DesktopNotifier::onClosed(uint id, uint)
{
    // The close reason is ignored: however the notification closed, its id no longer leads to a
    // callback.
    m_actions.remove(id);
}
