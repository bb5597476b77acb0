/*
 * Stands in for logind on a private bus. PrivateBus runs a dbus-daemon child and reads its
 * address, and FakeLogind serves a FakeLogindObject through ServedObject while the test reads and
 * steers it. The serving thread and the test share every field of the object, so each access takes
 * its mutex. record() logs each request first and answers with an error while refusing. Inhibit
 * answers go out by hand as delayed replies, at once or later from answerWaiting(); each carries
 * the write end of a fresh pipe whose read end stays in m_farEnds.
 */
#include "fakelogind.h"

#include "servedobject.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QMutex>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

PrivateBus::PrivateBus()
{
    if (!installed())
        return;
    // --print-address=1 makes the daemon write its address on descriptor 1, its standard output,
    // as the first line read below; when nothing comes within 5 s the address stays empty.
    m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (m_daemon.waitForReadyRead(5000))
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    m_daemon.kill();
    m_daemon.waitForFinished();
}

bool PrivateBus::installed()
{
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
}

class FakeLogindObject : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // Closes the read ends still kept, one per inhibitor handed out.
    ~FakeLogindObject() override
    {
        for (int fd : std::as_const(m_farEnds))
            ::close(fd);
    }

    mutable QMutex mutex;
    QStringList calls;
    bool refuse = false;
    bool holdAnswers = false;
    QList<QDBusMessage> waiting;
    QList<int> m_farEnds;
    QString connection;

    // Called with the mutex held. The near end travels in the answer; only the far end stays here.
    QDBusMessage answerInhibit(const QDBusMessage &request)
    {
        int ends[2];
        // ends[0] is the read end kept here and ends[1] the write end sent out; if the pipe cannot
        // be made, the caller gets an error reply instead of a descriptor.
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return request.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("no pipe"));
        m_farEnds << ends[0];
        const QDBusMessage answer = request.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1])));
        ::close(ends[1]); // the answer holds its own copy until it is sent
        return answer;
    }

public slots:
    Q_SCRIPTABLE void PowerOff(bool interactive) { record(QStringLiteral("PowerOff(%1)").arg(interactive ? "true" : "false")); }
    Q_SCRIPTABLE void Hibernate(bool interactive) { record(QStringLiteral("Hibernate(%1)").arg(interactive ? "true" : "false")); }
    Q_SCRIPTABLE void Suspend(bool interactive) { record(QStringLiteral("Suspend(%1)").arg(interactive ? "true" : "false")); }
    Q_SCRIPTABLE QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        // A refused request has already had its error reply sent by record().
        if (record(QStringLiteral("Inhibit(%1|%2|%3|%4)").arg(what, who, why, mode)))
            return {};
        QMutexLocker lock(&mutex);
        // The reply is sent by hand, so the empty descriptor returned below never goes out; a held
        // request stays unanswered in `waiting` until answerWaiting().
        setDelayedReply(true);
        if (holdAnswers)
            waiting << message();
        else
            QDBusConnection(connection).send(answerInhibit(message()));
        return {};
    }

private:
    // True when the request was refused.
    bool record(const QString &call)
    {
        QMutexLocker lock(&mutex);
        calls << call;
        // sendErrorReply takes the place of the slot's return value, so whatever the slot returns
        // is dropped.
        if (refuse)
            sendErrorReply(QStringLiteral("org.freedesktop.login1.SleepVerbNotSupported"), QStringLiteral("not here"));
        return refuse;
    }
};

FakeLogind::FakeLogind(const QString &busAddress)
    : m_object(new FakeLogindObject),
      m_served(std::make_unique<ServedObject>(busAddress, QStringLiteral("org.freedesktop.login1"),
                                              QStringLiteral("/org/freedesktop/login1"), m_object))
{
    QMutexLocker lock(&m_object->mutex);
    // Set under the lock, because the serving thread reads it when it answers Inhibit.
    m_object->connection = m_served->connectionName();
}

FakeLogind::~FakeLogind() = default;

bool FakeLogind::registered() const
{
    return m_served->registered();
}

QStringList FakeLogind::calls() const
{
    QMutexLocker lock(&m_object->mutex);
    return m_object->calls;
}

void FakeLogind::setRefuse(bool refuse)
{
    QMutexLocker lock(&m_object->mutex);
    m_object->refuse = refuse;
}

void FakeLogind::setHoldAnswers(bool hold)
{
    QMutexLocker lock(&m_object->mutex);
    m_object->holdAnswers = hold;
}

void FakeLogind::answerWaiting()
{
    QMutexLocker lock(&m_object->mutex);
    // Replies go out in the order the requests came, each with its own new pipe; the list is then
    // emptied so no request is answered twice.
    for (const QDBusMessage &request : std::as_const(m_object->waiting))
        QDBusConnection(m_served->connectionName()).send(m_object->answerInhibit(request));
    m_object->waiting.clear();
}

int FakeLogind::inhibitorCount() const
{
    QMutexLocker lock(&m_object->mutex);
    return m_object->m_farEnds.size();
}

bool FakeLogind::inhibitorOpen(int index) const
{
    QMutexLocker lock(&m_object->mutex);
    // Once every holder of the near end has closed it, the far end reports a hang-up.
    pollfd p = {m_object->m_farEnds.value(index, -1), POLLIN, 0};
    // poll with a zero timeout returns 0 while nothing is ready on the read end, and 1 once a
    // hang-up is reported. An index outside the list gives -1 and so false.
    return p.fd >= 0 && ::poll(&p, 1, 0) == 0;
}

void FakeLogind::announceSleep(bool start)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << start;
    QDBusConnection(m_served->connectionName()).send(signal);
}

#include "fakelogind.moc"
