/*
 * Qt Test cases that drive the main form's file list with real mouse and key events through
 * FormFixture, then check the form's widgets, the job records and the files in the output folder.
 * Each test starts from two jobs, out/clip.mp4 and out/second.mp4. A press inside a Destination
 * cell opens listEdit over that cell, and typing is mirrored into the cell. Enter, a press
 * elsewhere or focus leaving the editor commits the name to the job's OutputFile, while Esc
 * restores the old name. f.answers queues replies to questions and must be filled before the step
 * that asks; f.messages records what was shown.
 */
#include "formfixture.h"

#include "widgets/imagepanel.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

// Presses on the file list: the "Destination" cell opens the name editor over it, the rest of
// a row makes that row current; renaming a job's output in place.
class TestRowClick : public QObject
{
    Q_OBJECT
private:
    // Fixture owning the form under test; init renews and starts it for every test and cleanup
    // stops it.
    FormFixture f;
    // Source and output folders made by the fixture in init; expected paths are built from them.
    QString m_src, m_out;

    QTreeView *view() { return f.form->listview; }
    QHeaderView *header() { return view()->header(); }
    // Column 0 is enough because callers only use this rect's vertical extent, taking x from the
    // header.
    QRect rowRect(int row) { return view()->visualRect(f.jobs()->index(row, 0)); }
    // The "Destination" cell's edges as the header places them.
    int destLeft() { return header()->sectionViewportPosition(JobList::DestinationColumn); }
    int destWidth() { return header()->sectionSize(JobList::DestinationColumn); }

    // Coordinates are viewport-relative, matching sectionViewportPosition, so the click goes to
    // the viewport and not to the view.
    void pressAt(int x, int y) { QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, QPoint(x, y)); }
    void press(int row, JobList::Column column)
    {
        // Centre of the column's section and of the row: a section at 200 with width 120 gives x =
        // 260.
        pressAt(header()->sectionViewportPosition(column) + header()->sectionSize(column) / 2,
                rowRect(row).center().y());
    }
    // The displayed text, which follows the editor while typing and can differ from the job's
    // OutputFile until a commit.
    QString cell(int row) { return f.jobs()->text(row, JobList::DestinationColumn); }
    // Returned by reference into the job list, so each call reads the record as it is now.
    const TStartRecord &job(int row) { return f.jobs()->record(row); }
    // Opens the editor on a row, types a name over its text and presses Enter.
    void rename(int row, const QString &typed)
    {
        press(row, JobList::DestinationColumn);
        QVERIFY(f.form->listEdit->isVisible());
        QTest::keyClick(f.form->listEdit, Qt::Key_Delete); // the name is selected as the editor opens
        QTest::keyClicks(f.form->listEdit, typed);
        QTest::keyClick(f.form->listEdit, Qt::Key_Return);
    }

