/*
 * Picks the suspend guard for a bus: the logind guard when the bus is reached, has logind running
 * or startable, and can pass file descriptors; otherwise a NoSuspendGuard carrying the first
 * reason found.
 */
#include "platform/suspendguard.h"

#include "platform/logindsuspendguard.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>

namespace {

bool LogindOnBus(const QDBusConnection &bus)
{
    const QString logind = QStringLiteral("org.freedesktop.login1");
    QDBusConnectionInterface *daemon = bus.interface();
    if (!daemon)
        return false;
    // A failed query counts as not running, and the activatable list is asked next.
    const QDBusReply<bool> running = daemon->isServiceRegistered(logind);
    if (running.isValid() && running.value())
        return true;
    // Not running yet, but the bus would start it on the first request.
    const QDBusReply<QStringList> startable = daemon->activatableServiceNames();
    return startable.isValid() && startable.value().contains(logind);
}

} // namespace

NoSuspendGuard::NoSuspendGuard(const QString &why, QObject *parent)
    : SuspendGuard(parent), m_why(why)
{
}

void NoSuspendGuard::hold(const QString &)
{
    // Every request fails with the stored reason; nothing is taken, so release() has nothing to
    // undo.
    emit failed(m_why);
}

std::unique_ptr<SuspendGuard> CreateSuspendGuard(const QString &busAddress)
{
    // A connection named after its address, so asking again for the same address reuses it.
    const QDBusConnection bus = busAddress.isEmpty()
                                    ? QDBusConnection::systemBus()
                                    : QDBusConnection::connectToBus(busAddress, QStringLiteral("clipwright-guard ") + busAddress);
    if (!bus.isConnected())
        return std::make_unique<NoSuspendGuard>(QStringLiteral("the system bus cannot be reached (%1)").arg(bus.lastError().message()));
    if (!LogindOnBus(bus))
        return std::make_unique<NoSuspendGuard>(QStringLiteral("there is no systemd-logind on the system bus"));
    // logind answers the inhibit request with a descriptor; a bus that cannot carry one would
    // leave nothing to hold.
    if (!(bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing))
        return std::make_unique<NoSuspendGuard>(QStringLiteral("the system bus cannot pass the inhibitor's file descriptor"));
    return std::make_unique<LogindSuspendGuard>(bus);
}
