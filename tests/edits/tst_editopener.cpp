// The opener of the edit dialogs on its own, without the main window: a dialog is opened only
// for a job it may change, its result is stored only on OK and only when the job's conversion
// did not begin while it was open, each dialog is made once and kept, and the trim dialog's
// player comes from the factory after the main preview was told to stop.
#include "edits/editopener.h"

#include "edits/effectdialog.h"
#include "edits/trimdialog.h"
#include "jobrows.h"
#include "scriptedplayer.h"
#include "testsupport.h"
#include "widgets/messages.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSlider>

class TestEditOpener : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<JobList> jobs;
    std::unique_ptr<EditOpener> opener;
    QStringList messages, steps;
    int chosen = 0;

    // Runs `whileOpen` inside the modal loop of the dialog the call opens; false if none came.
    bool whileOpen(const std::function<void()> &open, const std::function<void(QDialog *)> &inside)
    {
        bool ran = false;
        QTimer::singleShot(0, window.get(), [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ran = true;
            inside(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        open();
        return ran;
    }

private slots:
    void initTestCase() { QVERIFY(TestSupport::setUpPaths(dir.filePath("home"))); }
    void init()
    {
        messages.clear();
        steps.clear();
        chosen = 0;
        Messages::SetHandler([this](Messages::Kind, const QString &text, const QString &) {
            messages << text;
            return QMessageBox::Ok;
        });
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        jobs = std::make_unique<JobList>();
        jobs->append(TestSupport::jobRow(TestSupport::fixture("audio_only.mp3"), dir.filePath("a.mp4")));
        opener = std::make_unique<EditOpener>(jobs.get(), window.get());
        opener->chooseRow = [this] { return chosen; };
        window->show();
    }
    void cleanup()
    {
        opener.reset();
        window.reset();
        jobs.reset();
        Messages::SetHandler({});
    }

    // The volume a job keeps after its dialog was closed in each way.
    void storesOnlyOnOk_data()
    {
        QTest::addColumn<int>("row");          // the chosen row, -1 none
        QTest::addColumn<bool>("converting");  // the job's encoder runs already
        QTest::addColumn<bool>("ok");          // closed with OK
        QTest::addColumn<bool>("startsMeanwhile"); // its conversion begins while the dialog is open
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("volume");
        QTest::addColumn<QString>("message");
        QTest::newRow("OK") << 0 << false << true << false << true << 250 << "";
        QTest::newRow("Cancel") << 0 << false << false << false << true << 100 << "";
        QTest::newRow("no row chosen") << -1 << false << true << false << false << 100 << "";
        QTest::newRow("being converted")
            << 0 << true << true << false << false << 100 << "This file is being converted now. Change it when its conversion has ended.";
        QTest::newRow("conversion began meanwhile")
            << 0 << false << true << true << true << 100
            << "The conversion of this file began while the dialog was open, so the change was not applied.";
    }
    void storesOnlyOnOk()
    {
        QFETCH(int, row);
        QFETCH(bool, converting);
        QFETCH(bool, ok);
        QFETCH(bool, startsMeanwhile);
        QFETCH(bool, opens);
        QFETCH(int, volume);
        QFETCH(QString, message);
        chosen = row;
        if (converting)
            jobs->setState(0, JobState::running());
        const bool opened = whileOpen([this] { opener->editEffect(); }, [&](QDialog *dialog) {
            QCOMPARE(dialog, opener->effect());
            opener->effect()->TrackBar1->setValue(250);
            if (startsMeanwhile)
                jobs->setState(0, JobState::running());
            ok ? dialog->accept() : dialog->reject();
        });
        QCOMPARE(opened, opens);
        QCOMPARE(jobs->record(0).Volume, volume);
        QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    }

    // The trim dialog is made once, with the factory's player; the main preview stops before
    // each opening.
    void trimGetsItsPlayerOnce()
    {
        int made = 0;
        QStringList calls;
        opener->trimPlayerFactory = [&](QWidget *) {
            ++made;
            steps << "player";
            return std::unique_ptr<EmbeddedPlayer>(new ScriptedPlayer(&calls));
        };
        opener->beforeTrim = [this] { steps << "preview stopped"; };
        for (int i = 0; i < 2; ++i)
            QVERIFY(whileOpen([this] { opener->editTrim(); }, [&](QDialog *dialog) {
                QCOMPARE(dialog, opener->trim());
                steps << "shown";
            }));
        QCOMPARE(made, 1);
        QCOMPARE(steps, (QStringList{"player", "preview stopped", "shown", "preview stopped", "shown"}));
        QVERIFY(opener->trim()->session()->player());
    }
};

QTEST_MAIN(TestEditOpener)
#include "tst_editopener.moc"
