/*
 * Sets up an accessibility session for a test on a private session bus from PrivateBus, from which
 * start() obtains the accessibility bus address. environment() gives the program under test the
 * session bus, and gives the reader script the accessibility bus as well. read() runs the reader
 * script with that environment and parses its output as JSON. missingPart() names the first tool a
 * test would skip for.
 */
#include "screenreader.h"

#include "desktop.h"
#include "testsupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QUuid>

ScreenReaderSession::ScreenReaderSession()
    : m_connection(QStringLiteral("a11y-session-") + QUuid::createUuid().toString(QUuid::Id128))
{
}

ScreenReaderSession::~ScreenReaderSession()
{
    QDBusConnection::disconnectFromBus(m_connection);
}

QString ScreenReaderSession::missingPart()
{
    // scripts/install-deps.sh installs these; without one the reading cannot be made here.
    const QString missing = Desktop::missingProgram(
        {"dbus-daemon", "openbox", "xdotool", "/usr/libexec/at-spi-bus-launcher", "/usr/bin/python3"});
    if (!missing.isEmpty())
        return missing;
    // The bindings are checked by importing them with /usr/bin/python3.
    if (QProcess::execute("/usr/bin/python3", {"-c", "import pyatspi"}) != 0)
        return QStringLiteral("python3-pyatspi");
    return QString();
}

bool ScreenReaderSession::start(QString *error)
{
    if (m_bus.address().isEmpty()) {
        *error = QStringLiteral("no private session bus (dbus-daemon)");
        return false;
    }
    // The session bus starts the accessibility bus on request, as a desktop session does.
    QDBusConnection session = QDBusConnection::connectToBus(m_bus.address(), m_connection);
    const QDBusReply<QString> address = session.call(
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"), QDBus::Block, 20000);
    if (!address.isValid()) {
        *error = QStringLiteral("no accessibility bus (at-spi2-core): ") + address.error().message();
        return false;
    }
    m_a11yBus = address.value();
    return true;
}

QProcessEnvironment ScreenReaderSession::environment(QProcessEnvironment env, bool reader) const
{
    // The program finds the accessibility bus through the session bus, as in a desktop session.
    env.insert("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
    // Removed so the program under test must ask the session bus; only the reader gets the address
    // directly.
    env.remove("AT_SPI_BUS_ADDRESS");
    if (reader)
        env.insert("AT_SPI_BUS_ADDRESS", m_a11yBus);
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    return env;
}

QProcessEnvironment ScreenReaderSession::programEnvironment(const QString &home, const QString &runtime) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "xcb");
    return environment(env);
}

QJsonDocument ScreenReaderSession::read(const QProcessEnvironment &base, const QStringList &args) const
{
    QProcess reader;
    reader.setProcessEnvironment(environment(base, true));
    // The system's Python, which has the AT-SPI bindings.
    reader.start(TestSupport::sourceDir() + "/tests/ui/atspi_read.py", args);
    reader.waitForFinished(120000);
    const QByteArray out = reader.readAllStandardOutput();
    // When the reader fails, its standard error is logged; output that is not JSON yields a null
    // document.
    if (reader.exitCode() != 0)
        qWarning("reader: %s", reader.readAllStandardError().constData());
    return QJsonDocument::fromJson(out);
}
