#include "jobs/conversionrun.h"
#include "jobs/joblist.h"
#include "jobs/runcontroller.h"
#include "ui/jobtable.h"
#include "ui/mainwindow.h"
#include "ui/nameeditor.h"
#include "widgets/picturebutton.h"
#include "formfixture.h"
#include "testsupport.h"

#include <QtTest>
#include <QtWidgets/QLineEdit>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

// What a user did to a row while or after it converted, against the files on disk, in the real
// window with the real encoder tool: a file of the user's is never deleted, a row names the file
// its conversion wrote, and "100%" names a file that is there.
class TestRowsAndDisk : public QObject
{
    Q_OBJECT
private:
    FormFixture m_w;
    QString m_out, m_other;

    JobList *jobs() { return m_w.jobs(); }
    QString status(int row) { return jobs()->text(row, JobList::StatusColumn); }
    void addCopy(const QString &fixture, const QString &as)
    {
        const QString copy = m_w.path(as);
        QVERIFY(QFile::copy(TestSupport::fixture(fixture), copy));
        m_w.addFiles({copy});
    }
    // The destination field set to `folder` and confirmed with Enter, for the selected rows.
    void confirmDestination(const QString &folder)
    {
        m_w.form->pathdir->setText(folder);
        m_w.form->pathdirKeyPress();
    }
    bool runToEnd()
    {
        QSignalSpy finished(m_w.form->run(), &ConversionRun::runFinished);
        m_w.form->startButton->click();
        return finished.wait(180000);
    }
    // Types `name` into the name editor over row 0 and commits it, as Enter does.
    void rename(const QString &name)
    {
        NameEditor *editor = m_w.form->table()->nameEditor();
        editor->setClickedRow(0);
        const auto [left, width] = m_w.form->table()->destinationCell(0);
        editor->open(left, width);
        m_w.form->listEdit->setText(name);
        editor->enter();
    }

private slots:
    void init()
    {
        m_w.renew();
        m_w.start();
        m_out = m_w.folder("out");
        m_other = m_w.folder("other");
        m_w.form->pathdir->setText(m_out);
    }
    void cleanup() { m_w.stop(); }

    // The destination changed to a folder holding a file of the row's output name while the row
    // converts, then the run stopped: that file is the user's, and it stays as it was.
    void stopAfterDestinationChangedKeepsTheUsersFile()
    {
        addCopy("long_320x240.mp4", "long.mp4");
        write(m_other + "/long.mp4", "the user's own file");
        m_w.select({0});
        QSignalSpy progress(m_w.form->run(), &ConversionRun::progress);
        connect(m_w.form->run(), &ConversionRun::jobStarted, this, [this] { confirmDestination(m_other); });
        m_w.form->startButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 60000);

        m_w.answers << QMessageBox::Yes; // "Do you want to stop converting?"
        m_w.form->startButtonClick();
        QTRY_COMPARE(m_w.form->runner()->state(), RunController::State::Idle);
        QCOMPARE(contentOf(m_other + "/long.mp4"), QByteArray("the user's own file"));
        QCOMPARE(status(0), QStringLiteral("ready"));
        QCOMPARE(QDir(m_out).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The same change with the run left to finish: the row names the file the encoder wrote, in
    // the folder it started with, and Open output folder opens that folder.
    void changeWhileConvertingLeavesTheRowItsTarget()
    {
        addCopy("av_320x240.avi", "clip.avi");
        write(m_other + "/clip.mp4", "an older, different file");
        m_w.select({0});
        connect(m_w.form->run(), &ConversionRun::jobStarted, this, [this] { confirmDestination(m_other); });
        QVERIFY(runToEnd());
        QCOMPARE(status(0), QStringLiteral("100%"));
        QCOMPARE(jobs()->record(0).OutputFile.text(), m_out + "/clip.mp4");
        QVERIFY(QFileInfo(m_out + "/clip.mp4").size() > 1000);
        QCOMPARE(contentOf(m_other + "/clip.mp4"), QByteArray("an older, different file"));

        m_w.form->listviewMouseDown(m_w.form->listview->visualRect(jobs()->index(0, 0)).center());
        m_w.opened.clear();
        m_w.form->OpenBtnClick();
        QCOMPARE(m_w.opened, QList<QUrl>{QUrl::fromLocalFile(m_out + "/")});
    }

    // A converted row renamed to a free name: its file is renamed with it, and the row stays done.
    void renamingAConvertedRowRenamesItsFile()
    {
        addCopy("audio_only.mp3", "song.mp3");
        QVERIFY(runToEnd());
        QCOMPARE(status(0), QStringLiteral("100%"));
        const QByteArray made = contentOf(m_out + "/song.mp4");
        QVERIFY(made.size() > 1000);

        rename("fresh");
        QCOMPARE(jobs()->text(0, JobList::DestinationColumn), QStringLiteral("fresh.mp4"));
        QCOMPARE(status(0), QStringLiteral("100%"));
        QCOMPARE(contentOf(m_out + "/fresh.mp4"), made);
        QVERIFY(!QFileInfo::exists(m_out + "/song.mp4"));
        QCOMPARE(QDir(m_out).entryList(QDir::Files | QDir::Hidden), QStringList{"fresh.mp4"});
    }
};

QTEST_MAIN(TestRowsAndDisk)
#include "tst_rowsanddisk.moc"
