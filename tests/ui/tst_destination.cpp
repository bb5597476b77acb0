/*
 * Drives the window's destination edit box through a FormFixture and checks what follows from each
 * user action: the field's text and selection, the history, the messages raised, folder-browser
 * titles, opened URLs and the jobs' output paths. init() renews and starts the fixture before
 * every slot and cleanup() stops it after. The data tables write paths with placeholders that
 * expand() fills in per slot. enter() reproduces the user's order of actions: a mouse release
 * records the folder a rejected entry falls back to, then the text is typed and Enter pressed.
 * Message answers and the browser's choice are queued on the fixture beforehand.
 */
#include "formfixture.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

// The destination field: Enter, completion from the history, leaving the field, Browse, Open,
// and the folder written into the selected jobs.
class TestDestination : public QObject
{
    Q_OBJECT
private:
    FormFixture f;
    QString m_previous; // an existing folder the field held at the last mouse release
    QString m_out;      // the folder the rows' outputs are in at first

    // Table rows hold placeholders because a _data function runs before init() has made this
    // slot's folders. $DATA is where a relative name resolves, $HOME the tilde, and $PREV the
    // folder a rejected entry returns to.
    QString expand(QString text) const
    {
        return text.replace("$DATA", Paths().UserDataDir)
            .replace("$HOME", f.home)
            .replace("$PREV", m_previous)
            .replace("$ROOT", f.path());
    }
    // Types a text into the field after a mouse release recorded the previous one, and presses Enter.
    void enter(const QString &text)
    {
        // The click records the current text as the previous one, and the QCOMPARE proves it did
        // before typing. Every row expecting $PREV depends on this.
        f.form->pathdir->setText(m_previous);
        QTest::mouseClick(f.form->pathdir, Qt::LeftButton);
        QCOMPARE(f.form->destination()->previous(), m_previous);
        f.form->pathdir->setText(text);
        QTest::keyClick(f.form->pathdir, Qt::Key_Return);
    }
    // The output file the job list holds for a row, used to see whether Enter moved that row into
    // the new folder.
    QString output(int row) const { return f.jobs()->record(row).OutputFile; }

private slots:
    void init()
    {
        f.renew();
        f.start();
        // m_previous is what enter() and leaveField() put in the field before clicking, so
        // rejected entries fall back to it.
        m_previous = f.folder("previous");
        m_out = f.folder("out");
    }
    void cleanup() { f.stop(); }

    void mouseUpSelectsAndRemembers()
    {
        f.form->pathdir->setText(m_out);
        // The click lands inside the field, so its release selects the whole text and records it
        // as previous.
        QTest::mouseClick(f.form->pathdir, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(f.form->pathdir->selectedText(), m_out);
        QCOMPARE(f.form->destination()->previous(), m_out);
    }

    void enterFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("browsed");
        QTest::addColumn<QString>("after"); // the only row's output; "" = unchanged
        // Messages are compared exactly, so the trailing blank in create and each \r\n pair in
        // invalid must match.
        const QString create = "Create a new folder? ";
        const QString invalid = "Destination folder is not valid.\r\n\r\nPlease input another folder.";
        // A relative name resolves under the user data folder; Yes makes $DATA/Clips and moves
        // a.mp4 there.
        QTest::newRow("relative name, created") << "Clips" << true << "$DATA/Clips" << QStringList{create} << false
                                                << "$DATA/Clips/a.mp4";
        // On No the field goes back to $PREV, and an empty after leaves the output in m_out.
        QTest::newRow("relative name, declined") << "Clips" << false << "$PREV" << QStringList{create} << false << "";
        QTest::newRow("existing folder") << "$ROOT/previous" << true << "$ROOT/previous" << QStringList{} << false
                                         << "$ROOT/previous/a.mp4";
        QTest::newRow("trailing separator") << "$ROOT/previous/" << true << "$ROOT/previous/" << QStringList{}
                                            << false << "$ROOT/previous/a.mp4";
        QTest::newRow("home folder") << "~/Films" << true << "$HOME/Films" << QStringList{create} << false
                                     << "$HOME/Films/a.mp4";
        // An empty field resolves to the data folder itself, which exists, so nothing is asked and
        // the output lands in $DATA/a.mp4.
        QTest::newRow("empty field") << "" << true << "$DATA/" << QStringList{} << false << "$DATA/a.mp4";
        // A path whose top folder cannot be made shows only the invalid text and opens the
        // browser, with no Create question first.
        QTest::newRow("top folder missing") << "/no-such-top-folder-cw/x" << true << "$PREV" << QStringList{invalid}
                                            << true << "";
        QTest::newRow("nested new folders, created whole") << "$DATA/x/y" << true << "$DATA/x/y" << QStringList{create}
                                                           << false << "$DATA/x/y/a.mp4";
        // The file made under m_previous blocks the folder: Create is asked, making fails, then
        // invalid and the browser follow.
        QTest::newRow("a file in the way") << "$ROOT/previous/file" << true << "$PREV"
                                           << QStringList{create, invalid} << true << "";
        // Another user's home is kept as typed, and it is rejected as invalid without a Create
        // question.
        QTest::newRow("other user's home") << "~nobody-cw/x" << true << "$PREV" << QStringList{invalid} << true << "";
    }
    void enterFolder()
    {
        QFETCH(QString, typed);
        QFETCH(bool, yes);
        QFETCH(QString, field);
        QFETCH(QStringList, shown);
        QFETCH(bool, browsed);
        QFETCH(QString, after);
        // Made for every row so the table needs no setup column; only "a file in the way" types
        // past it.
        FormFixture::touch(m_previous + "/file");
        f.addRow("/src/a.avi", m_out + "/a.mp4");
        f.answers << (yes ? QMessageBox::Yes : QMessageBox::No);

        enter(expand(typed));

        QCOMPARE(f.form->pathdir->text(), expand(field));
        QCOMPARE(f.messageTexts(), shown);
        // Only the Create question's kind is checked, as a Confirm; the invalid text's kind is
        // left unchecked.
        if (!shown.isEmpty() && shown.first().startsWith("Create"))
            QCOMPARE(f.messages.first().kind, Messages::Kind::Confirm);
        QCOMPARE(f.browseTitles, browsed ? QStringList{"Please select a folder:"} : QStringList{});
        QCOMPARE(output(0), after.isEmpty() ? m_out + "/a.mp4" : expand(after));
        // A single Create message answered Yes must leave the folder on disk. "A file in the way"
        // has two messages and is skipped.
        if (yes && shown.size() == 1 && shown.first().startsWith("Create"))
            QVERIFY(QFileInfo(expand(field)).isDir());
        // The only declined row, so No must not have made Clips behind the user's back.
        if (!yes)
            QVERIFY(!QFileInfo::exists(Paths().UserDataDir + "/Clips"));
    }

