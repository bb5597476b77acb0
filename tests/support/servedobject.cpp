/*
 * Puts a parentless object on its own thread and registers it on a freshly named bus connection.
 * Destruction undoes this in reverse: it unregisters, stops the thread, deletes the object, then
 * disconnects.
 */
#include "servedobject.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QUuid>

ServedObject::ServedObject(const QString &busAddress, const QString &service, const QString &path, QObject *object)
    : m_connection(QStringLiteral("served-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_service(service),
      m_path(path),
      m_object(object)
{
    // The object is moved before it is exported, so calls the bus delivers reach it on its own
    // thread rather than the test's.
    m_object->moveToThread(&m_thread);
    m_thread.start();
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, m_connection);
    // The steps short-circuit: a failed connection or a taken name skips the later steps. The
    // constructor still completes, and the caller checks registered().
    m_registered = bus.isConnected() && bus.registerService(service)
                   && bus.registerObject(path, m_object, QDBusConnection::ExportScriptableSlots);
}

ServedObject::~ServedObject()
{
    {
        // Scoped so that this handle is released before disconnectFromBus below.
        QDBusConnection bus(m_connection);
        bus.unregisterObject(m_path);
        if (bus.isConnected())
            bus.unregisterService(m_service);
    }
    // Requests already on their way to the object are dropped with it.
    m_thread.quit();
    // Waiting for the thread to finish means no slot is still running when the object is deleted.
    m_thread.wait();
    delete m_object;
    QDBusConnection::disconnectFromBus(m_connection);
}
