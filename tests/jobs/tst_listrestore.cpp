#include "jobs/conversionrun.h"
#include "jobs/encodercommand.h"
#include "jobs/joblist.h"
#include "jobs/keptlist.h"
#include "jobs/profileselection.h"
#include "base/toolsettings.h"
#include "jobrows.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QtTest>

namespace {

QByteArray hashOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

} // namespace

// A list brought back from its kept file converts to exactly what the list itself would have
// made: the same command lines, the same names, the same bytes. Real encoder, short clips.
class TestListRestore : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString out(const QString &name) const { return m_dir->filePath("out/" + name); }

    // Trimmed, cropped and zoomed, louder and renamed: one row for each thing a user sets.
    void fill(JobList &jobs) const
    {
        const QString profile = FactoryProfileNames().at(0);
        const auto add = [&](const QString &fixture, const QString &output, const QString &length,
                             const std::function<void(TStartRecord &)> &set) {
            JobList::Row row = TestSupport::jobRow(TestSupport::fixture(fixture), out(output), length, profile);
            ApplyProfileToRecord(*row.record, profile, 0, 1, 1);
            row.record->SourceWidth = 320;
            row.record->SourceHeight = 240;
            set(*row.record);
            jobs.append(row);
        };
        add("marks_320x240.mp4", "marks.mp4", "00:00:05", [](TStartRecord &trimmed) {
            trimmed.StartTime = "00:00:02";
            trimmed.ClipLength = "00:00:02";
        });
        add("borders_320x240.mp4", "borders.mp4", "00:00:02", [](TStartRecord &cropped) {
            cropped.ZoomMode = ZoomFullScreen;
            cropped.CropTop = "20";
            cropped.CropBottom = "30";
            cropped.CropLeft = "40";
            cropped.CropRight = "10";
        });
        add("tone_320x240.mp4", "louder tone.mp4", "00:00:02", [](TStartRecord &louder) {
            louder.Volume = 250;
            louder.ZoomMode = Zoom16to9;
            louder.VideoBitRate = "800 kbps";
        });
    }

    // Converts the list; true when every row ends converted (else the log says why not).
    bool runToEnd(JobList &jobs)
    {
        ConversionRun run(&jobs);
        QSignalSpy finished(&run, &ConversionRun::runFinished);
        if (!run.start() || !finished.wait(120000))
            return false;
        bool all = true;
        for (int i = 0; i < jobs.rowCount(); ++i) {
            if (jobs.state(i).kind != JobState::Done) {
                qWarning("row %d: %s", i, qPrintable(jobs.state(i).reason));
                all = false;
            }
        }
        return all;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(m_dir->filePath("out")));
        QVERIFY(TestSupport::setUpPaths(m_dir->filePath("home")));
    }

    void sameCommandLines()
    {
        JobList original;
        fill(original);
        const std::optional<KeptList::Content> kept =
            KeptList::Decode(KeptList::Encode(KeptList::Snapshot(original), QDateTime::currentDateTimeUtc(), 1));
        QVERIFY(kept);
        const KeptList::Restored restored = KeptList::Restore(kept->rows, [](const QString &p) { return QFileInfo::exists(p); });
        QCOMPARE(restored.rows.size(), original.rowCount());
        for (int i = 0; i < original.rowCount(); ++i) {
            TStartRecord a = original.record(i);
            TStartRecord b = *restored.rows[i].record;
            QCOMPARE(BuildEncoderCommand(b, AccessToken()).text(), BuildEncoderCommand(a, AccessToken()).text());
        }
    }

    // The whole list converted in one go, and the same list killed during its second file and
    // brought back: the same files under the same names, byte for byte.
    void killedRunFinishesAsItWouldHave()
    {
        JobList whole;
        fill(whole);
        QVERIFY(runToEnd(whole));
        QStringList names = QDir(m_dir->filePath("out")).entryList(QDir::Files);
        QCOMPARE(names, QStringList({"borders.mp4", "louder tone.mp4", "marks.mp4"}));
        QMap<QString, QByteArray> expected;
        for (const QString &name : names) {
            expected[name] = hashOf(out(name));
            QVERIFY(QFile::remove(out(name)));
        }

        JobList first;
        fill(first);
        QByteArray keptFile;
        {
            ConversionRun run(&first);
            // The kept state of the moment the second file is under way, then the end of all.
            connect(&run, &ConversionRun::jobStarted, this, [&](int row) {
                if (row == 1) {
                    keptFile = KeptList::Encode(KeptList::Snapshot(first), QDateTime::currentDateTimeUtc(), 9);
                    run.abandonJob();
                }
            });
            QVERIFY(run.start());
            QTRY_VERIFY_WITH_TIMEOUT(!keptFile.isEmpty() && run.JobFinished(), 60000);
        }
        QVERIFY(QFileInfo::exists(out("marks.mp4")));
        QVERIFY(!QFileInfo::exists(out("borders.mp4"))); // the encoder leaves no stump

        const std::optional<KeptList::Content> kept = KeptList::Decode(keptFile);
        QVERIFY(kept);
        const KeptList::Restored restored = KeptList::Restore(kept->rows, [](const QString &p) { return QFileInfo::exists(p); });
        QCOMPARE(restored.notConverted, 2);
        JobList back;
        for (const JobList::Row &row : restored.rows)
            back.append(row);
        QCOMPARE(back.state(0).kind, JobState::Done);
        QCOMPARE(back.state(1).kind, JobState::Ready);
        QVERIFY(runToEnd(back));
        QCOMPARE(QDir(m_dir->filePath("out")).entryList(QDir::Files), names);
        for (const QString &name : names)
            QCOMPARE(hashOf(out(name)), expected[name]);
    }
};

QTEST_GUILESS_MAIN(TestListRestore)
#include "tst_listrestore.moc"
