#include "jobs/joblist.h"
#include "jobs/recordchanges.h"
#include "profiles/profilelibrary.h"

#include <QtTest>

// What the window's choices write into jobs, on a list made directly in a temporary folder.
class TestRecordChanges : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    JobList m_jobs;

    QString out(const QString &name = QString()) const { return m_dir->filePath("out/" + name); }
    void touch(const QString &path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Rows "clip" and "second", each with its output in out/ and the state given.
    void fill(JobState::Kind first, JobState::Kind second)
    {
        int i = 0;
        for (const char *name : {"clip", "second"}) {
            JobList::Row row;
            row.record = std::make_shared<TStartRecord>();
            row.record->SourceFile = m_dir->filePath(QString::fromLatin1(name) + ".avi");
            row.record->OutputExt = QStringLiteral(".mp4");
            row.record->OutputFile = out(QString::fromLatin1(name) + ".mp4");
            row.cells[JobList::SourceColumn] = QString::fromLatin1(name) + ".avi";
            row.cells[JobList::DestinationColumn] = QString::fromLatin1(name) + ".mp4";
            row.state.kind = i++ == 0 ? first : second;
            m_jobs.append(row);
        }
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(out()));
        m_jobs.clear();
    }

    // Committing a typed name for row 0 ("clip", whose output is out/clip.mp4).
    void commitRename_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("existing"); // files in out/ beforehand
        QTest::addColumn<bool>("firstDone");      // row 0 converted (its state Done)
        QTest::addColumn<bool>("yes");            // the answer to every question
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("left");    // files in out/ afterwards
        QTest::addColumn<QString>("states");      // the rows' status texts afterwards
        QTest::newRow("own output, name unchanged: no question, nothing deleted")
            << "clip" << QStringList{"clip.mp4", "second.mp4"} << true << true << 0 << "clip.mp4"
            << QStringList{"clip.mp4", "second.mp4"} << "100%,100%";
        // The converted file takes the name of the one deleted: row 0 names it, row 1 no longer
        // has a file.
        QTest::newRow("another row's output replaced: that row is no longer converted")
            << "second" << QStringList{"clip.mp4", "second.mp4"} << true << true << 1 << "second.mp4"
            << QStringList{"second.mp4"} << "100%,ready";
        QTest::newRow("converted row to a free name: its file goes with it")
            << "fresh" << QStringList{"clip.mp4", "second.mp4"} << true << false << 0 << "fresh.mp4"
            << QStringList{"fresh.mp4", "second.mp4"} << "100%,100%";
        QTest::newRow("converted row to a kept file's name: a new name, its file goes with it")
            << "second" << QStringList{"clip.mp4", "second.mp4"} << true << false << 1 << "second(new).mp4"
            << QStringList{"second(new).mp4", "second.mp4"} << "100%,100%";
        QTest::newRow("converted row whose file is gone: renamed as a ready one")
            << "fresh" << QStringList{"second.mp4"} << true << false << 0 << "fresh.mp4"
            << QStringList{"second.mp4"} << "ready,100%";
        QTest::newRow("another file kept: a new name")
            << "second" << QStringList{"second.mp4"} << false << false << 1 << "second(new).mp4"
            << QStringList{"second.mp4"} << "ready,100%";
        QTest::newRow("a folder separator: nothing changes")
            << "sub/x" << QStringList{"second.mp4"} << false << true << 0 << "" << QStringList{"second.mp4"} << "ready,100%";
    }
    void commitRename()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, existing);
        QFETCH(bool, firstDone);
        QFETCH(bool, yes);
        QFETCH(int, asked);
        QFETCH(QString, name);
        QFETCH(QStringList, left);
        QFETCH(QString, states);
        for (const QString &e : existing)
            touch(out(e));
        fill(firstDone ? JobState::Done : JobState::Ready, JobState::Done);
        int questions = 0;
        const RenameResult r = CommitRename(m_jobs, 0, typed, out(), [&](const QString &) {
            ++questions;
            return yes ? ClashChoice::Replace : ClashChoice::NewName;
        });
        QCOMPARE(questions, asked);
        if (name.isEmpty()) {
            QCOMPARE(r.kind, RenameResult::HoldsSeparator);
            QCOMPARE(m_jobs.record(0).OutputFile.text(), out("clip.mp4"));
        } else {
            QCOMPARE(r.kind, RenameResult::Renamed);
            QCOMPARE(r.name, name);
            QCOMPARE(m_jobs.record(0).OutputFile.text(), out(name));
            QCOMPARE(m_jobs.text(0, JobList::DestinationColumn), name);
        }
        QCOMPARE(QDir(out()).entryList(QDir::Files), left);
        QCOMPARE(m_jobs.state(0).text() + "," + m_jobs.state(1).text(), states);
    }

    // A row being converted keeps the target it started with: no choice changes it, and it
    // cannot be renamed; the other rows change.
    void convertingRowIsLeftAlone()
    {
        fill(JobState::Running, JobState::Ready);
        const QByteArray before = JobList::Fingerprint(m_jobs.record(0));
        QVERIFY(ApplyDestinationToRows(m_jobs, {0, 1}, m_dir->filePath("there")));
        ApplyBitRateToRows(m_jobs, {0, 1}, QStringLiteral("800 kbps"), true);
        QVERIFY(GiveProfileOutputPath(m_jobs, 0, m_dir->filePath("there")));
        int asked = 0;
        const RenameResult r = CommitRename(m_jobs, 0, QStringLiteral("fresh"), out(), [&](const QString &) {
            ++asked;
            return ClashChoice::Replace;
        });
        QCOMPARE(r.kind, RenameResult::Converting);
        QCOMPARE(asked, 0);
        QCOMPARE(JobList::Fingerprint(m_jobs.record(0)), before);
        QCOMPARE(m_jobs.text(0, JobList::DestinationColumn), QStringLiteral("clip.mp4"));
        QCOMPARE(m_jobs.record(1).OutputFile.text(), m_dir->filePath("there/second.mp4"));
        QCOMPARE(m_jobs.record(1).VideoBitRate.text(), QStringLiteral("800 kbps"));
    }

    // A converted row changed in any way that its file was made from is ready again, and its
    // file stays where it is; a choice that changes nothing leaves it converted.
    void changedConvertedRowIsReadyAgain_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("state");
        QTest::newRow("another folder") << "folder" << "ready";
        QTest::newRow("the same folder") << "same folder" << "100%";
        QTest::newRow("another bit rate") << "bit rate" << "ready";
        QTest::newRow("the same bit rate") << "same bit rate" << "100%";
        QTest::newRow("a profile's output path") << "profile" << "ready";
    }
    void changedConvertedRowIsReadyAgain()
    {
        QFETCH(QString, change);
        fill(JobState::Done, JobState::Ready);
        touch(out("clip.mp4"));
        m_jobs.setState(0, JobState::done());
        if (change == "folder")
            QVERIFY(ApplyDestinationToRows(m_jobs, {0}, m_dir->filePath("there")));
        else if (change == "same folder")
            QVERIFY(ApplyDestinationToRows(m_jobs, {0}, out()));
        else if (change.endsWith("bit rate"))
            ApplyBitRateToRows(m_jobs, {0}, change == "bit rate" ? QStringLiteral("800 kbps") : m_jobs.record(0).VideoBitRate.text(), true);
        else
            QVERIFY(GiveProfileOutputPath(m_jobs, 0, out()));
        QTEST(m_jobs.state(0).text(), "state");
        QCOMPARE(QDir(out()).entryList(QDir::Files), QStringList{"clip.mp4"});
    }

    // A converted row's file deleted or renamed from outside: the row is ready by itself.
    void convertedFileGoneFromOutside_data()
    {
        QTest::addColumn<bool>("renamed");
        QTest::newRow("deleted") << false;
        QTest::newRow("renamed") << true;
    }
    void convertedFileGoneFromOutside()
    {
        QFETCH(bool, renamed);
        fill(JobState::Ready, JobState::Ready);
        touch(out("clip.mp4"));
        m_jobs.setState(0, JobState::done());
        QTest::qWait(20);
        QCOMPARE(m_jobs.state(0).kind, JobState::Done);
        QVERIFY(renamed ? QFile::rename(out("clip.mp4"), out("other.mp4")) : QFile::remove(out("clip.mp4")));
        QTRY_COMPARE(m_jobs.state(0).kind, JobState::Ready);
        // A new file under that name later is not this run's output: the row stays ready.
        touch(out("clip.mp4"));
        QTest::qWait(20);
        QCOMPARE(m_jobs.state(0).kind, JobState::Ready);
    }

    // A converted file replaced under its name while something still holds the old one open
    // (a player, a sync tool): the row no longer names its own file and is ready again.
    void convertedFileReplacedWhileOpen()
    {
        fill(JobState::Ready, JobState::Ready);
        touch(out("clip.mp4"));
        m_jobs.setState(0, JobState::done());
        QFile held(out("clip.mp4"));
        QVERIFY(held.open(QIODevice::ReadOnly));
        QTest::qWait(20);
        QCOMPARE(m_jobs.state(0).kind, JobState::Done);
        QFile theirs(out("theirs.mp4"));
        QVERIFY(theirs.open(QIODevice::WriteOnly));
        theirs.write("theirs");
        theirs.close();
        QVERIFY(::rename(QFile::encodeName(out("theirs.mp4")).constData(), QFile::encodeName(out("clip.mp4")).constData()) == 0);
        QTRY_COMPARE(m_jobs.state(0).kind, JobState::Ready);
    }

    // A question waits, and the file it is about may change meanwhile: Yes covers the file it
    // was asked about and no other. The second answer is always No.
    void yesCoversTheFileAskedAbout_data()
    {
        QTest::addColumn<QString>("meanwhile"); // what becomes of out/second.mp4 during the first question
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("left"); // what out/second.mp4 holds afterwards ("" for no file)
        QTest::newRow("nothing: the file asked about is replaced") << "" << 1 << "second.mp4" << QByteArray();
        QTest::newRow("another file put there: asked again, kept") << "swap" << 2 << "second(new).mp4" << QByteArray("theirs");
        QTest::newRow("deleted: the free name is taken") << "delete" << 1 << "second.mp4" << QByteArray();
    }
    void yesCoversTheFileAskedAbout()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QByteArray, left);
        fill(JobState::Ready, JobState::Ready);
        touch(out("second.mp4"));
        int asked = 0;
        const RenameResult r = CommitRename(m_jobs, 0, QStringLiteral("second"), out(), [&](const QString &path) {
            if (++asked > 1)
                return ClashChoice::NewName;
            if (!meanwhile.isEmpty())
                QFile::remove(path);
            if (meanwhile == "swap") {
                QFile f(path);
                if (f.open(QIODevice::WriteOnly))
                    f.write("theirs");
            }
            return ClashChoice::Replace;
        });
        QTEST(asked, "asked");
        QCOMPARE(r.kind, RenameResult::Renamed);
        QTEST(r.name, "name");
        QFile f(out("second.mp4"));
        QCOMPARE(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), left);
    }

    // The file a running job writes has no name yet, but the name is taken: renaming another
    // row, or giving it a profile's name, onto it gets a new name, without a question.
    void runningTargetIsTaken()
    {
        fill(JobState::Ready, JobState::Ready);
        JobList::Row running;
        running.record = std::make_shared<TStartRecord>(m_jobs.record(1));
        running.record->OutputFile = out("clip.mp4");
        running.state = JobState::running(40);
        m_jobs.append(running);
        int asked = 0;
        const RenameResult r = CommitRename(m_jobs, 1, QStringLiteral("clip"), out(), [&](const QString &) {
            ++asked;
            return ClashChoice::Replace;
        });
        QCOMPARE(asked, 0);
        QCOMPARE(r.name, QStringLiteral("clip(new).mp4"));
        QVERIFY(GiveProfileOutputPath(m_jobs, 0, out()));
        QCOMPARE(m_jobs.record(0).OutputFile.text(), out("clip(new).mp4"));
    }

    // The run reaches the row while its question is open: it converts under the name it had,
    // and the answer changes nothing, on the disk or in the row.
    void runReachesTheRowDuringItsQuestion()
    {
        fill(JobState::Ready, JobState::Ready);
        touch(out("second.mp4"));
        const QByteArray before = JobList::Fingerprint(m_jobs.record(0));
        const RenameResult r = CommitRename(m_jobs, 0, QStringLiteral("second"), out(), [&](const QString &) {
            m_jobs.setState(0, JobState::running());
            return ClashChoice::Replace;
        });
        QCOMPARE(r.kind, RenameResult::Converting);
        QVERIFY(QFileInfo::exists(out("second.mp4")));
        QCOMPARE(JobList::Fingerprint(m_jobs.record(0)), before);
        QCOMPARE(m_jobs.text(0, JobList::DestinationColumn), QStringLiteral("clip.mp4"));
    }

    void destinationTooLongChangesNothing()
    {
        fill(JobState::Ready, JobState::Ready);
        const QString fits = m_dir->filePath("there");
        QVERIFY(ApplyDestinationToRows(m_jobs, {1}, fits));
        QCOMPARE(m_jobs.record(1).OutputFile.text(), fits + "/second.mp4");
        QCOMPARE(m_jobs.record(0).OutputFile.text(), out("clip.mp4"));
        // No room for a name in a 253-character folder: neither row changes.
        QVERIFY(!ApplyDestinationToRows(m_jobs, {0, 1}, "/" + QString(252, 'f')));
        QCOMPARE(m_jobs.record(0).OutputFile.text(), out("clip.mp4"));
        QCOMPARE(m_jobs.record(1).OutputFile.text(), fits + "/second.mp4");
    }

    void libraryIntoRecord()
    {
        TStartRecord job;
        job.OutputExt = QStringLiteral(".mp4");
        ProfileLibrary library;
        library[LibraryCombo::Vresolution].text = QStringLiteral("320*240");
        library[LibraryCombo::ABitRate].text = QStringLiteral("96 kbps");
        QVERIFY(!ApplyLibraryToRecord(job, QStringLiteral("Mine (*.mp4)"), library));
        QCOMPARE(job.ProfileName.text(), QStringLiteral("Mine (*.mp4)"));
        QCOMPARE(job.VideoSize.text(), QStringLiteral("320*240"));
        QCOMPARE(job.AudioBitRate.text(), QStringLiteral("96 kbps"));
        QVERIFY(ApplyLibraryToRecord(job, QStringLiteral("Other (*.mov)"), library));
        QCOMPARE(job.OutputExt.text(), QStringLiteral(".mov"));
    }
};

QTEST_MAIN(TestRecordChanges)
#include "tst_recordchanges.moc"
