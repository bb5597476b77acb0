/*
 * Runs an XSMP session manager over ICE inside the Qt event loop. The constructor listens for
 * connections and watches each listening socket. accept() turns each new ICE connection into a
 * Client whose socket notifier feeds messages to IceProcessMessages, which calls the SMlib
 * callbacks set up in newClient(). Those callbacks find their Client by the SMS connection and
 * record answers into the manager. askShutdown() sends SaveYourself to each registered client, and
 * saveYourselfDone() ends the round by either cancelling the shutdown or completing the save.
 */
#include "fakesessionmanager.h"

#include <QSocketNotifier>
#include <QTimer>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdlib>
#include <cstring>

struct FakeSessionManager::Client
{
    SmsConn sms = nullptr;
    IceConn ice = nullptr;
    QSocketNotifier *notifier = nullptr;
    bool cancelled = false;
};

namespace {

// Without authentication data a peer is let in by where it comes from: this machine's own
// transport only.
Bool allowLocalPeers(char *peer)
{
    // Only network ids beginning with "local/" (6 characters) pass; a null peer is refused.
    return peer && std::strncmp(peer, "local/", 6) == 0;
}

// ICE's own handler ends the process when a peer goes away; here a peer leaving is normal.
void ignoreIoError(IceConn)
{
}

// Linear search; null when the SMS connection belongs to no listed client.
FakeSessionManager::Client *clientOf(FakeSessionManager *manager, SmsConn sms)
{
    for (FakeSessionManager::Client *c : std::as_const(manager->m_clients)) {
        if (c->sms == sms)
            return c;
    }
    return nullptr;
}

Status registerClient(SmsConn sms, SmPointer data, char *previousId)
{
    std::free(previousId);
    char *id = SmsGenerateClientID(sms);
    // The previous id is freed unused, so each registration gets a new id; the fixed id is used
    // only when generation fails, and the generated one is freed after the reply.
    SmsRegisterClientReply(sms, id ? id : const_cast<char *>("1clipwright-test-client"));
    std::free(id);
    Q_UNUSED(data);
    return 1;
}

void interactRequest(SmsConn sms, SmPointer data, int)
{
    static_cast<FakeSessionManager *>(data)->record(QStringLiteral("InteractRequest"));
    // Every request to interact is granted at once.
    SmsInteract(sms);
}

void interactDone(SmsConn sms, SmPointer data, Bool cancelShutdown)
{
    auto *manager = static_cast<FakeSessionManager *>(data);
    manager->record(cancelShutdown ? QStringLiteral("InteractDone(cancel)") : QStringLiteral("InteractDone(continue)"));
    // The flag stays set once any InteractDone cancels, until saveYourselfDone() reads and resets
    // it.
    if (FakeSessionManager::Client *c = clientOf(manager, sms))
        c->cancelled = c->cancelled || cancelShutdown;
}

void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool)
{
}

void saveYourselfPhase2Request(SmsConn sms, SmPointer)
{
    SmsSaveYourselfPhase2(sms);
}

void saveYourselfDone(SmsConn sms, SmPointer data, Bool success)
{
    auto *manager = static_cast<FakeSessionManager *>(data);
    manager->record(success ? QStringLiteral("SaveYourselfDone(true)") : QStringLiteral("SaveYourselfDone(false)"));
    FakeSessionManager::Client *c = clientOf(manager, sms);
    // A refused shutdown is called off for the client; an accepted one is left there (a real
    // session would end now), so the client simply goes on.
    if (c && (c->cancelled || !success)) {
        c->cancelled = false;
        SmsShutdownCancelled(sms);
    } else {
        SmsSaveComplete(sms);
    }
}

void closeConnection(SmsConn sms, SmPointer data, int count, char **reasons)
{
    SmFreeReasons(count, reasons);
    // Only the SMS side is dropped here; the ICE connection and the Client record go when the
    // notifier sees the connection end.
    static_cast<FakeSessionManager *>(data)->dropClient(sms);
}

void setProperties(SmsConn, SmPointer, int count, SmProp **props)
{
    // Properties are not kept: each one and the array are freed as they arrive.
    for (int i = 0; i < count; ++i)
        SmFreeProperty(props[i]);
    std::free(props);
}

void deleteProperties(SmsConn, SmPointer, int count, char **names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn sms, SmPointer)
{
    SmsReturnProperties(sms, 0, nullptr);
}

