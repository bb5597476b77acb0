/*
 * Checks RememberedChoices on its own (a save and load round trip, and standing, which clears
 * values that no longer hold) and then through the main form, started and stopped several times by
 * a FormFixture. In the window tests the form keeps its choices in the file under
 * Paths().UserDataDir as each one is made and takes them back through applyRememberedChoices after
 * a start. A folder removed while the window is closed, or one the file cannot hold exactly, comes
 * back empty rather than as another value.
 */
#include "ui/rememberedchoices.h"
#include "base/paths.h"
#include "formfixture.h"

#include <QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

// The choices kept from one start to the next: the file on its own, then the real window
// closed and started again in the same home folder.
class TestRememberedChoices : public QObject
{
    Q_OBJECT
private:
    // The known level names passed to standing, in the order of the form's quality lists.
    const QStringList m_levels{"High", "Normal", "Low"};

private slots:
    void fileRoundTrip()
    {
        QTemporaryDir dir;
        RememberedChoices c;
        c.profile = "iPhone MPEG-4 480P (*.mp4)";
        c.videoQuality = "High";
        c.audioQuality = "Low";
        // The destination holds '=', ',' and a space, to show that such characters come back
        // unchanged.
        c.destination = dir.path() + "/out=put, folder";
        c.addFolder = dir.path() + "/clips";
        const QString file = RememberedChoices::fileIn(dir.path());
        QVERIFY(c.save(file));
        const RememberedChoices back = RememberedChoices::load(file);
        QCOMPARE(back.profile, c.profile);
        QCOMPARE(back.videoQuality, c.videoQuality);
        QCOMPARE(back.audioQuality, c.audioQuality);
        QCOMPARE(back.destination, c.destination);
        QCOMPARE(back.addFolder, c.addFolder);
    }

