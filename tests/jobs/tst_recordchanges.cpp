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
            << "clip" << QStringList{"clip.mp4"} << true << true << 0 << "clip.mp4" << QStringList{"clip.mp4"} << "100%,100%";
        // Both rows' output is now the deleted file: neither is converted any more.
        QTest::newRow("another row's output replaced: that row is no longer converted")
            << "second" << QStringList{"clip.mp4", "second.mp4"} << true << true << 1 << "second.mp4"
            << QStringList{"clip.mp4"} << "ready,ready";
        QTest::newRow("another file kept: a new name")
            << "second" << QStringList{"second.mp4"} << false << false << 1 << "second(new).mp4"
            << QStringList{"second.mp4"} << "ready,100%";
        QTest::newRow("a folder separator: nothing changes")
            << "sub/x" << QStringList{} << false << true << 0 << "" << QStringList{} << "ready,100%";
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
        fill(firstDone ? JobState::Done : JobState::Ready, JobState::Done);
        for (const QString &e : existing)
            touch(out(e));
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