    void enterTargetsRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("changed");
        QTest::newRow("no row") << 0 << QList<int>{} << QList<int>{};
        // With nothing selected, Enter rewrites a lone row but leaves two rows untouched.
        QTest::newRow("one row, none selected") << 1 << QList<int>{} << QList<int>{0};
        QTest::newRow("two rows, none selected") << 2 << QList<int>{} << QList<int>{};
        QTest::newRow("two rows, second selected") << 2 << QList<int>{1} << QList<int>{1};
        QTest::newRow("three rows, two selected") << 3 << QList<int>{0, 2} << QList<int>{0, 2};
    }
    void enterTargetsRows()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, changed);
        for (int r = 0; r < rows; ++r)
            f.addRow(QString("/src/%1.avi").arg(r), m_out + QString("/%1.mp4").arg(r));
        f.select(selected);
        const QString target = f.folder("target");
        enter(target);
        QCOMPARE(f.form->pathdir->text(), target);
        for (int r = 0; r < rows; ++r)
            QCOMPARE(output(r), (changed.contains(r) ? target : m_out) + QString("/%1.mp4").arg(r));
        // The rows Enter changed end up selected; where none changed, the earlier selection, empty
        // in both such rows, stays.
        QCOMPARE(SelectedRows(f.form->selection()), changed.isEmpty() ? selected : changed);
        // The target exists already, so no Create question is raised.
        QVERIFY(f.messages.isEmpty());
    }

    void veryLongFolder()
    {
        // Nested folders, then one last folder that brings the path to an exact length.
        QString base = f.path("long");
        // Appends "/" plus 40 d's, 41 characters at a time, until the path reaches at least 180
        // characters.
        while (base.size() < 180)
            base += "/" + QString(40, 'd');
        QVERIFY(QDir().mkpath(base));
        f.addRow("/src/a.avi", m_out + "/a-rather-long-output-name.mp4");

        // Room for a shortened name: its stem is cut, the extension stays, the path is 255 long.
        const QString fits = base + "/" + QString(240 - base.size() - 1, 'f');
        QVERIFY(QDir().mkpath(fits));
        enter(fits);
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(output(0).size(), 255);
        QVERIFY(output(0).startsWith(fits + "/a-rather"));
        QVERIFY(output(0).endsWith(".mp4"));
        // The destination column shows only the file name of the shortened output path.
        QCOMPARE(f.jobs()->text(0, JobList::DestinationColumn), NameOfPath(output(0)));

        // No room even for a one-letter name and the extension: nothing changes.
        const QString before = output(0);
        // Yes answers the Create question for this folder, which was never made. The invalid text
        // then comes last.
        f.answers << QMessageBox::Yes;
        // This folder is 252 long; "/", one letter and ".mp4" would make 258, past 255.
        enter(base + "/" + QString(252 - base.size() - 1, 'g'));
        QCOMPARE(f.messageTexts().last(), "Destination folder is not valid.\r\n\r\nPlease input another folder.");
        QCOMPARE(output(0), before);
        // The rejected entry returns the field to m_previous, recorded by enter()'s click.
        QCOMPARE(f.form->pathdir->text(), m_previous);
    }

    void completion_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selected");
        // History is sorted ignoring case, so "M" matches Movies before Music. The added part,
        // "ovies", stays selected so further typing replaces it.
        QTest::newRow("completes") << "/data/M" << "/data/Movies" << "ovies";
        QTest::newRow("letter case ignored") << "/data/mu" << "/data/Music" << "sic";
        QTest::newRow("typing on replaces the completion") << "/data/Mus" << "/data/Music" << "ic";
        // Each completion rewrites the typed prefix in the entry's case. After "/data/movie" the
        // field holds "/data/Movies" with "s" selected, and the last "s" replaces that selection,
        // leaving the whole entry with nothing selected.
        QTest::newRow("typed letters take the entry's case") << "/data/movies" << "/data/Movies" << "";
        QTest::newRow("no entry") << "/other" << "/other" << "";
        // After "M" the selection "ovies" is deleted by Backspace, leaving "/data/M" with no new
        // completion.
        QTest::newRow("backspace completes nothing") << "/data/M\b" << "/data/M" << "";
    }
    void completion()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QString, selected);
        f.form->destinationHistory().add("/data/Music");
        f.form->destinationHistory().add("/data/Movies");
        f.form->pathdir->clear();
        f.form->pathdir->setFocus();
        // Keyed one character at a time, each with its press and release, as a user types; '\b' in
        // the data stands for Backspace.
        for (const QChar c : typed) {
            if (c == '\b')
                QTest::keyClick(f.form->pathdir, Qt::Key_Backspace);
            else
                QTest::keyClick(f.form->pathdir, c.toLatin1());
        }
        QCOMPARE(f.form->pathdir->text(), text);
        QCOMPARE(f.form->pathdir->selectedText(), selected);
        if (selected.isEmpty())
            return;
        // The cursor sits after the typed part: "/data/Movies" (12) minus "ovies" (5) is 7, just
        // past "/data/M".
        QCOMPARE(f.form->pathdir->cursorPosition(), text.size() - selected.size());
        // A modifier let go afterwards leaves the completion as it is.
        QTest::keyRelease(f.form->pathdir, Qt::Key_Shift);
        QCOMPARE(f.form->pathdir->text(), text);
        QCOMPARE(f.form->pathdir->selectedText(), selected);
    }

    void equalApartFromCaseIsNotOffered()
    {
        f.form->destinationHistory().add("/data/Movies");
        f.form->pathdir->setText("/data/movies");
        // A release alone asks for completion here. "/data/movies" equals an entry only apart from
        // case, and that is not offered.
        QTest::keyRelease(f.form->pathdir, Qt::Key_S);
        QCOMPARE(f.form->pathdir->text(), QString("/data/movies"));
        QVERIFY(!f.form->pathdir->hasSelectedText());
        f.form->pathdir->setCursorPosition(0); // an empty prefix completes nothing
        QTest::keyRelease(f.form->pathdir, Qt::Key_Home);
        QCOMPARE(f.form->pathdir->text(), QString("/data/movies"));
    }

    void historyFile()
    {
        // A history written by hand: blank lines, one folder twice in different case, a huge line.
        f.stop();
        // A single entry of 10003 characters, to show that long lines load, complete and save
        // whole.
        const QString huge = "/c/" + QString(10000, 'x');
        QVERIFY(QDir().mkpath(f.profileDir()));
        const QString file = f.profileDir() + "/destination.ini";
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // Starts with a blank line, ends with two, and uses \r\n throughout.
            out.write(("\r\n/b/Zed\r\n/a/movies\r\n\r\n/A/Movies\r\n" + huge + "\r\n\r\n").toUtf8());
        }
        f.start();
        const QString def = f.home + "/VANTREL";
        // Blank lines are dropped, and of the two case twins the first spelling in the file,
        // "/a/movies", is kept. def, the VANTREL folder under home, is also present.
        QCOMPARE(f.form->destinationHistory().entries(), (QStringList{"/a/movies", "/b/Zed", huge, def}));

        f.form->pathdir->clear();
        // "/c" completes to the huge entry and selects all but the two typed characters: 10003 − 2
        // = 10001.
        QTest::keyClicks(f.form->pathdir, "/c");
        QCOMPARE(f.form->pathdir->text(), huge);
        QCOMPARE(f.form->pathdir->selectedText().size(), huge.size() - 2);

        f.stop(); // the history is written back as the window goes
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // Saved back without blank lines or the dropped twin, each entry ending in \r\n.
        QCOMPARE(in.readAll(), ("/a/movies\r\n/b/Zed\r\n" + huge + "\r\n" + def + "\r\n").toUtf8());
    }

    void leaveField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("mouseUp"); // a release in the field recorded the previous text
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("existing folder") << "$ROOT/out" << true << "$ROOT/out" << true;
        QTest::newRow("home folder") << "~" << true << "$HOME" << true;
        // Leaving the field never asks to create a folder: a missing one is undone to $PREV and
        // not remembered.
        QTest::newRow("missing folder") << "$ROOT/missing" << true << "$PREV" << false;
        QTest::newRow("relative name") << "out" << true << "$PREV" << false;
        // Without a click nothing was recorded as previous, so an empty field stays empty and
        // nothing is said.
        QTest::newRow("empty, never clicked") << "" << false << "" << false;
    }
    void leaveField()
    {
        QFETCH(QString, typed);
        QFETCH(bool, mouseUp);
        QFETCH(QString, field);
        QFETCH(bool, remembered);
        if (mouseUp) {
            f.form->pathdir->setText(m_previous);
            QTest::mouseClick(f.form->pathdir, Qt::LeftButton);
        }
        f.form->pathdir->setFocus();
        QVERIFY(f.form->pathdir->hasFocus());
        f.form->pathdir->setText(expand(typed));
        // Focus moves within the window, which is what checks the text on leaving.
        f.form->profileBox->setFocus(); // the focus moves to another control
        QCOMPARE(f.form->pathdir->text(), expand(field));
        // Only a text that was accepted on leaving is added to the history.
        QCOMPARE(f.form->destinationHistory().contains(expand(field)), remembered);
        QVERIFY(f.messages.isEmpty());
    }

    void leaveForAnotherWindowKeepsText()
    {
        f.form->pathdir->setFocus();
        f.form->pathdir->setText("Clips");
        QWidget other;
        other.show();
        // Focus leaves for another window, not another control, so "Clips", which leaving for
        // profileBox would undo, stays as typed.
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(f.form->pathdir->text(), QString("Clips"));
    }

    void browse_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("folder chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void browse()
    {
        QFETCH(bool, chosen);
        f.addRow("/src/a.avi", m_out + "/a.mp4");
        // The data tag gives each row its own folder, so the cancelled row's folder is never in
        // the history beforehand.
        const QString picked = f.folder(QString("picked-") + QTest::currentDataTag());
        // An empty answer is how the browser reports a cancel.
        f.browseAnswer = chosen ? picked : QString();
        f.form->pathdir->setText(m_out);
        f.form->browseBtn->click();
        QCOMPARE(f.browseTitles, QStringList{"Please select a folder:"});
        QCOMPARE(f.form->pathdir->text(), chosen ? picked : m_out);
        QCOMPARE(f.form->destinationHistory().contains(picked), chosen);
        // A chosen folder is written into the row's output as well as into the field.
        QCOMPARE(output(0), (chosen ? picked : m_out) + "/a.mp4");
    }

    void open_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("opens");
        QTest::newRow("existing folder") << "$ROOT/out" << true;
        // Blanks, a double quote and an ampersand must reach the opened URL unaltered.
        QTest::newRow("folder with blanks and a quote") << "$ROOT/my \"clips\" & more" << true;
        QTest::newRow("missing folder") << "$ROOT/missing" << false;
        QTest::newRow("a file") << "$ROOT/out/a.mp4" << false;
    }
    void open()
    {
        QFETCH(QString, field);
        QFETCH(bool, opens);
        FormFixture::touch(m_out + "/a.mp4");
        // Made for every row; only the row with blanks and a quote opens it.
        QDir().mkpath(f.path("my \"clips\" & more"));
        f.form->pathdir->setText(expand(field));
        f.form->OpenBtn->click();
        // Only an existing folder is opened. A missing path or a file opens nothing, and no
        // message is shown either.
        QCOMPARE(f.opened, opens ? QList<QUrl>{QUrl::fromLocalFile(expand(field))} : QList<QUrl>{});
        QVERIFY(f.messages.isEmpty());
    }
};

QTEST_MAIN(TestDestination)
#include "tst_destination.moc"