    // A folder the file cannot hold exactly starts afresh, never as another folder.
    void folderThatDoesNotFit_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("line break") << "/tmp/a\n[Choices]";
        QTest::newRow("trailing blank") << "/tmp/a ";
        QTest::newRow("longer than the reader takes") << "/tmp/" + QString(9000, QChar('x'));
    }
    void folderThatDoesNotFit()
    {
        // Other values still load: the profile "p" comes back while the folder is empty, not cut
        // or split.
        QFETCH(QString, folder);
        QTemporaryDir dir;
        RememberedChoices c;
        c.profile = "p";
        c.destination = folder;
        const QString file = RememberedChoices::fileIn(dir.path());
        QVERIFY(c.save(file));
        const RememberedChoices back = RememberedChoices::load(file);
        QCOMPARE(back.profile, QString("p"));
        QCOMPARE(back.destination, QString());
    }

    void standing_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("level");
        // False removes both folders after the choices are built, before standing runs.
        QTest::addColumn<bool>("folderKept"); // the folders still exist
        QTest::addColumn<QString>("profileAfter");
        QTest::addColumn<QString>("levelAfter");
        QTest::newRow("all stand") << "B" << "Low" << true << "B" << "Low";
        // A profile not in {"A", "B"} is cleared while the level stays.
        QTest::newRow("profile gone") << "Gone" << "High" << true << "" << "High";
        // "Ultra" is not in m_levels, so both qualities are cleared.
        QTest::newRow("level unknown") << "A" << "Ultra" << true << "A" << "";
        QTest::newRow("folders gone") << "A" << "Normal" << false << "A" << "Normal";
        QTest::newRow("nothing kept") << "" << "" << true << "" << "";
    }
    void standing()
    {
        QFETCH(QString, profile);
        QFETCH(QString, level);
        QFETCH(bool, folderKept);
        QFETCH(QString, profileAfter);
        QFETCH(QString, levelAfter);
        QTemporaryDir dir;
        const QString dest = dir.filePath("dest");
        const QString add = dir.filePath("add");
        QVERIFY(QDir().mkpath(dest));
        QVERIFY(QDir().mkpath(add));
        // Fields in the order profile, video level, audio level, destination and add folder.
        RememberedChoices c{profile, level, level, dest, add};
        if (!folderKept) {
            QVERIFY(QDir(dest).removeRecursively());
            QVERIFY(QDir(add).removeRecursively());
        }
        // Each value is checked on its own (profile against the list, levels against m_levels,
        // folders against the disk) and only the ones that fail are cleared.
        const RememberedChoices s = c.standing({"A", "B"}, m_levels);
        QCOMPARE(s.profile, profileAfter);
        QCOMPARE(s.videoQuality, levelAfter);
        QCOMPARE(s.audioQuality, levelAfter);
        QCOMPARE(s.destination, folderKept ? dest : QString());
        QCOMPARE(s.addFolder, folderKept ? add : QString());
    }

    // The window closed and started again: the choices come back, the after-done action does
    // not; a folder removed meanwhile falls back to the start state, silently.
    void windowRestart()
    {
        FormFixture f;
        f.start();
        // f.start builds a new form, so the pointer is fetched again after every start.
        TForm1 *form = f.form.get();
        const QString startDestination = form->pathdir->text();
        const QString dest = f.folder("converted");
        const QString clips = f.folder("clips");
        form->profileBox->setCurrentIndex(2);
        const QString profile = form->profileBox->currentText();
        form->VQualityBtn->setCurrentIndex(0);
        form->AQualityBtn->setCurrentIndex(2);
        form->pathdir->setText(dest);
        form->AddDialogFolder = clips;
        // Set to "Turn Off" to show it is not kept: after a restart it reads "No Action".
        form->afterDoneBox->setCurrentIndex(form->afterDoneBox->findText("Turn Off"));
        f.stop();

        f.start();
        form = f.form.get();
        // Saved choices are applied only by this call, made after each start.
        form->applyRememberedChoices();
        QCOMPARE(form->profileBox->currentText(), profile);
        QCOMPARE(form->VQualityBtn->currentText(), QString("High"));
        QCOMPARE(form->AQualityBtn->currentText(), QString("Low"));
        QCOMPARE(form->pathdir->text(), dest);
        QCOMPARE(form->AddDialogFolder, clips);
        QCOMPARE(form->afterDoneBox->currentText(), QString("No Action"));
        f.stop();

        // The folders are removed while the window is closed; on the next start the path box
        // returns to its start value, the add folder is empty, the profile stays and no message
        // shows.
        QVERIFY(QDir(dest).removeRecursively());
        QVERIFY(QDir(clips).removeRecursively());
        f.start();
        form = f.form.get();
        form->applyRememberedChoices();
        QCOMPARE(form->pathdir->text(), startDestination);
        QCOMPARE(form->AddDialogFolder, QString());
        QCOMPARE(form->profileBox->currentText(), profile);
        QCOMPARE(f.messages.size(), 0);
        f.stop();
    }

    // A choice is kept as soon as it is made, so a crash or a kill does not lose it.
    void keptWhenChanged()
    {
        FormFixture f;
        f.start();
        TForm1 *form = f.form.get();
        const QString file = RememberedChoices::fileIn(Paths().UserDataDir);
        const QString dest = f.folder("converted");
        form->profileBox->setCurrentIndex(3);
        // Each change is followed by the form's handler for it, the code a user's action would
        // run, since setting a value alone does not call it.
        form->profileBoxSelect();
        form->VQualityBtn->setCurrentIndex(2);
        form->VQualityBtnSelect();
        form->pathdir->setText(dest);
        form->pathdirKeyPress();
        // Polled, since the file may be written a little after the change.
        QTRY_COMPARE(RememberedChoices::load(file).destination, dest);
        const RememberedChoices kept = RememberedChoices::load(file);
        QCOMPARE(kept.profile, form->profileBox->currentText());
        // Index 2 of the video list is Low.
        QCOMPARE(kept.videoQuality, QString("Low"));
        f.stop();
    }
};

QTEST_MAIN(TestRememberedChoices)
#include "tst_rememberedchoices.moc"
