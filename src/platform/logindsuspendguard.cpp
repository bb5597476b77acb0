#include "platform/logindsuspendguard.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

namespace {
const QString Service = QStringLiteral("org.freedesktop.login1");
const QString Path = QStringLiteral("/org/freedesktop/login1");
const QString Interface = QStringLiteral("org.freedesktop.login1.Manager");
}

LogindSuspendGuard::LogindSuspendGuard(const QDBusConnection &bus, QObject *parent)
    : SuspendGuard(parent), m_bus(bus)
{
    m_bus.connect(Service, Path, Interface, QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
}

LogindSuspendGuard::~LogindSuspendGuard()
{
    release();
    m_bus.disconnect(Service, Path, Interface, QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
}

void LogindSuspendGuard::hold(const QString &why)
{
    if (m_fd >= 0 || m_asking)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Inhibit"));
    call << QStringLiteral("shutdown:sleep") << QStringLiteral("Clipwright") << why << QStringLiteral("block");
    m_asking = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 10000), this);
    connect(m_asking, &QDBusPendingCallWatcher::finished, this, &LogindSuspendGuard::answered);
}

void LogindSuspendGuard::answered(QDBusPendingCallWatcher *call)
{
    call->deleteLater();
    if (call != m_asking)
        return;
    m_asking = nullptr;
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
    if (reply.isError()) {
        emit failed(reply.error().name() + QStringLiteral(": ") + reply.error().message());
        return;
    }
    // The descriptor is taken out of the reply, so that closing ours is what ends the inhibitor,
    // and it is kept from the tools we start, which would otherwise hold it on after us.
    const int fd = reply.value().takeFileDescriptor();
    if (fd < 0) {
        emit failed(QStringLiteral("logind answered without an inhibitor"));
        return;
    }
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    m_fd = fd;
    emit taken();
}

void LogindSuspendGuard::release()
{
    if (m_asking) {
        // Dropping the pending call drops its answer, and the descriptor in it, when it comes.
        delete m_asking;
        m_asking = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void LogindSuspendGuard::onPrepareForSleep(bool start)
{
    // The same signal with false says the system has woken again.
    if (start)
        emit sleepAnnounced();
}
