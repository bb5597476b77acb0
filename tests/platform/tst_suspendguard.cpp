/*
 * Checks that the conversion guard holds a logind shutdown-and-sleep inhibitor exactly while a
 * conversion runs, against a fake logind registered on a private bus. Each test gets a fresh bus
 * and fake logind in init and loses both in cleanup, so inhibitor indexes and call lists start
 * from zero every time. The guard's log signal is read back as plain texts and compared word for
 * word. The same binary also serves as the child process for the termination test: main picks that
 * role from its arguments.
 */
#include "platform/conversionguard.h"
#include "platform/terminationsignals.h"

#include "fakelogind.h"

#include <QtTest>

#include <optional>

namespace {
// Compared exactly, so the newlines on both ends are part of what the guard must emit.
const QString Taken = QStringLiteral("\nShutdown and sleep guard taken.\n");
const QString Released = QStringLiteral("\nShutdown and sleep guard released.\n");

// Collects the first argument of each captured signal, in the order the signals were emitted.
QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

// The other half of sigtermReleasesIt: a process that holds the guard until it is signalled.
int HoldUntilTerminated(const QString &busAddress)
{
    // The guard lives on this stack frame, so once exec returns after the signal, its destruction
    // on the way out is what releases the inhibitor and prints "released" for the parent to read.
    ConversionGuard guard(CreateSuspendGuard(busAddress));
    QObject::connect(&guard, &ConversionGuard::logText, [](const QString &text) {
        QTextStream(stdout) << text.trimmed() << Qt::endl;
    });
    QuitOnTerminationSignals();
    guard.conversionStarted();
    return QCoreApplication::exec();
}
} // namespace

class TestSuspendGuard : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<FakeLogind> m_logind;

    std::unique_ptr<ConversionGuard> makeGuard()
    {
        // Kept on the heap so a test can destroy the guard partway through with reset().
        return std::make_unique<ConversionGuard>(CreateSuspendGuard(m_bus->address()));
    }
    QString expectedInhibit() const
    {
        return "Inhibit(shutdown:sleep|Clipwright|" + ConversionGuard::inhibitReason() + "|block)";
    }