private slots:
    void init()
    {
        f.renew();
        f.start();
        // Fresh folders per test keep files touched by one test from causing clashes in another.
        m_src = f.folder("src");
        m_out = f.folder("out");
        FormFixture::touch(m_src + "/clip.avi");
        FormFixture::touch(m_src + "/second.avi");
        // Rows 0 and 1 pair each source with an output in m_out, so the Destination cells show
        // clip.mp4 and second.mp4.
        f.addRow(m_src + "/clip.avi", m_out + "/clip.mp4");
        f.addRow(m_src + "/second.avi", m_out + "/second.mp4");
        // The first job carries a profile spelt in other letter case, and rates off Normal.
        f.jobs()->changeRecord(0, [&](TStartRecord &j) {
            j.ProfileName = "iphone mpeg-4 480p (*.mp4)";
            j.VideoBitRate = "2500 kbps";
            j.AudioBitRate = "96 kbps";
        });
    }
    void cleanup() { f.stop(); }

    void hitTest_data()
    {
        // The offset is added to the cell's left edge, or to its right edge when fromRight is set.
        // With destLeft 300 and width 150, x = 299 and x = 300 make the row current, x = 301 and x
        // = 449 open the editor, and x = 450 does not.
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("fromRight");
        QTest::addColumn<bool>("edits");
        QTest::newRow("left of the left edge") << -1 << false << false;
        QTest::newRow("on the left edge") << 0 << false << false;
        QTest::newRow("just inside the left edge") << 1 << false << true;
        QTest::newRow("just inside the right edge") << -1 << true << true;
        QTest::newRow("on the right edge") << 0 << true << false;
    }
    void hitTest()
    {
        QFETCH(int, offset);
        QFETCH(bool, fromRight);
        QFETCH(bool, edits);
        // A sentinel path: a press that only makes the row current overwrites it with the job's
        // folder, while an editing press leaves it alone.
        f.form->pathdir->setText("/elsewhere");
        const QRect bounds = view()->visualRect(f.jobs()->index(1, JobList::DestinationColumn));
        pressAt(destLeft() + (fromRight ? destWidth() : 0) + offset, bounds.center().y());

        QCOMPARE(f.form->listEdit->isVisible(), edits);
        if (edits) {
            // The editor sits one pixel left of and above the cell, with the cell's width and two
            // pixels more height: a cell at top 40 and height 20 gives an editor at y 39 with
            // height 22.
            QCOMPARE(f.form->listEdit->geometry(),
                     QRect(destLeft() - 1, bounds.top() - 1, destWidth(), bounds.height() + 2));
            // Only the file name is edited, fully selected so that typing replaces it, and focus
            // is in the editor.
            QCOMPARE(f.form->listEdit->text(), QString("second.mp4"));
            QCOMPARE(f.form->listEdit->selectedText(), QString("second.mp4"));
            QVERIFY(f.form->listEdit->hasFocus());
            QCOMPARE(f.form->pathdir->text(), QString("/elsewhere"));
        } else {
            // A miss on the cell falls through to making row 1 current, which shows its folder
            // with a trailing slash.
            QCOMPARE(f.form->pathdir->text(), m_out + "/");
        }
    }

    void rowMadeCurrent()
    {
        // The combo is moved away first, so the check on its text shows that the press itself set
        // it.
        f.form->profileBox->setCurrentIndex(3);
        const QString before = job(0).OutputFile;
        press(0, JobList::SourceColumn);
        QVERIFY(!f.form->listEdit->isVisible());
        QCOMPARE(f.form->pathdir->text(), m_out + "/");
        QCOMPARE(f.form->preview()->SnapshotFolder, m_out + "/");
        // The job stores the name in lower case but the combo shows its own spelling, so the match
        // ignores case.
        QCOMPARE(f.form->profileBox->currentText(), QString("iPhone MPEG-4 480P (*.mp4)"));
        // The job's 2500 kbps and 96 kbps appear as the quality choices High and Low.
        QCOMPARE(f.form->VQualityBtn->currentText(), QString("High"));
        QCOMPARE(f.form->AQualityBtn->currentText(), QString("Low"));
        QCOMPARE(f.form->videoNamelabel->text(), QString("clip.avi"));
        QCOMPARE(f.form->videoNamelabel->toolTip(), m_src + "/clip.avi");
        QCOMPARE(f.form->pretimeLabel->text(), QString("00:00:00 / 00:00:04"));
        QCOMPARE(f.form->PreviewSource(), m_src + "/clip.avi");
        // A length of 4 seconds gives the track bar the range 0..4, starting at 0.
        QCOMPARE(f.form->PreviewDuration(), 4);
        QVERIFY(f.form->TrackBar1->isEnabled() && f.form->previewBtn->isEnabled());
        QCOMPARE(f.form->TrackBar1->maximum(), 4);
        QCOMPARE(f.form->TrackBar1->value(), 0);
        // Only shown: the job keeps its own fields.
        QCOMPARE(job(0).OutputFile.text(), before);
        QCOMPARE(job(0).ProfileName.text(), QString("iphone mpeg-4 480p (*.mp4)"));

        // A profile the combo lacks leaves it with no current item (-1), and row 1's untouched
        // rates show as Normal.
        f.jobs()->changeRecord(1, [&](TStartRecord &j) { j.ProfileName = "No such profile (*.mp4)"; });
        // The Status cell counts as "the rest of the row", just as Source does.
        press(1, JobList::StatusColumn);
        QCOMPARE(f.form->profileBox->currentIndex(), -1);
        QCOMPARE(f.form->VQualityBtn->currentText(), QString("Normal"));
    }

    void pressBesideRows()
    {
        press(0, JobList::SourceColumn);
        press(1, JobList::DestinationColumn);
        QVERIFY(f.form->listEdit->isVisible());
        // Twenty pixels below the last row hit no row: the open editor closes, the preview is
        // emptied, and the untyped name stays as it was.
        pressAt(5, rowRect(1).bottom() + 20);
        QVERIFY(!f.form->listEdit->isVisible());
        QCOMPARE(f.form->videoNamelabel->text(), QString("Preview the source file"));
        QCOMPARE(cell(1), QString("second.mp4"));
    }

    void unknownDurationStopsTheClick()
    {
        // A duration with no digits can't be read as a number when the row is made current.
        f.jobs()->changeRecord(0, [&](TStartRecord &j) { j.Duration = "--:--:--"; });
        f.form->pathdir->setText("/elsewhere");
        const QPoint at(header()->sectionSize(0) / 2, rowRect(0).center().y());
        // The error is shown where the row is made current; the click stops there.
        f.messages.clear();
        // Called directly with a viewport point in column 0, so the error shows up in f.messages
        // right after this call.
        f.form->listviewMouseDown(at);
        QCOMPARE(f.messageTexts(), QStringList{"'--' is not a valid integer value"});
        QCOMPARE(f.messages.first().kind, Messages::Kind::Error);
        // The folder field is untouched, so the steps after the error did not run.
        QCOMPARE(f.form->pathdir->text(), QString("/elsewhere"));
    }

    void typingFollowsIntoRow()
    {
        press(0, JobList::DestinationColumn);
        f.form->listEdit->clear();
        // Clearing the editor empties the cell too, before anything is committed.
        QCOMPARE(cell(0), QString());
        for (const QChar c : QString("hol")) {
            // The loop checks after each key that the cell mirrors the editor: "h", "ho", "hol".
            QTest::keyClick(f.form->listEdit, c.toLatin1());
            QCOMPARE(cell(0), f.form->listEdit->text());
        }
        QCOMPARE(cell(0), QString("hol"));
        QCOMPARE(job(0).OutputFile.text(), m_out + "/clip.mp4"); // the job changes on leaving only
    }

    void renameCases_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QList<bool>>("answers"); // Yes = true
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("shown");
        // Text of the overwrite question; every other message here has kind Plain.
        const QString ask = "File exists,rewrite?";
        // An empty name and a name with a leading blank both keep clip.mp4 and show nothing.
        QTest::newRow("empty") << "" << QStringList{} << QList<bool>{} << "clip.mp4" << QStringList{};
        QTest::newRow("leading blank") << " holiday" << QStringList{} << QList<bool>{} << "clip.mp4" << QStringList{};
        // Whatever extension is typed, the output keeps .mp4: holiday, holiday.avi and holiday.MP4
        // all become holiday.mp4.
        QTest::newRow("no extension") << "holiday" << QStringList{} << QList<bool>{} << "holiday.mp4" << QStringList{};
        QTest::newRow("other extension") << "holiday.avi" << QStringList{} << QList<bool>{} << "holiday.mp4"
                                         << QStringList{};
        QTest::newRow("extension in capitals") << "holiday.MP4" << QStringList{} << QList<bool>{} << "holiday.mp4"
                                               << QStringList{};
        // No adds "(new)" before the extension and asks again if that name exists too: with
        // holiday.mp4 and holiday(new).mp4 present, two questions lead to holiday(new)(new).mp4.
        QTest::newRow("exists, No") << "holiday" << QStringList{"holiday.mp4"} << QList<bool>{false}
                                    << "holiday(new).mp4" << QStringList{ask};
        QTest::newRow("exists twice over, No twice")
            << "holiday" << QStringList{"holiday.mp4", "holiday(new).mp4"} << QList<bool>{false, false}
            << "holiday(new)(new).mp4" << QStringList{ask, ask};
        QTest::newRow("exists, Yes") << "holiday.mp4" << QStringList{"holiday.mp4"} << QList<bool>{true}
                                     << "holiday.mp4" << QStringList{ask};
        // A slash is refused with a plain message and the name stays clip.mp4.
        QTest::newRow("folder separator") << "sub/holiday" << QStringList{} << QList<bool>{} << "clip.mp4"
                                          << QStringList{"A file name cannot contain \"/\"."};
    }
    void renameCases()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, existing);
        QFETCH(QList<bool>, answers);
        QFETCH(QString, name);
        QFETCH(QStringList, shown);
        // The clashing files must exist before the rename so that the commit finds them.
        for (const QString &e : existing)
            FormFixture::touch(m_out + "/" + e);
        // Replies are queued ahead of time and taken in order, one per question.
        for (bool yes : answers)
            f.answers << (yes ? QMessageBox::Yes : QMessageBox::No);

        rename(0, typed);

        QVERIFY(!f.form->listEdit->isVisible());
        QCOMPARE(cell(0), name);
        // The hidden editor is left holding the committed name.
        QCOMPARE(f.form->listEdit->text(), name);
        QCOMPARE(job(0).OutputFile.text(), m_out + "/" + name);
        QCOMPARE(f.messageTexts(), shown);
        for (const auto &m : f.messages)
            QCOMPARE(m.kind, m.text == "File exists,rewrite?" ? Messages::Kind::Confirm : Messages::Kind::Plain);
        // Yes deletes the file at once; No leaves every file where it was.
        const bool replaced = !answers.isEmpty() && answers.first();
        for (const QString &e : existing)
            QCOMPARE(QFileInfo::exists(m_out + "/" + e), !(replaced && e == name));
        // After a commit only row 0 is selected and focus moves to OpenBtn.
        QCOMPARE(SelectedRows(f.form->selection()), QList<int>{0});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.form->OpenBtn));
    }

    // Enter selects the clicked row; rows selected beside it (with Ctrl) stay selected.
    void enterKeepsOtherSelectedRows_data()
    {
        QTest::addColumn<bool>("clickedWasSelected"); // the Ctrl+press took it out of the selection
        QTest::newRow("clicked row added to the selection") << false;
        QTest::newRow("clicked row pressed out of the selection") << true;
    }
    void enterKeepsOtherSelectedRows()
    {
        QFETCH(bool, clickedWasSelected);
        // A third, never-selected row shows that Enter adds only the clicked row to the selection.
        const int third = f.addRow(m_src + "/clip.avi", m_out + "/third.mp4");
        // Row 1 is preselected in one case, so the Ctrl+press toggles it out of the selection.
        f.select(clickedWasSelected ? QList<int>{0, 1} : QList<int>{0});
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          QPoint(destLeft() + destWidth() / 2, rowRect(1).center().y()));
        QVERIFY(f.form->listEdit->isVisible());
        QTest::keyClick(f.form->listEdit, Qt::Key_Return);
        QCOMPARE(SelectedRows(f.form->selection()), (QList<int>{0, 1}));
        QVERIFY(!SelectedRows(f.form->selection()).contains(third));
        // The clicked row ends up as the selection's current row.
        QCOMPARE(f.form->selection()->currentIndex().row(), 1);
    }

    // Remove and Clear put the preview back to nothing: no source, no length.
    void previewResetByRemoveAndClear_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::newRow("Remove") << false;
        QTest::newRow("Clear") << true;
    }
    void previewResetByRemoveAndClear()
    {
        QFETCH(bool, clear);
        press(0, JobList::SourceColumn);
        QCOMPARE(f.form->PreviewSource(), m_src + "/clip.avi");
        QCOMPARE(f.form->PreviewDuration(), 4);
        f.select({0});
        (clear ? f.form->clearBtn : f.form->delBtn)->click();
        QCOMPARE(f.jobs()->rowCount(), clear ? 0 : 1);
        QCOMPARE(f.form->PreviewSource(), QString());
        QCOMPARE(f.form->PreviewDuration(), 0);
        QCOMPARE(f.form->videoNamelabel->text(), QString("Preview the source file"));
        QCOMPARE(f.form->pretimeLabel->text(), QString("00:00:00 / 00:00:00"));
        QVERIFY(!f.form->previewBtn->isEnabled() && !f.form->TrackBar1->isEnabled());
    }

    void sourceIsNeverOfferedForDeletion()
    {
        // A job whose source lies in the output folder under the name being typed.
        FormFixture::touch(m_out + "/movie.mp4");
        // Renaming this job to "movie" would land on its own source file.
        const int row = f.addRow(m_out + "/movie.mp4", m_out + "/other.mp4");
        rename(row, "movie");
        // The source counts as taken, so "(new)" is added with no question and the source is kept.
        QCOMPARE(cell(row), QString("movie(new).mp4"));
        QVERIFY(f.messages.isEmpty());
        QVERIFY(QFileInfo::exists(m_out + "/movie.mp4"));
    }

    void renameKeepsJobsFolder()
    {
        press(1, JobList::SourceColumn); // the field now shows another folder
        // The field now names a third folder, but the rename still uses the job's own folder.
        f.form->pathdir->setText(f.folder("elsewhere"));
        rename(0, "renamed");
        QCOMPARE(job(0).OutputFile.text(), m_out + "/renamed.mp4");
    }

    void longNameIsShortenedBeforeItsExtension()
    {
        // Three hundred characters plus ".mov" are cut so that the whole path is 255 characters:
        // the body keeps 255 − len(m_out) − 1 − 4 n's, followed by .mp4.
        rename(0, QString(300, 'n') + ".mov");
        const QString path = job(0).OutputFile;
        QCOMPARE(path.size(), 255);
        QVERIFY(path.startsWith(m_out + "/nnn"));
        QVERIFY(path.endsWith("n.mp4"));
        QCOMPARE(cell(0), NameOfPath(path));
    }

    void pressOnAnotherRowCommits_data()
    {
        QTest::addColumn<int>("column");
        QTest::newRow("its source cell") << int(JobList::SourceColumn);
        QTest::newRow("its destination cell") << int(JobList::DestinationColumn);
    }
    void pressOnAnotherRowCommits()
    {
        QFETCH(int, column);
        press(0, JobList::DestinationColumn);
        // The name opens selected, so "x" replaces it and gains .mp4 when the press on row 1
        // commits it.
        QTest::keyClicks(f.form->listEdit, "x");
        press(1, JobList::Column(column));
        QCOMPARE(cell(0), QString("x.mp4"));
        QCOMPARE(job(0).OutputFile.text(), m_out + "/x.mp4");
        const bool editing = column == JobList::DestinationColumn;
        QCOMPARE(f.form->listEdit->isVisible(), editing);
        // A press on row 1's Destination cell reopens the editor on that row's own name.
        if (editing)
            QCOMPARE(f.form->listEdit->text(), QString("second.mp4"));
    }

    void windowGoingAwayWhileEditing()
    {
        // The editor, open on a name that exists, loses the focus while the window is being
        // destroyed (as a window system may deliver it): nothing may act on the half-destroyed
        // window, so no question is asked and no file is touched.
        FormFixture::touch(m_out + "/taken.mp4");
        press(0, JobList::DestinationColumn);
        QTest::keyClicks(f.form->listEdit, "taken");
        // A guarded pointer lets the slot see whether the editor has already been deleted during
        // teardown.
        QPointer<QLineEdit> editor = f.form->listEdit;
        bool delivered = false;
        // When this image panel is destroyed in the middle of tearing down the form, a synthetic
        // focus-out is sent to the still-living editor.
        connect(f.form->suiImagePanel1, &QObject::destroyed, this, [&] {
            if (!editor)
                return;
            QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
            QApplication::sendEvent(editor, &out);
            delivered = true;
        });
        // A queued Yes means that a question wrongly asked would delete taken.mp4, which the check
        // on the file would catch.
        f.answers << QMessageBox::Yes;
        // Destroying the form is what triggers the slot above.
        f.form.reset();
        QVERIFY(delivered);
        QVERIFY(f.messages.isEmpty());
        QVERIFY(QFileInfo::exists(m_out + "/taken.mp4"));
    }

    // Opening a converted row's name and pressing Enter twice: its own output under its own
    // name is no clash, so nothing is asked, nothing deleted, and the row stays converted.
    void ownNameAsksNothing()
    {
        FormFixture::touch(m_out + "/clip.mp4");
        f.jobs()->setState(0, JobState::done());
        // A Yes waits in the queue so that any wrong question would delete the file.
        f.answers << QMessageBox::Yes;
        press(0, JobList::DestinationColumn);
        QTest::keyClick(f.form->listEdit, Qt::Key_Return);
        // The second Enter goes to whichever widget holds focus after the first commit.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(f.messageTexts(), QStringList());
        QVERIFY(QFileInfo::exists(m_out + "/clip.mp4"));
        QCOMPARE(cell(0), QString("clip.mp4"));
        // "100%" shows that the row kept its done state.
        QCOMPARE(f.jobs()->text(0, JobList::StatusColumn), QString("100%"));
    }

    // Yes deletes another file in the way; a converted row whose output that was is converted
    // again by the next run.
    void replacingAnotherRowsOutput()
    {
        FormFixture::touch(m_out + "/second.mp4");
        f.jobs()->setState(1, JobState::done());
        f.answers << QMessageBox::Yes;
        rename(0, "second");
        QCOMPARE(f.messageTexts(), QStringList{"File exists,rewrite?"});
        QVERIFY(!QFileInfo::exists(m_out + "/second.mp4"));
        QCOMPARE(job(0).OutputFile.text(), m_out + "/second.mp4");
        // Row 1's output was deleted, so that row drops back to "ready".
        QCOMPARE(f.jobs()->text(1, JobList::StatusColumn), QString("ready"));
    }

    // The real question: No is its default button, so Enter keeps the file.
    void rewriteQuestionDefaultsToNo()
    {
        FormFixture::touch(m_out + "/holiday.mp4");
        press(0, JobList::DestinationColumn);
        QTest::keyClick(f.form->listEdit, Qt::Key_Delete);
        QTest::keyClicks(f.form->listEdit, "holiday");
        // Clearing the handler lets a real QMessageBox appear.
        Messages::SetHandler({});
        bool defaultIsNo = false, shown = false;
        // The timer fires inside the modal box's own event loop, started by the Enter below, and
        // waits until the box is the active modal widget.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            shown = box->text() == "File exists,rewrite?";
            defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
            // Enter presses the box's default button; No leads to holiday(new).mp4.
            QTest::keyClick(box, Qt::Key_Return);
        });
        QTest::keyClick(f.form->listEdit, Qt::Key_Return);
        QVERIFY(shown);
        QVERIFY(defaultIsNo);
        QCOMPARE(cell(0), QString("holiday(new).mp4"));
        QVERIFY(QFileInfo::exists(m_out + "/holiday.mp4"));
    }

    // Esc takes the typing back and closes the editor; nothing is committed.
    void escCancelsTheEdit()
    {
        press(0, JobList::DestinationColumn);
        QTest::keyClicks(f.form->listEdit, "other");
        // The cell mirrors the raw typing, with no extension added yet.
        QCOMPARE(cell(0), QString("other"));
        QTest::keyClick(f.form->listEdit, Qt::Key_Escape);
        QVERIFY(!f.form->listEdit->isVisible());
        QCOMPARE(cell(0), QString("clip.mp4"));
        QCOMPARE(job(0).OutputFile.text(), m_out + "/clip.mp4");
        QVERIFY(f.messages.isEmpty());
        QVERIFY(f.form->isVisible()); // the window's own Esc did nothing else
    }

    void focusElsewhereCommits()
    {
        press(0, JobList::DestinationColumn);
        QTest::keyClicks(f.form->listEdit, "y.avi");
        // Moving focus to another widget commits the edit, and "y.avi" becomes y.mp4.
        f.form->profileBox->setFocus();
        QVERIFY(!f.form->listEdit->isVisible());
        QCOMPARE(job(0).OutputFile.text(), m_out + "/y.mp4");
        QCOMPARE(cell(0), QString("y.mp4"));
    }
};

// Creates the application object and runs each private slot, calling init before and cleanup after
// each test.
QTEST_MAIN(TestRowClick)
#include "tst_rowclick.moc"