Status newClient(SmsConn sms, SmPointer data, unsigned long *mask, SmsCallbacks *cb, char **)
{
    auto *manager = static_cast<FakeSessionManager *>(data);
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
            | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
            | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
            | SmsGetPropertiesProcMask;
    // Each callback gets the manager as its data and casts it back.
    cb->register_client = {registerClient, data};
    cb->interact_request = {interactRequest, data};
    cb->interact_done = {interactDone, data};
    cb->save_yourself_request = {saveYourselfRequest, data};
    cb->save_yourself_phase2_request = {saveYourselfPhase2Request, data};
    cb->save_yourself_done = {saveYourselfDone, data};
    cb->close_connection = {closeConnection, data};
    cb->set_properties = {setProperties, data};
    cb->delete_properties = {deleteProperties, data};
    cb->get_properties = {getProperties, data};
    // accept() made the Client with only its ICE connection; it gets its SMS connection here,
    // matched by the ICE connection underneath.
    for (FakeSessionManager::Client *c : std::as_const(manager->m_clients)) {
        if (!c->sms && SmsGetIceConnection(sms) == c->ice)
            c->sms = sms;
    }
    return 1;
}

} // namespace

FakeSessionManager::FakeSessionManager()
{
    // Installed before anything connects, so a peer going away cannot end the test process.
    IceSetIOErrorHandler(ignoreIoError);
    char error[256] = {};
    // On any failure the constructor stops early and address() stays empty.
    if (!SmsInitialize(const_cast<char *>("clipwright-tests"), const_cast<char *>("1.0"), newClient, this,
                       allowLocalPeers, sizeof error, error))
        return;
    int count = 0;
    IceListenObj *listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error) || count == 0)
        return;
    m_listenerArray = listeners;
    m_listenerCount = count;
    for (int i = 0; i < count; ++i) {
        IceSetHostBasedAuthProc(listeners[i], allowLocalPeers);
        m_listeners << listeners[i];
        auto *n = new QSocketNotifier(IceGetListenConnectionNumber(listeners[i]), QSocketNotifier::Read, this);
        // The captured index is what accept() uses to find the listener in m_listeners.
        connect(n, &QSocketNotifier::activated, this, [this, i] { accept(i); });
        m_listenNotifiers << n;
    }
    // Clients are pointed at this machine's own transport only.
    QStringList local;
    char *ids = IceComposeNetworkIdList(count, listeners);
    // Example: the list "local/a:/x,tcp/a:1" leaves "local/a:/x" as the address.
    for (const QString &id : QString::fromLatin1(ids).split(QLatin1Char(','))) {
        if (id.startsWith(QLatin1String("local/")))
            local << id;
    }
    std::free(ids);
    m_address = local.join(QLatin1Char(','));
}

FakeSessionManager::~FakeSessionManager()
{
    for (Client *c : std::as_const(m_clients)) {
        delete c->notifier;
        if (c->sms)
            SmsCleanUp(c->sms);
        // With shutdown negotiation off, closing does not wait on the peer.
        IceSetShutdownNegotiation(c->ice, False);
        IceCloseConnection(c->ice);
        delete c;
    }
    qDeleteAll(m_listenNotifiers);
    if (m_listenerArray)
        IceFreeListenObjs(m_listenerCount, static_cast<IceListenObj *>(m_listenerArray));
}

void FakeSessionManager::accept(int listener)
{
    IceAcceptStatus status;
    IceConn ice = IceAcceptConnection(static_cast<IceListenObj>(m_listeners.at(listener)), &status);
    if (!ice || status != IceAcceptSuccess)
        return;
    auto *c = new Client;
    c->ice = ice;
    c->notifier = new QSocketNotifier(IceConnectionNumber(ice), QSocketNotifier::Read, this);
    m_clients << c;
    connect(c->notifier, &QSocketNotifier::activated, this, [this, c] {
        // The notifier is only deleted later, so it may still fire after its Client is gone; this
        // check keeps that from reaching freed memory.
        if (!m_clients.contains(c))
            return;
        const IceProcessMessagesStatus s = IceProcessMessages(c->ice, nullptr, nullptr);
        // On an I/O error the SMS side is dropped and the ICE connection closed here; on
        // ConnectionClosed ICE has already closed it, so only the record and its notifier are
        // released.
        if (s == IceProcessMessagesIOError) {
            dropClient(c->sms);
            IceSetShutdownNegotiation(c->ice, False);
            IceCloseConnection(c->ice);
            if (m_clients.removeOne(c)) {
                c->notifier->deleteLater();
                delete c;
            }
        } else if (s == IceProcessMessagesConnectionClosed && m_clients.removeOne(c)) {
            c->notifier->deleteLater();
            delete c;
        }
    });
}

void FakeSessionManager::dropClient(void *sms)
{
    Client *c = clientOf(this, static_cast<SmsConn>(sms));
    // A null or unknown connection is ignored. Afterwards askShutdown() skips this client, though
    // its ICE connection stays until it ends.
    if (!c || !sms)
        return;
    SmsCleanUp(c->sms);
    c->sms = nullptr;
}

void FakeSessionManager::askShutdown()
{
    // Answers from earlier rounds are dropped, and clients whose SMS connection is not set up yet,
    // or already dropped, are not asked.
    m_answers.clear();
    for (Client *c : std::as_const(m_clients)) {
        if (c->sms)
            SmsSaveYourself(c->sms, SmSaveBoth, True, SmInteractStyleAny, False);
    }
}
