#include "platform/systempower.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QThread>
#include <QtTest>

// A stand-in for systemd-logind on a private message bus, so the real D-Bus requests can be
// sent and seen without turning this machine off.
class FakeLogind : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QStringList calls;
    bool refuse = false;

public slots:
    Q_SCRIPTABLE void PowerOff(bool interactive) { record("PowerOff", interactive); }
    Q_SCRIPTABLE void Hibernate(bool interactive) { record("Hibernate", interactive); }
    Q_SCRIPTABLE void Suspend(bool interactive) { record("Suspend", interactive); }

private:
    void record(const char *what, bool interactive)
    {
        calls << QStringLiteral("%1(%2)").arg(what, interactive ? "true" : "false");
        if (refuse)
            sendErrorReply("org.freedesktop.login1.SleepVerbNotSupported", "not here");
    }
};

class TestSystemPower : public QObject
{
    Q_OBJECT
private:
    QProcess m_bus;
    QString m_address;
    QThread m_thread;
    FakeLogind *m_logind = nullptr;

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            QSKIP("dbus-daemon is not installed: the D-Bus requests cannot be exercised here");
        m_bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        QVERIFY(m_bus.waitForReadyRead(5000));
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());

        // The fake service answers from a thread of its own, as a separate process would.
        m_logind = new FakeLogind;
        m_logind->moveToThread(&m_thread);
        m_thread.start();
        QDBusConnection service = QDBusConnection::connectToBus(m_address, "fake-logind");
        QVERIFY(service.isConnected());
        QVERIFY(service.registerService("org.freedesktop.login1"));
        QVERIFY(service.registerObject("/org/freedesktop/login1", m_logind, QDBusConnection::ExportScriptableSlots));
    }
    void cleanupTestCase()
    {
        m_thread.quit();
        m_thread.wait();
        delete m_logind;
        m_bus.kill();
        m_bus.waitForFinished();
    }

    void requestsReachLogind()
    {
        auto power = CreateLogindPower(m_address);
        QVERIFY2(power->powerOff(), qPrintable(power->lastError()));
        QVERIFY(power->hibernate());
        QVERIFY(power->suspend());
        QCOMPARE(m_logind->calls, (QStringList{"PowerOff(true)", "Hibernate(true)", "Suspend(true)"}));
    }

    void refusalIsReported()
    {
        m_logind->refuse = true;
        auto power = CreateLogindPower(m_address);
        QVERIFY(!power->hibernate());
        QVERIFY(power->lastError().contains("SleepVerbNotSupported"));
        m_logind->refuse = false;
    }

    void noLogindIsAFailure()
    {
        // A bus without logind on it: the request fails, nothing hangs.
        QProcess bus;
        bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        QVERIFY(bus.waitForReadyRead(5000));
        auto power = CreateLogindPower(QString::fromUtf8(bus.readLine()).trimmed());
        QVERIFY(!power->suspend());
        QVERIFY(!power->lastError().isEmpty());
        bus.kill();
        bus.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestSystemPower)
#include "tst_systempower.moc"
