#include "platform/privatefolder.h"
#include "platform/singleinstance.h"

#include <QSysInfo>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t OtherAccount = 65534; // "nobody"

// Hands `path` to another account; false when this account may not do that.
bool giveAway(const QString &path)
{
    return ::lchown(QFile::encodeName(path).constData(), OtherAccount, OtherAccount) == 0;
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// Where the lock, the socket and the scratch file go, and how the single-instance claim treats
// what it finds there; real folders, links and owners in a temporary folder.
class TestPrivateFolder : public QObject
{
    Q_OBJECT
private:
    QString ownFolder(const QString &cache) const
    {
        return cache + "/clipwright/runtime-" + QSysInfo::machineHostName();
    }

private slots:
    void choice_data()
    {
        QTest::addColumn<QString>("runtime"); // what XDG_RUNTIME_DIR names
        QTest::addColumn<bool>("takesRuntime");
        QTest::newRow("sound runtime folder") << "sound" << true;
        QTest::newRow("no runtime folder") << "" << false;
        QTest::newRow("runtime folder is a link") << "link" << false;
        QTest::newRow("runtime folder of another account") << "foreign" << false;
        QTest::newRow("runtime folder open to others") << "open" << false;
        QTest::newRow("runtime folder missing") << "missing" << false;
        QTest::newRow("runtime folder relative") << "relative" << false;
    }
    void choice()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, takesRuntime);
        QTemporaryDir root;
        const QString cache = root.filePath("home/.cache");
        QString dir = root.filePath("runtime");
        QVERIFY(QDir().mkdir(dir));
        QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (runtime.isEmpty()) {
            dir.clear();
        } else if (runtime == "link") {
            QVERIFY(QFile::link(dir, root.filePath("link")));
            dir = root.filePath("link");
        } else if (runtime == "foreign") {
            if (!giveAway(dir))
                QSKIP("this account cannot hand a folder to another");
        } else if (runtime == "open") {
            QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0777) == 0);
        } else if (runtime == "missing") {
            dir = root.filePath("gone");
        } else if (runtime == "relative") {
            dir = "runtime";
        }

        const PrivateFolder f = PrivateRuntimeFolder(dir, cache);
        QVERIFY2(f.problem.isEmpty(), qPrintable(f.problem));
        QCOMPARE(f.path, takesRuntime ? dir : ownFolder(cache));
        QVERIFY(IsPrivateFolder(f.path));
        if (!takesRuntime)
            QCOMPARE(modeOf(f.path), mode_t(0700));
    }

    // Each folder on the way counts, not only the last: one that another account may write
    // into (or owns) lets it swap what lies below after the check. A sticky one, as /tmp is,
    // lets no one rename or remove what another account owns.
    void levelsOnTheWay_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<bool>("sound");
        QTest::newRow("a level of ours") << 0755 << false << true;
        QTest::newRow("a level others can write") << 0777 << false << false;
        QTest::newRow("a level its group can write") << 0775 << false << false;
        QTest::newRow("a sticky level others can write, as /tmp") << 01777 << false << true;
        QTest::newRow("a level of another account") << 0755 << true << false;
    }
    void levelsOnTheWay()
    {
        QFETCH(int, mode);
        QFETCH(bool, foreign);
        QFETCH(bool, sound);
        QTemporaryDir root;
        const QString level = root.filePath("shared");
        const QString runtime = level + "/runtime";
        const QString cache = level + "/.cache";
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
        QVERIFY(::chmod(QFile::encodeName(level).constData(), mode_t(mode)) == 0);
        if (foreign && !giveAway(level))
            QSKIP("this account cannot hand a folder to another");
        const QString elsewhere = root.filePath("home/.cache");

        // The runtime folder below it is passed over for the one in the cache folder.
        const PrivateFolder r = PrivateRuntimeFolder(runtime, elsewhere);
        QVERIFY2(r.problem.isEmpty(), qPrintable(r.problem));
        QCOMPARE(r.path, sound ? runtime : ownFolder(elsewhere));
        QString why;
        QCOMPARE(IsPrivateFolder(runtime, &why), sound);
        QVERIFY2(sound || why.contains(level), qPrintable(why));

        // A cache folder below it is refused, saying which folder is at fault.
        const PrivateFolder c = PrivateRuntimeFolder(QString(), cache);
        QCOMPARE(c.path, sound ? ownFolder(cache) : QString());
        QVERIFY2(sound ? c.problem.isEmpty() : c.problem.contains(level), qPrintable(c.problem));
    }

    // A link on the way is followed as the kernel follows it, and the folder it leads to is the
    // one handed out (and checked), so a later change of the link changes nothing.
    void linkOnTheWay()
    {
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.filePath("real/runtime")));
        QVERIFY(::chmod(QFile::encodeName(root.filePath("real/runtime")).constData(), 0700) == 0);
        QVERIFY(QFile::link(root.filePath("real"), root.filePath("via")));
        const PrivateFolder f = PrivateRuntimeFolder(root.filePath("via/runtime"), root.filePath(".cache"));
        QCOMPARE(f.path, QFileInfo(root.filePath("real/runtime")).canonicalFilePath());
    }

    void ownFolderRefused_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("a link to a folder") << "link";
        QTest::newRow("a file") << "file";
        QTest::newRow("another account's folder") << "foreign";
    }
    void ownFolderRefused()
    {
        QFETCH(QString, planted);
        QTemporaryDir root;
        const QString cache = root.filePath(".cache");
        const QString place = ownFolder(cache);
        QVERIFY(QDir().mkpath(QFileInfo(place).path()));
        if (planted == "link") {
            QVERIFY(QDir().mkdir(root.filePath("elsewhere")));
            QVERIFY(QFile::link(root.filePath("elsewhere"), place));
        } else if (planted == "file") {
            QFile f(place);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkdir(place));
            if (!giveAway(place))
                QSKIP("this account cannot hand a folder to another");
        }
        const PrivateFolder f = PrivateRuntimeFolder(QString(), cache);
        QVERIFY(f.path.isEmpty());
        QVERIFY2(f.problem.contains(place), qPrintable(f.problem));
    }

    void ownFolderClosedToOthers()
    {
        QTemporaryDir root;
        const QString cache = root.filePath(".cache");
        QVERIFY(QDir().mkpath(ownFolder(cache)));
        QVERIFY(::chmod(QFile::encodeName(ownFolder(cache)).constData(), 0775) == 0);
        const PrivateFolder f = PrivateRuntimeFolder(QString(), cache);
        QCOMPARE(f.path, ownFolder(cache));
        QCOMPARE(modeOf(f.path), mode_t(0700));
    }

    void secondCopyFindsTheFirst()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::Claimed);
        QSignalSpy woken(&first, &SingleInstance::wakeUpRequested);
        SingleInstance second(dir.path());
        QCOMPARE(second.claim(), SingleInstance::Claim::AnotherCopy);
        QVERIFY(second.wakeRunningCopy());
        QVERIFY(woken.wait(5000));
    }

    void foreignLockIsNotOurCopy()
    {
        QTemporaryDir dir;
        SingleInstance probe(dir.path());
        QFile lock(probe.lockPath());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // Held by a live process on another machine: a lock that would look taken.
        lock.write("1\nclipwright\nsome-other-host\n");
        lock.close();
        if (!giveAway(probe.lockPath()))
            QSKIP("this account cannot hand a file to another");
        SingleInstance copy(dir.path());
        QCOMPARE(copy.claim(), SingleInstance::Claim::Failed);
        QVERIFY2(copy.problem().contains(probe.lockPath()) && copy.problem().contains("another account"),
                 qPrintable(copy.problem()));
    }

    void foreignSocketIsNotWoken()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::Claimed);
        QSignalSpy woken(&first, &SingleInstance::wakeUpRequested);
        if (!giveAway(first.socketPath()))
            QSKIP("this account cannot hand a file to another");
        SingleInstance second(dir.path());
        QCOMPARE(second.claim(), SingleInstance::Claim::AnotherCopy);
        QVERIFY(!second.wakeRunningCopy());
        QVERIFY2(second.problem().contains("another account"), qPrintable(second.problem()));
        QVERIFY(!woken.wait(300));
    }

    void noAnswerIsSaid()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::Claimed);
        QFile::remove(first.socketPath()); // a copy that no longer listens
        SingleInstance second(dir.path());
        QCOMPARE(second.claim(), SingleInstance::Claim::AnotherCopy);
        QVERIFY(!second.wakeRunningCopy());
        QVERIFY(!second.problem().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPrivateFolder)
#include "tst_privatefolder.moc"
