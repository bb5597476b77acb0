#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class QSocketNotifier;

// A stand-in X session manager (XSMP over ICE) living in the test process, so that a program
// started with SESSION_MANAGER=address() can be asked whether the session may end, without
// ending this machine's session. It grants every request to talk to the user, records what its
// clients answer, and cancels the shutdown once a client has refused it, as a real one does.
class FakeSessionManager : public QObject
{
    Q_OBJECT
public:
    FakeSessionManager();
    ~FakeSessionManager() override;

    // The value for SESSION_MANAGER; empty when it could not listen.
    QString address() const { return m_address; }
    int clientCount() const { return int(m_clients.size()); }

    // Tells every client that the session is about to end (a shutdown, users may be asked).
    void askShutdown();
    // What the clients answered since the last askShutdown(), in order: "InteractRequest",
    // "InteractDone(cancel)" or "InteractDone(continue)", "SaveYourselfDone(true)" or "(false)".
    QStringList answers() const { return m_answers; }

    // For the ICE callbacks.
    struct Client;
    void record(const QString &answer) { m_answers << answer; }
    void dropClient(void *sms);
    QList<Client *> m_clients;

private:
    void accept(int listener);
    QStringList m_answers;
    QList<void *> m_listeners;
    void *m_listenerArray = nullptr; // as ICE handed it out, for ICE to free
    int m_listenerCount = 0;
    QList<QSocketNotifier *> m_listenNotifiers;
    QString m_address;
};
