/*
 * Tests ListKeeping, which on construction looks for a kept list file in a private cache folder
 * and asks whether to restore it. leaveList writes such a file with KeptList::Encode, dated an
 * hour back. The fixture's scripted answers then choose Yes or No. The tests check the message
 * shown, the rows put into the JobList and which files remain in the folder. keeper()->flush
 * writes the current list. programEnded removes the file unless sessionEnding was called first.
 */
#include "app/listkeeping.h"
#include "platform/filemove.h"
#include "platform/privatefolder.h"
#include "formfixture.h"

#include <QtTest>

// The window's start with a list an unclean end left: the question, Yes and No, a damaged file,
// and a quit that leaves nothing behind.
class TestListKeeping : public QObject
{
    Q_OBJECT
private:
    FormFixture f;
    QString m_folder;
    QDateTime m_saved;

    // The kept list's path, which tests write and read directly.
    QString listFile() const { return m_folder + "/list.json"; }

    // A list as a copy killed while converting leaves it: a ready row, the converting one, one
    // converted (its file still there), one converted whose file is gone, one whose source went.
    void leaveList()
    {
        const QString source = TestSupport::fixture("tone_320x240.mp4");
        const QString there = f.path("there.mp4");
        FormFixture::touch(there);
        // Each row gets volume 250 and names built from its source and output. Only Done rows get
        // a file identity, taken from their output.
        const auto row = [&](const QString &src, const QString &output, JobState state) {
            KeptRow r;
            r.record.SourceFile = src;
            r.record.OutputFile = output;
            r.record.Volume = 250;
            r.cells[JobList::SourceColumn] = QFileInfo(src).fileName();
            r.cells[JobList::DestinationColumn] = QFileInfo(output).fileName();
            r.state = state;
            if (state.kind == JobState::Done)
                r.file = FileIdentity(output); // empty for the one whose file is gone
            return r;
        };
        // Only the Done row whose output still exists counts as converted, so the question reports
        // 4 of 5 not yet converted.
        const QList<KeptRow> rows = {row(source, f.path("a.mp4"), JobState::ready()),
                                     row(source, f.path("b.mp4"), JobState::running(40)),
                                     row(source, there, JobState::done()),
                                     row(source, f.path("gone.mp4"), JobState::done()),
                                     row("/nowhere/lost clip.mp4", f.path("c.mp4"), JobState::ready())};
        // Saved an hour in the past, in UTC. The question shows it in local time, to the minute.
        m_saved = QDateTime::currentDateTimeUtc().addSecs(-3600);
        QFile file(listFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(KeptList::Encode(rows, m_saved, 5));
    }

private slots:
    void init()
    {
        f.renew();
        // The folder is made under the fixture's data folder, and an empty path stops the test.
        m_folder = PrivateCacheFolder(f.path("data"), "list").path;
        QVERIFY(!m_folder.isEmpty());
        f.start();
    }
    void cleanup() { f.stop(); }

    void yesPutsTheRowsBack()
    {
        leaveList();
        // The one question asked is answered Yes.
        f.answers = {QMessageBox::Yes};
        ListKeeping keeping(f.form.get(), m_folder);
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].kind, Messages::Kind::Confirm);
        QCOMPARE(f.messages[0].text, QString("Restore the list from %1? 5 files, 4 not yet converted.")
                                         .arg(m_saved.toLocalTime().toString("yyyy-MM-dd HH:mm")));
        JobList *jobs = f.jobs();
        QCOMPARE(jobs->rowCount(), 5);
        QCOMPARE(jobs->record(0).Volume, 250);
        const QStringList statuses = {jobs->text(0, JobList::StatusColumn), jobs->text(1, JobList::StatusColumn),
                                      jobs->text(2, JobList::StatusColumn), jobs->text(3, JobList::StatusColumn),
                                      jobs->text(4, JobList::StatusColumn)};
        // After restoring, the running row is ready again and the Done row with its file shows
        // 100%. The Done row whose file is gone is ready again, and the row with a missing source
        // is Failed.
        QCOMPARE(statuses, QStringList({"ready", "ready", "100%", "ready", JobStatus::Failed}));
        QCOMPARE(jobs->state(4).reason, KeptList::MissingSourceReason());
        QVERIFY(f.form->listview->isVisible());
        QVERIFY(f.form->startButton->isEnabled());
        QVERIFY(f.log->text().contains("/nowhere/lost clip.mp4 is missing"));
        // The restored list is the one kept now; quitting leaves nothing.
        keeping.keeper()->flush();
        QCOMPARE(KeptList::Decode(FormFixtureRead(listFile()))->rows.size(), 5);
        keeping.programEnded();
        QVERIFY(!QFileInfo::exists(listFile()));
    }

    void sessionEndKeepsTheList()
    {
        ListKeeping keeping(f.form.get(), m_folder);
        f.addRow(TestSupport::fixture("tone_320x240.mp4"), f.path("tone.mp4"));
        keeping.keeper()->flush();
        // Calling sessionEnding before programEnded keeps the file for the next start.
        keeping.sessionEnding();
        keeping.programEnded();
        QVERIFY(QFileInfo::exists(listFile()));
    }

    void noSetsTheListAside()
    {
        leaveList();
        f.answers = {QMessageBox::No};
        {
            ListKeeping keeping(f.form.get(), m_folder);
            QCOMPARE(f.messages.size(), 1);
            QCOMPARE(f.jobs()->rowCount(), 0);
            // Answering No moves the list aside to a declined-*.json file instead of deleting it.
            QVERIFY(!QFileInfo::exists(listFile()));
            QCOMPARE(QDir(m_folder).entryList({"declined-*.json"}).size(), 1);
        }
        // Asked once: the next start has nothing to offer.
        f.messages.clear();
        ListKeeping again(f.form.get(), m_folder);
        QVERIFY(f.messages.isEmpty());
    }

    void damagedListIsSaidAndSetAside()
    {
        QFile file(listFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A header line followed by an unfinished JSON object cannot be decoded.
        file.write("clipwright-list 1 999 00\n{");
        file.close();
        ListKeeping keeping(f.form.get(), m_folder);
        QCOMPARE(f.messages.size(), 1);
        // A damaged list gets a Plain notice, not a Confirm question, and is set aside as
        // damaged-*.json.
        QCOMPARE(f.messages[0].kind, Messages::Kind::Plain);
        QVERIFY2(f.messages[0].text.startsWith("The list kept from the last session cannot be read"), qPrintable(f.messages[0].text));
        QCOMPARE(f.jobs()->rowCount(), 0);
        QCOMPARE(QDir(m_folder).entryList({"damaged-*.json"}).size(), 1);
    }

    void nothingLeftAsksNothing()
    {
        ListKeeping keeping(f.form.get(), m_folder);
        // An empty folder asks nothing and adds no rows.
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(f.jobs()->rowCount(), 0);
    }

private:
    static QByteArray FormFixtureRead(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened reads as an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// QTEST_MAIN creates a QApplication, which the form's widgets require.
QTEST_MAIN(TestListKeeping)
#include "tst_listkeeping.moc"
