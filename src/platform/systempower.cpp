/*
 * Carries out each power request by calling the logind Manager method of the same name, finding
 * the bus anew on each call and keeping the text of the last failure for lastError().
 */
#include "platform/systempower.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace {

class LogindPower : public SystemPower
{
public:
    explicit LogindPower(const QString &busAddress) : m_busAddress(busAddress) {}

    bool powerOff() override { return call(QStringLiteral("PowerOff")); }
    bool hibernate() override { return call(QStringLiteral("Hibernate")); }
    bool suspend() override { return call(QStringLiteral("Suspend")); }
    QString lastError() const override { return m_error; }

private:
    bool call(const QString &method)
    {
        // The bus is looked up on each call rather than kept, so a bus that was down when the
        // object was made can still be used later.
        QDBusConnection bus = m_busAddress.isEmpty()
                                  ? QDBusConnection::systemBus()
                                  : QDBusConnection::connectToBus(m_busAddress, QStringLiteral("clipwright-power ") + m_busAddress);
        if (!bus.isConnected()) {
            m_error = QStringLiteral("no system bus: ") + bus.lastError().message();
            return false;
        }
        QDBusInterface logind(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                              QStringLiteral("org.freedesktop.login1.Manager"), bus);
        // The single true argument is logind's interactive flag, letting its policy ask the user;
        // the call blocks until logind answers.
        const QDBusMessage reply = logind.call(method, true);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            m_error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
            return false;
        }
        // A success clears the old text, so lastError() speaks only of the latest request.
        m_error.clear();
        return true;
    }

    QString m_busAddress;
    QString m_error;
};

} // namespace

std::unique_ptr<SystemPower> CreateLogindPower(const QString &busAddress)
{
    return std::make_unique<LogindPower>(busAddress);
}
