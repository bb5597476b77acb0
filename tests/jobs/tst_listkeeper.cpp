/*
 * Tests the keeper that writes the job list into a private folder. A keeper claims the folder,
 * where a second claim on a folder in use reports HeldElsewhere. takeLeftList then offers a list
 * left by an earlier run, and after start the keeper writes a new file when what is kept changes,
 * gathering a burst of changes into one write. endCleanly removes the file, setAsideLeftList moves
 * a left list aside, and a damaged or linked file is refused at the next start. The same binary
 * doubles as the program killed in the last test: main runs runKeptProgram instead of the tests
 * when LISTKEEPER_CHILD_SEED is set.
 */
#include "jobs/conversionrun.h"
#include "jobs/joblist.h"
#include "jobs/keptlist.h"
#include "jobs/listkeeper.h"
#include "jobs/profileselection.h"
#include "platform/datafolder.h"
#include "jobrows.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat reports a symbolic link as itself. The result is the permission bits, setuid, setgid and
// sticky included, or 0 when the path is missing.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Hex SHA-256, the form each trace line carries.
QByteArray sha(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A missing or unopenable file reads as empty, so killedAtRandomPoints checks existence apart.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A ready row with the first factory profile's settings, as the add path makes it.
JobList::Row profileRow(const QString &source, const QString &output, const QString &length)
{
    const QString profile = FactoryProfileNames().at(0);
    JobList::Row row = TestSupport::jobRow(source, output, length, profile);
    ApplyProfileToRecord(*row.record, profile, 0, 1, 1);
    row.record->SourceWidth = 320;
    row.record->SourceHeight = 240;
    return row;
}

// ---- The program stand-in that the kill test ends: a list kept as the program keeps it, added
// to, edited and converted for real, at a pace drawn from its seed. It says on standard output
// when it holds the lock and when each part begins; every completed write goes to the trace.

void say(const char *line)
{
    // Flushed at once because standard output into a pipe is buffered and the parent waits for
    // each line.
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void pause(QRandomGenerator &random, int low, int high)
{
    // qWait keeps handling events while it waits, so the keeper's timers and the run go on; the
    // wait is from low up to high - 1 ms.
    QTest::qWait(int(random.bounded(low, high)));
}

void editSomething(JobList &jobs, QRandomGenerator &random, bool converting)
{
    if (jobs.rowCount() == 0)
        return;
    const int row = int(random.bounded(jobs.rowCount()));
    if (jobs.state(row).kind == JobState::Running)
        return; // as the window: a converting row is not edited
    // One draw in six is a move; during a run that draw changes nothing.
    if (random.bounded(6) == 5) {
        // As the window: rows stay in their places while a run goes through them.
        if (!converting)
            jobs.moveRow(row, row == 0 ? 1 : -1);
        return;
    }
    // Each edit stays within what the reader accepts in the kept list test. Volume is 0 to 400,
    // below the refused 401, and ZoomMode 0 to 3, below the refused 4. The crop is an even number
    // from 0 to 98, so two digits at most. The renamed output keeps its folder, so it stays a full
    // path.
    const int what = int(random.bounded(5));
    jobs.changeRecord(row, [&](TStartRecord &job) {
        switch (what) {
        case 0:
            job.Volume = int(random.bounded(401));
            break;
        case 1:
            job.StartTime = QStringLiteral("00:00:0%1").arg(random.bounded(2));
            break;
        case 2:
            job.CropTop = QString::number(2 * random.bounded(50));
            break;
        case 3:
            job.ZoomMode = int(random.bounded(4));
            break;
        case 4: {
            const QString name = QStringLiteral("renamed %1.mp4").arg(random.bounded(1000));
            job.OutputFile = QFileInfo(job.OutputFile).absolutePath() + QLatin1Char('/') + name;
            break;
        }
        }
    });
}

// Returns 3 when the paths cannot be set up and 4 when the folder cannot be claimed, so each early
// failure has its own exit code.
int runKeptProgram(quint32 seed)
{
    const QString folder = qEnvironmentVariable("LISTKEEPER_FOLDER");
    const QString work = qEnvironmentVariable("LISTKEEPER_WORK");
    if (!TestSupport::setUpPaths(work + QStringLiteral("/home")))
        return 3;
    JobList jobs;
    ListKeeper keeper(&jobs);
    if (keeper.claim(folder) != ListKeeper::Claim::Claimed)
        return 4;
    keeper.takeLeftList();
    // O_APPEND with a single write call per line puts each completed write's line at the end of
    // the trace.
    const int trace = ::open(QFile::encodeName(qEnvironmentVariable("LISTKEEPER_TRACE")).constData(),
                             O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // Called after each completed write with its generation and the bytes written. The line is the
    // generation, a space and the digest: for the third write, "3 " and 64 hex digits.
    keeper.afterWrite = [trace](quint64 generation, const QByteArray &file) {
        const QByteArray line = QByteArray::number(generation) + ' ' + sha(file) + '\n';
        [[maybe_unused]] auto n = ::write(trace, line.constData(), size_t(line.size()));
    };
    keeper.start();
    // Said only after claim and start, so from here the parent's own claim must find the folder
    // held.
    say("claimed");
    // The seed fixes the rows, edits and pauses drawn; the timing still varies with the machine.
    QRandomGenerator random(seed);

    say("adding");
    for (int i = 0; i < 8; ++i) {
        jobs.append(profileRow(TestSupport::fixture(QStringLiteral("tone_320x240.mp4")),
                               QStringLiteral("%1/out/clip %2.mp4").arg(work).arg(i), QStringLiteral("00:00:01")));
        pause(random, 5, 60);
    }
    say("editing");
    for (int i = 0; i < 12; ++i) {
        editSomething(jobs, random, false);
        pause(random, 5, 60);
    }
    say("converting");
    ConversionRun run(&jobs);
    QTimer edits;
    // During the run a timer edits rows at a pace drawn once, 50 to 299 ms, as a user changing
    // rows while it converts.
    QObject::connect(&edits, &QTimer::timeout, [&] { editSomething(jobs, random, true); });
    edits.start(int(random.bounded(50, 300)));
    run.start();
    QTest::qWait(20000); // killed long before
    return 0;
}

} // namespace

// The list kept on disk: when it is written, where, with which rights; what the next start
// finds after a quit, a kill and a damaged file; and the program killed at random points.
class TestListKeeper : public QObject
{
    Q_OBJECT
private:
    // A new temporary folder for each test, made in init, so no test sees another's files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    JobList m_jobs;

    QString listFile() const { return m_folder + "/list.json"; }
    void addRows(int n)
    {
        for (int i = 0; i < n; ++i)
            m_jobs.append(TestSupport::jobRow(QStringLiteral("/videos/clip %1.mp4").arg(i), m_dir->filePath(QStringLiteral("out/clip %1.mp4").arg(i))));
    }
    // Empty when the list file is missing or does not decode.
    std::optional<KeptList::Content> onDisk() const { return KeptList::Decode(readAll(listFile())); }
    // A keeper of its own on the folder, as the next start makes one.
    static ListKeeper::Left nextStart(const QString &folder, JobList *jobs)
    {
        // Returns an empty Left when the folder is held. The keeper is destroyed on return;
        // leftListIsOfferedThenSetAside shows that a destroyed keeper leaves the folder claimable.
        ListKeeper next(jobs);
        if (next.claim(folder) != ListKeeper::Claim::Claimed)
            return {};
        return next.takeLeftList();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // An empty path means the folder could not be made.
        m_folder = PrivateCacheFolder(m_dir->filePath("data"), "list").path;
        QVERIFY(!m_folder.isEmpty());
        // m_jobs lives across tests, so each test starts from an empty list.
        m_jobs.clear();
    }

    void keptInTheDataFolderForTheUserAlone()
    {
        // XDG_DATA_HOME points the data folder into the temporary folder and is unset right after,
        // so later tests and the user's own data stay out of reach.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath("share")));
        const PrivateFolder folder = PrivateDataFolder("list");
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(folder.path, m_dir->filePath("share/clipwright/list"));
        // The folder and its parent are 0700; after a write, the list and the lock file are 0600.
        QCOMPARE(modeOf(folder.path), mode_t(0700));
        QCOMPARE(modeOf(m_dir->filePath("share/clipwright")), mode_t(0700));
        ListKeeper keeper(&m_jobs);
        QCOMPARE(keeper.claim(folder.path), ListKeeper::Claim::Claimed);
        keeper.start();
        addRows(2);
        // flush writes at once instead of after the gathering delay.
        keeper.flush();
        QCOMPARE(modeOf(folder.path + "/list.json"), mode_t(0600));
        QCOMPARE(modeOf(folder.path + "/keeper.lock"), mode_t(0600));
    }

    void burstCostsOneWrite()
    {
        ListKeeper keeper(&m_jobs);
        QCOMPARE(keeper.claim(m_folder), ListKeeper::Claim::Claimed);
        std::atomic<int> writes = 0;
        keeper.afterWrite = [&](quint64, const QByteArray &) { ++writes; };
        keeper.start();
        QTest::qWait(2 * ListKeeper::CoalesceMs);
        QCOMPARE(writes.load(), 0); // an empty list has nothing to keep
        addRows(50);
        // 50 adds, 50 edits and 50 state changes form one burst that must yield exactly one write,
        // which QTRY waits for; the wait after shows that no second write follows.
        for (int i = 0; i < 50; ++i) {
            m_jobs.changeRecord(i, [](TStartRecord &job) { job.Volume = 150; });
            m_jobs.setState(i, JobState::running(i));
        }
        QTRY_COMPARE(writes.load(), 1);
        QTest::qWait(2 * ListKeeper::CoalesceMs);
        QCOMPARE(writes.load(), 1);
        // Steps of a conversion alone change nothing that is kept.
        m_jobs.setState(3, JobState::running(90));
        QTest::qWait(2 * ListKeeper::CoalesceMs);
        QCOMPARE(writes.load(), 1);
        const std::optional<KeptList::Content> kept = onDisk();
        QVERIFY(kept);
        QCOMPARE(kept->rows.size(), 50);
        QCOMPARE(kept->rows[49].record.Volume, 150);
        // The file holds the burst's final state: row 49 at volume 150 and running.
        QCOMPARE(kept->rows[49].state.kind, JobState::Running);
    }

    void everyKindOfChangeIsKept_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("record edited") << 0;
        QTest::newRow("row moved") << 1;
        QTest::newRow("row removed") << 2;
        QTest::newRow("state") << 3;
        QTest::newRow("cell") << 4;
        QTest::newRow("cleared") << 5;
    }
    void everyKindOfChangeIsKept()
    {
        QFETCH(int, change);
        addRows(3);
        ListKeeper keeper(&m_jobs);
        QCOMPARE(keeper.claim(m_folder), ListKeeper::Claim::Claimed);
        keeper.start();
        // The file holds the three rows before the change, so what follows must be written as a
        // change.
        keeper.flush();
        switch (change) {
        case 0:
            m_jobs.changeRecord(1, [](TStartRecord &job) { job.CropLeft = QStringLiteral("8"); });
            break;
        case 1:
            m_jobs.moveRow(0, 1);
            break;
        case 2:
            m_jobs.removeRowList({1});
            break;
        case 3:
            m_jobs.setState(2, JobState::done());
            break;
        case 4:
            m_jobs.setText(0, JobList::DestinationColumn, QStringLiteral("other.mp4"));
            break;
        case 5:
            m_jobs.clear();
            break;
        }
        // Only the rows are compared, so time and generation do not matter. When cleared, a file
        // must still exist holding no rows, though an empty list written from the start is never
        // kept.
        const QByteArray expected = KeptList::EncodeRows(KeptList::Snapshot(m_jobs));
        QTRY_VERIFY(onDisk() && KeptList::EncodeRows(onDisk()->rows) == expected);
    }

    void quitLeavesNothing()
    {
        addRows(2);
        {
            ListKeeper keeper(&m_jobs);
            QCOMPARE(keeper.claim(m_folder), ListKeeper::Claim::Claimed);
            keeper.start();
            keeper.flush();
            QVERIFY(QFileInfo::exists(listFile()));
            // waiting to be written when the program quits
            m_jobs.changeRecord(0, [](TStartRecord &job) { job.Volume = 10; });
            // endCleanly drops the pending change and removes the file; the wait after shows that
            // no gathered write brings it back.
            keeper.endCleanly();
            QVERIFY(!QFileInfo::exists(listFile()));
            QTest::qWait(2 * ListKeeper::CoalesceMs);
            QVERIFY(!QFileInfo::exists(listFile()));
        }
        // The next start finds nothing to offer.
        QVERIFY(!nextStart(m_folder, &m_jobs).content);
    }

    void leftListIsOfferedThenSetAside()
    {
        addRows(3);
        m_jobs.setState(1, JobState::done());
        {
            ListKeeper keeper(&m_jobs);
            QCOMPARE(keeper.claim(m_folder), ListKeeper::Claim::Claimed);
            keeper.start();
            keeper.flush();
        } // gone without quitting
        // A second list and keeper, as the next start makes them; the claim succeeds because the
        // first keeper was destroyed.
        JobList next;
        ListKeeper keeper(&next);
        QCOMPARE(keeper.claim(m_folder), ListKeeper::Claim::Claimed);
        const ListKeeper::Left left = keeper.takeLeftList();
        QVERIFY(left.content);
        QVERIFY(left.damaged.isEmpty());
        QCOMPARE(left.content->rows.size(), 3);
        QCOMPARE(left.content->rows[1].state.kind, JobState::Done);
        // saved is the time of the write, within a minute of now.
        QVERIFY(qAbs(left.content->saved.secsTo(QDateTime::currentDateTimeUtc())) < 60);
        // Declined: kept aside, offered no more.
        keeper.setAsideLeftList();
        keeper.start();
        // The left list is set aside and the new list is empty, so no list file exists after
        // start.
        QVERIFY(!QFileInfo::exists(listFile()));
        const QStringList aside = QDir(m_folder).entryList({"declined-*.json"});
        QCOMPARE(aside.size(), 1);
        // The declined copy still decodes whole.
        QCOMPARE(KeptList::Decode(readAll(m_folder + "/" + aside[0]))->rows.size(), 3);
    }

    void setAsideFilesGoAfterSevenDays_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("daysOld");
        QTest::addColumn<bool>("stays");
        QTest::newRow("declined, six days") << "declined-20261211-090000-000.json" << 6 << true;
        QTest::newRow("declined, eight days") << "declined-20261209-090000-000.json" << 8 << false;
        QTest::newRow("damaged, eight days") << "damaged-20261209-090000-000.json" << 8 << false;
        QTest::newRow("not ours, eight days") << "notes.txt" << 8 << true;
    }
    void setAsideFilesGoAfterSevenDays()
    {
        QFETCH(QString, name);
        QFETCH(int, daysOld);
        QFETCH(bool, stays);
        const QString path = m_folder + "/" + name;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is made to look daysOld days old through its modification time.
        QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-daysOld), QFileDevice::FileModificationTime));
        f.close();
        ListKeeper keeper(&m_jobs);
        // The claim alone sweeps the folder: a declined or damaged file eight days old goes, six
        // days stays, and a file of another name stays.
        QCOMPARE(keeper.claim(m_folder), ListKeeper::Claim::Claimed);
        QCOMPARE(QFileInfo::exists(path), stays);
    }

    void damagedFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("\x7f" "ELF\x02\x01 not a list at all");
        QTest::newRow("empty") << QByteArray();
        const QByteArray good = KeptList::Encode(KeptList::Snapshot(m_jobs), QDateTime::currentDateTimeUtc(), 1);
        // A valid file less its last three bytes.
        QTest::newRow("cut") << good.left(good.size() - 3);
    }
    void damagedFileIsSetAside()
    {
        // Each content, an empty file included, must be reported as unreadable and moved aside
        // byte for byte under a damaged- name, leaving no list file.
        QFETCH(QByteArray, content);
        QFile f(listFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        const ListKeeper::Left left = nextStart(m_folder, &m_jobs);
        QVERIFY(!left.content);
        QVERIFY2(left.damaged.contains("cannot be read"), qPrintable(left.damaged));
        QVERIFY(!QFileInfo::exists(listFile()));
        const QStringList aside = QDir(m_folder).entryList({"damaged-*.json"});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(m_folder + "/" + aside[0]), content);
    }

    void linkInPlaceOfTheListIsNotFollowed()
    {
        const QString elsewhere = m_dir->filePath("elsewhere.json");
        addRows(1);
        QFile f(elsewhere);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(KeptList::Encode(KeptList::Snapshot(m_jobs), QDateTime::currentDateTimeUtc(), 1));
        f.close();
        // The link points at a valid list, yet it is refused with a reason naming the link, and
        // its target is neither moved nor removed.
        QVERIFY(QFile::link(elsewhere, listFile()));
        const ListKeeper::Left left = nextStart(m_folder, &m_jobs);
        QVERIFY(!left.content);
        QVERIFY2(left.damaged.contains("symbolic link"), qPrintable(left.damaged));
        QVERIFY(QFileInfo::exists(elsewhere));
    }

    // A folder that can be written but not opened (no read right) lets the rename happen and
    // refuses the flush of the folder: the file is the new one, so the keeper counts it as
    // written, and says once that a power cut may still bring back the one before.
    void replacedButFolderNotFlushed()
    {
        // The superuser ignores the folder's rights, so the state under test cannot be made.
        if (::geteuid() == 0)
            QSKIP("the superuser opens any folder");
        ListKeeper keeper(&m_jobs);
        QCOMPARE(keeper.claim(m_folder), ListKeeper::Claim::Claimed);
        // Write and search rights without read: files can be made and renamed inside, but the
        // folder cannot be opened. The claim comes before, while the folder can still be read.
        QVERIFY(QFile::setPermissions(m_folder, QFile::WriteOwner | QFile::ExeOwner));
        // Read right is given back on every way out, so the temporary folder can be removed.
        const auto restore = qScopeGuard([this] { QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });

        const QString other = m_folder + "/other";
        QString why;
        // Creating and replacing both put the new bytes in place yet report NotFlushed, and the
        // reason is filled when asked for.
        QCOMPARE(WriteFileDurably(other, "new"), DurableWrite::NotFlushed);
        QCOMPARE(WriteFileDurably(other, "newer", &why), DurableWrite::NotFlushed);
        QVERIFY(!why.isEmpty());
        QCOMPARE(readAll(other), QByteArray("newer"));

        QSignalSpy said(&keeper, &ListKeeper::writeFailed);
        std::atomic<int> writes = 0;
        std::atomic<quint64> generation = 0;
        keeper.afterWrite = [&](quint64 g, const QByteArray &) { ++writes; generation = g; };
        keeper.start();
        addRows(2);
        keeper.flush();
        // flush writes at once; this is generation 1.
        QCOMPARE(writes.load(), 1);
        QCOMPARE(onDisk()->rows.size(), 2);
        keeper.flush(); // nothing changed since: nothing to write
        QCOMPARE(writes.load(), 1);
        m_jobs.changeRecord(1, [](TStartRecord &job) { job.Volume = 10; });
        keeper.flush();
        // The change makes the second write, so generation 2 matches the number of writes.
        QCOMPARE(writes.load(), 2);
        QCOMPARE(generation.load(), quint64(2));
        QCOMPARE(onDisk()->rows[1].record.Volume, 10);
        QCOMPARE(onDisk()->generation, quint64(2));
        // QTRY because the signal may come after flush returns; its text names the flush.
        QTRY_COMPARE(said.size(), 1);
        QVERIFY2(said[0][0].toString().contains("flushed"), qPrintable(said[0][0].toString()));
        // A short wait to catch a second signal, which must not come though the second write could
        // not flush either.
        QTest::qWait(50);
        QCOMPARE(said.size(), 1);
    }

    void liveCopysListIsNeverTaken()
    {
        addRows(2);
        ListKeeper first(&m_jobs);
        QCOMPARE(first.claim(m_folder), ListKeeper::Claim::Claimed);
        first.start();
        first.flush();
        const QByteArray before = readAll(listFile());
        JobList other;
        other.append(TestSupport::jobRow("/videos/other.mp4", "/out/other.mp4"));
        ListKeeper second(&other);
        // A second keeper on the claimed folder. Taking, setting aside, start, flush and
        // endCleanly must all leave the first keeper's file byte for byte, though endCleanly from
        // the holder removes it.
        QCOMPARE(second.claim(m_folder), ListKeeper::Claim::HeldElsewhere);
        QVERIFY(!second.takeLeftList().content);
        second.setAsideLeftList();
        second.start();
        second.flush();
        second.endCleanly();
        QCOMPARE(readAll(listFile()), before);
    }

    // The program killed with SIGKILL while it adds, edits and converts: the file on disk is
    // always the last completed write (or the one whose write had just completed when the
    // kill came), never a torn one, and the next start takes exactly that.
    void killedAtRandomPoints_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<QByteArray>("during");
        const char *const parts[] = {"adding", "editing", "converting"};
        // A fixed set; LISTKEEPER_SEEDS=N runs N of them for a longer look.
        const int seeds = qEnvironmentVariableIsSet("LISTKEEPER_SEEDS") ? qEnvironmentVariableIntValue("LISTKEEPER_SEEDS") : 9;
        for (int i = 0; i < seeds; ++i) {
            // Seeds step by 7919 from 1000: 1000 while adding, 8919 while editing, 16838 while
            // converting, then the parts repeat.
            const quint32 seed = 1000 + quint32(i) * 7919;
            QTest::addRow("seed %u while %s", seed, parts[i % 3]) << seed << QByteArray(parts[i % 3]);
        }
    }
    void killedAtRandomPoints()
    {
        QFETCH(quint32, seed);
        QFETCH(QByteArray, during);
        const QString work = m_dir->filePath("work");
        QVERIFY(QDir().mkpath(work + "/home") && QDir().mkpath(work + "/out"));
        const QString trace = m_dir->filePath("trace");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LISTKEEPER_CHILD_SEED", QString::number(seed));
        env.insert("LISTKEEPER_FOLDER", m_folder);
        env.insert("LISTKEEPER_WORK", work);
        env.insert("LISTKEEPER_TRACE", trace);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Runs this same executable; with LISTKEEPER_CHILD_SEED set, main runs runKeptProgram. Its
        // error output passes through, and its standard output is read here.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        // Reads whole lines for up to 30 seconds, waiting up to 100 ms at a time, and skips lines
        // until one matches.
        const auto waitForLine = [&](const QByteArray &line) {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 30000) {
                while (child.canReadLine())
                    if (child.readLine().trimmed() == line)
                        return true;
                child.waitForReadyRead(100);
            }
            return false;
        };
        QVERIFY(waitForLine("claimed"));
        {
            // While it lives, its list is never taken.
            JobList mine;
            // Scoped so this keeper is gone before the kill and plays no part in the next start.
            ListKeeper other(&mine);
            QCOMPARE(other.claim(m_folder), ListKeeper::Claim::HeldElsewhere);
        }
        QVERIFY(waitForLine(during));
        QRandomGenerator random(seed);
        // The parent draws its own delay from the same seed: up to 2.5 seconds into converting, up
        // to 0.4 seconds into the other parts.
        QTest::qWait(int(random.bounded(during == "converting" ? 2500 : 400)));
        // The child must still be alive, so the kill interrupts it rather than finding it ended.
        QCOMPARE(child.state(), QProcess::Running);
        const pid_t pid = pid_t(child.processId());
        QVERIFY(pid > 0);
        ::kill(pid, SIGKILL);
        QVERIFY(child.waitForFinished(10000));

        // The trace ends with a newline, so its last piece is empty; with empty pieces dropped,
        // the count is the number of completed writes.
        QList<QByteArray> written = readAll(trace).split('\n');
        written.removeAll(QByteArray());
        const QByteArray file = readAll(listFile());
        // Checked apart because readAll gives empty both for a missing and an empty file; no file
        // is fine only if no write had completed.
        if (!QFileInfo::exists(listFile())) {
            QVERIFY2(written.isEmpty(), "the list file is gone after a write");
            return;
        }
        QString why;
        const std::optional<KeptList::Content> kept = KeptList::Decode(file, &why);
        QVERIFY2(kept, qPrintable("torn list: " + why));
        const quint64 last = written.size();
        qInfo("killed after %llu completed writes; write %llu on disk, %lld rows", last, kept->generation,
              qint64(kept->rows.size()));
        // The file may be one ahead when a write had replaced it but its trace line had not been
        // written yet: after 5 traced writes, generation 5 or 6 is on disk.
        QVERIFY2(kept->generation == last || kept->generation == last + 1,
                 qPrintable(QString("write %1 on disk, %2 completed").arg(kept->generation).arg(last)));
        // When equal, the file's digest must be that of the last traced write, so it is that write
        // byte for byte.
        if (kept->generation == last)
            QCOMPARE(written.last(), QByteArray::number(last) + ' ' + sha(file));

        // The next start finds that very list, and clears the dead copy's unfinished write.
        JobList next;
        const ListKeeper::Left left = nextStart(m_folder, &next);
        QVERIFY(left.content);
        QCOMPARE(KeptList::EncodeRows(left.content->rows), KeptList::EncodeRows(kept->rows));
        // Hidden is needed because these names begin with a dot; none may be left after the next
        // start.
        QVERIFY(QDir(m_folder).entryList({".list.json.*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // With the variable set, this process is the program the kill test ends; otherwise the tests
    // run with the usual command line.
    if (qEnvironmentVariableIsSet("LISTKEEPER_CHILD_SEED"))
        return runKeptProgram(quint32(qEnvironmentVariableIntValue("LISTKEEPER_CHILD_SEED")));
    TestListKeeper test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_listkeeper.moc"
