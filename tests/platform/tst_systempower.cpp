/*
 * Drives the logind power requests against a fake logind on a private D-Bus. initTestCase starts
 * the bus and registers the fake once. Each test builds its own requester from the bus address.
 * The fake's call log and its refuse switch are state that all the tests share.
 */
#include "platform/systempower.h"

#include "fakelogind.h"

#include <QtTest>

class TestSystemPower : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<FakeLogind> m_logind;

private slots:
    void initTestCase()
    {
        // Without a dbus-daemon no private bus can be started, so the whole case is skipped rather
        // than failed.
        if (!PrivateBus::installed())
            QSKIP("dbus-daemon is not installed: the D-Bus requests cannot be exercised here");
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY(!m_bus->address().isEmpty());
        m_logind = std::make_unique<FakeLogind>(m_bus->address());
        QVERIFY(m_logind->registered());
    }
    void cleanupTestCase()
    {
        // The fake is released before the bus it was registered on, which is the reverse of the
        // order they were created in.
        m_logind.reset();
        m_bus.reset();
    }

    void requestsReachLogind()
    {
        auto power = CreateLogindPower(m_bus->address());
        QVERIFY2(power->powerOff(), qPrintable(power->lastError()));
        QVERIFY(power->hibernate());
        QVERIFY(power->suspend());
        // The fake keeps one log for the whole case. This exact list holds only because this slot
        // runs first, since QtTest runs slots in the order they are declared.
        QCOMPARE(m_logind->calls(), (QStringList{"PowerOff(true)", "Hibernate(true)", "Suspend(true)"}));
    }

    void refusalIsReported()
    {
        m_logind->setRefuse(true);
        auto power = CreateLogindPower(m_bus->address());
        QVERIFY(!power->hibernate());
        QVERIFY(power->lastError().contains("SleepVerbNotSupported"));
        // The refuse switch carries over to later tests, so it is cleared here. A failing QVERIFY
        // above returns early and leaves it on.
        m_logind->setRefuse(false);
    }

    void noLogindIsAFailure()
    {
        // A bus without logind on it: the request fails, nothing hangs.
        PrivateBus bare;
        auto power = CreateLogindPower(bare.address());
        QVERIFY(!power->suspend());
        QVERIFY(!power->lastError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSystemPower)
#include "tst_systempower.moc"