private slots:
    void initTestCase()
    {
        // Skipping here skips every test in the class, since none can run without a bus.
        if (!PrivateBus::installed())
            QSKIP("dbus-daemon is not installed: the logind requests cannot be exercised here");
    }
    void init()
    {
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY(!m_bus->address().isEmpty());
        m_logind = std::make_unique<FakeLogind>(m_bus->address());
        QVERIFY(m_logind->registered());
    }
    void cleanup()
    {
        // Reverse of creation: the fake logind goes before the bus it registered on.
        m_logind.reset();
        m_bus.reset();
    }

    void heldExactlyWhileConverting()
    {
        auto guard = makeGuard();
        QSignalSpy log(guard.get(), &ConversionGuard::logText);
        // Before any conversion starts, not a single request may reach logind.
        QTest::qWait(100); // time enough for a stray request to arrive
        QCOMPARE(m_logind->calls(), QStringList());

        guard->conversionStarted();
        // Starting twice must still take one inhibitor: the checks below expect one call and a
        // count of 1.
        guard->conversionStarted();
        // The request is asynchronous, so this polls until the answer has arrived.
        QTRY_VERIFY(guard->isHeld());
        QCOMPARE(m_logind->calls(), QStringList{expectedInhibit()});
        QCOMPARE(m_logind->inhibitorCount(), 1);
        QVERIFY(m_logind->inhibitorOpen(0));

        guard->conversionStopped();
        QVERIFY(!guard->isHeld());
        QVERIFY(!m_logind->inhibitorOpen(0));
        QCOMPARE(texts(log), (QStringList{Taken, Released}));

        // A second run takes a fresh one.
        guard->conversionStarted();
        // A fresh inhibitor means the count grows to 2, and the new one sits at index 1.
        QTRY_VERIFY(guard->isHeld());
        QCOMPARE(m_logind->inhibitorCount(), 2);
        QVERIFY(m_logind->inhibitorOpen(1));
    }

    void releasedEveryWay_data()
    {
        QTest::addColumn<bool>("answerLate");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("expectedLog");
        QTest::newRow("run ends") << false << "stop" << QStringList{Taken, Released};
        QTest::newRow("run ends, told twice") << false << "stop twice" << QStringList{Taken, Released};
        QTest::newRow("guard destroyed") << false << "destroy" << QStringList{Taken, Released};
        QTest::newRow("run ends before logind answers") << true << "stop" << QStringList();
        QTest::newRow("guard destroyed before logind answers") << true << "destroy" << QStringList();
    }
    void releasedEveryWay()
    {
        QFETCH(bool, answerLate);
        QFETCH(QString, how);
        QFETCH(QStringList, expectedLog);
        // With answers held back, the guard is stopped or destroyed while its request is still
        // pending; the inhibitor handed out afterwards must still end up closed, and nothing is
        // logged.
        m_logind->setHoldAnswers(answerLate);
        auto guard = makeGuard();
        QSignalSpy log(guard.get(), &ConversionGuard::logText);
        guard->conversionStarted();
        if (answerLate)
            QTRY_COMPARE(m_logind->calls().size(), 1);
        else
            QTRY_VERIFY(guard->isHeld());

        if (how == "destroy") {
            guard.reset();
        } else {
            guard->conversionStopped();
            if (how == "stop twice")
                guard->conversionStopped();
        }
        if (answerLate) {
            m_logind->answerWaiting();
            QTRY_COMPARE(m_logind->inhibitorCount(), 1);
            QTRY_VERIFY(!m_logind->inhibitorOpen(0));
            // Lets the guard handle the late answer before isHeld is checked.
            QCoreApplication::processEvents();
            if (guard)
                QVERIFY(!guard->isHeld());
        } else {
            QVERIFY(!m_logind->inhibitorOpen(0));
        }
        QCOMPARE(texts(log), expectedLog);
    }

    void toolsStartedMeanwhileDoNotKeepIt()
    {
        auto guard = makeGuard();
        guard->conversionStarted();
        QTRY_VERIFY(guard->isHeld());
        QProcess tool;
        // A process started while the inhibitor is held must not keep it open once the guard lets
        // go.
        tool.start("sleep", {"30"});
        QVERIFY(tool.waitForStarted());
        guard->conversionStopped();
        QVERIFY(!m_logind->inhibitorOpen(0));
        tool.kill();
        tool.waitForFinished();
    }

    void refusalIsLogged()
    {
        // A refused request is logged once; stopping afterwards adds no Released text, since
        // nothing was taken.
        m_logind->setRefuse(true);
        auto guard = makeGuard();
        QSignalSpy log(guard.get(), &ConversionGuard::logText);
        guard->conversionStarted();
        QTRY_COMPARE(log.size(), 1);
        QCOMPARE(texts(log).at(0), "\nShutdown and sleep guard not taken: org.freedesktop.login1.SleepVerbNotSupported: not here\n");
        QVERIFY(!guard->isHeld());
        guard->conversionStopped();
        QCOMPARE(log.size(), 1);
    }

    void withoutLogindItSaysSo_data()
    {
        QTest::addColumn<bool>("busRuns");
        QTest::addColumn<QString>("because");
        QTest::newRow("bus without logind") << true << "there is no systemd-logind on the system bus";
        QTest::newRow("no bus") << false << "the system bus cannot be reached";
    }
    void withoutLogindItSaysSo()
    {
        QFETCH(bool, busRuns);
        QFETCH(QString, because);
        std::optional<PrivateBus> bare;
        if (busRuns)
            bare.emplace();
        // With no running bus, an address under the temp folder is used instead.
        const QString address = busRuns ? bare->address() : "unix:path=" + QDir::temp().filePath("no-such-bus-socket");
        ConversionGuard guard(CreateSuspendGuard(address));
        QSignalSpy log(&guard, &ConversionGuard::logText);
        guard.conversionStarted();
        QTRY_COMPARE(log.size(), 1);
        const QString text = texts(log).at(0);
        QVERIFY2(text.startsWith("\nShutdown and sleep guard not taken: " + because), qPrintable(text));
        QVERIFY(!guard.isHeld());
        guard.conversionStopped();
        QCOMPARE(log.size(), 1);
    }

    void sleepAnnouncementReachesIt()
    {
        auto guard = makeGuard();
        QSignalSpy announced(guard.get(), &ConversionGuard::sleepAnnounced);
        // The guard's subscription reaches the bus on its own time: announce until it is heard.
        QTRY_VERIFY((m_logind->announceSleep(true), announced.size() >= 1));
        // The polling above may have sent several announcements; waiting lets them all arrive
        // before the baseline is counted.
        QTest::qWait(200);
        const int before = announced.size();
        // Waking again (false) is no announcement; signals arrive in the order sent.
        m_logind->announceSleep(false);
        m_logind->announceSleep(true);
        QTRY_VERIFY(announced.size() > before);
        QTest::qWait(100);
        // Exactly one more: the false announcement must not be counted.
        QCOMPARE(announced.size(), before + 1);
    }

    void sigtermReleasesIt()
    {
        QProcess child;
        // Runs this same binary with the flag that makes main hold the guard until it is
        // terminated.
        child.start(QCoreApplication::applicationFilePath(), {"--hold-until-terminated", m_bus->address()});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        // Output is gathered until "taken" shows up, which means the child now holds the
        // inhibitor.
        QTRY_VERIFY((out += child.readAllStandardOutput()).contains("taken"));
        QVERIFY(m_logind->inhibitorOpen(0));

        child.terminate();
        QVERIFY(child.waitForFinished(5000));
        // It left through its normal exit, letting go on the way.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        out += child.readAllStandardOutput();
        QVERIFY2(out.contains("released"), out.constData());
        QVERIFY(!m_logind->inhibitorOpen(0));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Only this exact form of arguments selects the child role; anything else runs the tests.
    if (argc == 3 && qstrcmp(argv[1], "--hold-until-terminated") == 0)
        return HoldUntilTerminated(QString::fromLocal8Bit(argv[2]));
    TestSuspendGuard test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_suspendguard.moc"
