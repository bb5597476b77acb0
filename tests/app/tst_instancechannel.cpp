/*
 * Tests SingleInstance end to end within one process. init makes a first instance in a temporary
 * folder and claims it. Each test then either starts a second instance, which finds the claim
 * taken and sends files with wakeRunningCopy, or writes to the first instance's socket directly.
 * What arrives is recorded from the filesRequested and wakeUpRequested signals and compared in
 * order. cleanup destroys the first instance before the next init claims the same folder again.
 */
#include "platform/singleinstance.h"

#include <QLocalSocket>
#include <QtTest>

#include <sys/stat.h>

// The channel between a second start and the running copy, both ends in this process: the
// files come over whole and in order, whatever their names hold.
class TestInstanceChannel : public QObject
{
    Q_OBJECT
private:
    // The folder is shared by every test, and each init claims it anew.
    QTemporaryDir m_dir;
    std::unique_ptr<SingleInstance> m_first;

private slots:
    void init()
    {
        m_first = std::make_unique<SingleInstance>(m_dir.path());
        QCOMPARE(m_first->claim(), SingleInstance::Claim::Claimed);
    }
    void cleanup() { m_first.reset(); }

    void socketForTheOwnerOnly()
    {
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(m_first->socketPath()).constData(), &st), 0);
        // No group or other permission bits may be set on the socket: mode & 0077 must be 0.
        QCOMPARE(st.st_mode & 0077, 0u);
    }

    void filesThenWakeUp_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("none: only the wake-up") << QStringList{};
        QTest::newRow("in order") << QStringList{"/v/b.mp4", "/v/a.mp4", "/v/c.mp4"};
        // Names holding line breaks, bare numbers, keyword-like text and percent escapes must
        // arrive exactly as sent.
        QTest::newRow("names that look like the protocol")
            << QStringList{"/v/two\nlines.mp4", "/v/5120", "/v/FILE x\r\n5120\n", "/v/100%25 %0A.mkv"};
        QTest::newRow("blanks and other scripts") << QStringList{"/v/ leading and trailing .avi ", "/видео/片.mp4"};
        // A name of over 4000 characters must still arrive whole.
        QTest::newRow("a long name") << QStringList{"/v/" + QString(4000, QChar('n')) + ".mp4"};
    }
    void filesThenWakeUp()
    {
        QFETCH(QStringList, files);
        QStringList events;
        QList<QStringList> received;
        connect(m_first.get(), &SingleInstance::filesRequested, this, [&](const QStringList &f) {
            events << "files";
            received << f;
        });
        connect(m_first.get(), &SingleInstance::wakeUpRequested, this, [&] { events << "wake"; });

        SingleInstance second(m_dir.path());
        // The first instance holds the claim, so this one sees AnotherCopy and acts as the sender.
        QCOMPARE(second.claim(), SingleInstance::Claim::AnotherCopy);
        QVERIFY2(second.wakeRunningCopy(files), qPrintable(second.problem()));
        // QTRY spins the event loop until the wake-up arrives. Any files must have come before it.
        QTRY_VERIFY(events.contains("wake"));
        if (files.isEmpty()) {
            // With no files, no filesRequested signal is emitted at all, not even an empty list.
            QCOMPARE(events, QStringList{"wake"});
        } else {
            // All files come in one filesRequested call, in the order sent, before the wake-up.
            QCOMPARE(events, (QStringList{"files", "wake"}));
            QCOMPARE(received.first(), files);
        }
    }

    // A line that never ends is cut off, and the running copy still answers the next start.
    void endlessLineCutOff()
    {
        QStringList events;
        connect(m_first.get(), &SingleInstance::filesRequested, this, [&](const QStringList &) { events << "files"; });
        connect(m_first.get(), &SingleInstance::wakeUpRequested, this, [&] { events << "wake"; });
        QLocalSocket raw;
        raw.connectToServer(m_first->socketPath());
        QVERIFY(raw.waitForConnected(2000));
        // The line runs MaxLineBytes + 10 bytes past "FILE " and has no line break.
        raw.write("FILE " + QByteArray(SingleInstance::MaxLineBytes + 10, 'a'));
        // The running copy drops this connection, and nothing may be emitted for it.
        QTRY_COMPARE(raw.state(), QLocalSocket::UnconnectedState);
        QVERIFY(events.isEmpty());

        // A normal second start afterwards still reaches the same running copy.
        SingleInstance second(m_dir.path());
        QCOMPARE(second.claim(), SingleInstance::Claim::AnotherCopy);
        QVERIFY(second.wakeRunningCopy({"/v/a.mp4"}));
        QTRY_COMPARE(events, (QStringList{"files", "wake"}));
    }
};

QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "tst_instancechannel.moc"
