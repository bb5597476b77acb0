#pragma once

#include <QProcess>
#include <QStringList>

#include <memory>

class FakeLogindObject;
class ServedObject;

// A message bus of the test's own (a dbus-daemon child), so that system services can be stood in
// for without touching this machine's system bus. address() is empty when it could not start.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    QString address() const { return m_address; }
    static bool installed();

private:
    QProcess m_daemon;
    QString m_address;
};

// A stand-in for systemd-logind on a private bus, so that the real D-Bus requests can be sent and
// seen without turning this machine off. It records every request, hands out inhibitor
// descriptors whose far end it keeps (so a test sees when the holder closes them), and announces
// sleep on request. It answers from a thread of its own, as a separate process would.
class FakeLogind
{
public:
    explicit FakeLogind(const QString &busAddress);
    ~FakeLogind();
    bool registered() const;

    // "PowerOff(true)", "Inhibit(shutdown:sleep|Clipwright|why|block)", ... in the order received.
    QStringList calls() const;
    // Every request is answered with an error.
    void setRefuse(bool refuse);
    // Inhibit requests wait unanswered until answerWaiting().
    void setHoldAnswers(bool hold);
    void answerWaiting();

    // The inhibitors handed out so far, and whether the holder still has the one at `index` open.
    int inhibitorCount() const;
    bool inhibitorOpen(int index) const;

    // Sends logind's PrepareForSleep signal.
    void announceSleep(bool start);

private:
    FakeLogindObject *m_object; // owned by m_served
    std::unique_ptr<ServedObject> m_served;
};
