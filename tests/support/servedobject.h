#pragma once

#include <QString>
#include <QThread>

class QObject;

// Serves an object under a well-known name on a message bus, from a thread of its own, as a
// separate process would; the stand-ins for the desktop's services are built on it.
//
// The order of the ending matters. QtDBus deletes a connection later, on its own thread, and a
// connection that still lists an object then touches it; it learns that an object is gone only
// through the object's destroyed signal while the connection lives. So the object is taken off
// the bus first, deleted while its connection still stands, and only then is the connection
// closed. Each connection has a name of its own, so that a new one never meets an old one that
// QtDBus has not finished closing.
class ServedObject
{
public:
    // Takes ownership of `object`, which must have no parent.
    ServedObject(const QString &busAddress, const QString &service, const QString &path, QObject *object);
    ~ServedObject();
    ServedObject(const ServedObject &) = delete;
    ServedObject &operator=(const ServedObject &) = delete;

    bool registered() const { return m_registered; }
    // The name of the connection, for QDBusConnection(name) on any thread.
    const QString &connectionName() const { return m_connection; }

private:
    QString m_connection;
    QString m_service;
    QString m_path;
    QThread m_thread;
    QObject *m_object;
    bool m_registered = false;
};
