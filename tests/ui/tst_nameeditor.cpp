/*
 * Tests NameEditor on its own, over a bare QTreeView that shows a one-row JobList. init builds the
 * row, opens the editor on row 0 and checks that it starts visible with the whole destination name
 * selected. Each test then types into the QLineEdit and checks both the visible cell and the row's
 * record. A Messages handler collects every message text, so each test can assert that nothing was
 * shown.
 */
#include "jobs/joblist.h"
#include "ui/nameeditor.h"
#include "widgets/messages.h"

#include <QtTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeView>

// The name editor on its own, over a plain list view: the cell follows the typing, Enter
// commits the completed name into the job, Esc takes the typing back.
class TestNameEditor : public QObject
{
    Q_OBJECT
private:
    // Replaced by a fresh directory on each init, so the row's OutputFile points into an empty
    // folder every time.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<JobList> m_jobs;
    std::unique_ptr<QTreeView> m_view;
    // Parented to the view's viewport, so Qt deletes it with the view; no separate owner is
    // needed.
    QLineEdit *m_edit = nullptr;
    std::unique_ptr<NameEditor> m_editor;
    // Texts passed to the Messages handler; every test expects this to stay empty.
    QStringList m_shown;

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_jobs = std::make_unique<JobList>();
        JobList::Row row;
        row.record = std::make_shared<TStartRecord>();
        row.record->OutputExt = QStringLiteral(".mp4");
        row.record->OutputFile = m_dir->filePath("clip.mp4");
        row.cells[JobList::SourceColumn] = QStringLiteral("clip.avi");
        row.cells[JobList::DestinationColumn] = QStringLiteral("clip.mp4");
        m_jobs->append(row);
        m_view = std::make_unique<QTreeView>();
        m_view->setModel(m_jobs.get());
        m_edit = new QLineEdit(m_view->viewport());
        m_edit->hide();
        m_editor = std::make_unique<NameEditor>(m_edit, m_view.get(), m_jobs.get());
        m_shown.clear();
        // Any question is answered No and its text is recorded, so no dialog can block the run.
        Messages::SetHandler([this](Messages::Kind, const QString &text, const QString &) {
            m_shown << text;
            return QMessageBox::No;
        });
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // The editor is opened over the row set as clicked just before; the checks below are the
        // precondition for every test.
        m_editor->setClickedRow(0);
        m_editor->open(10, 100);
        QVERIFY(m_editor->isEditing() && m_edit->isVisible());
        QCOMPARE(m_edit->selectedText(), QStringLiteral("clip.mp4"));
    }
    // The editor, built over the edit, view and list, goes first; the view then takes the
    // QLineEdit with it, and the list it showed goes last.
    void cleanup()
    {
        m_editor.reset();
        m_view.reset();
        m_jobs.reset();
        Messages::SetHandler({});
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("output");
        // Typing "holiday" and pressing Enter is expected to add the row's ".mp4" extension in
        // both the cell and the output path.
        QTest::newRow("Enter commits, completed") << int(Qt::Key_Return) << "holiday.mp4" << "holiday.mp4";
        QTest::newRow("Esc takes it back") << int(Qt::Key_Escape) << "clip.mp4" << "clip.mp4";
    }
    void keys()
    {
        QFETCH(int, key);
        QTest::keyClicks(m_edit, "holiday");
        // The cell follows each keystroke before anything is committed.
        QCOMPARE(m_jobs->text(0, JobList::DestinationColumn), QStringLiteral("holiday"));
        QTest::keyClick(m_edit, Qt::Key(key));
        QVERIFY(!m_editor->isEditing() && !m_edit->isVisible());
        QTEST(m_jobs->text(0, JobList::DestinationColumn), "cell");
        QFETCH(QString, output);
        // The output path is the typed name in the record's original folder.
        QCOMPARE(m_jobs->record(0).OutputFile.text(), m_dir->filePath(output));
        QCOMPARE(m_shown, QStringList());
    }

    // The run reaches the row while its name is typed: the typing is taken back (the job converts
    // under its name), and the editor does not open over it while it converts.
    void rowStartsConvertingWhileTyped()
    {
        QTest::keyClicks(m_edit, "holiday");
        // The row entering the running state while the edit is open must close it and restore
        // clip.mp4.
        m_jobs->setState(0, JobState::running());
        QVERIFY(!m_editor->isEditing() && !m_edit->isVisible());
        QCOMPARE(m_jobs->text(0, JobList::DestinationColumn), QStringLiteral("clip.mp4"));
        QCOMPARE(m_jobs->record(0).OutputFile.text(), m_dir->filePath("clip.mp4"));
        // A second open over the running row must not start editing.
        m_editor->open(10, 100);
        QVERIFY(!m_editor->isEditing() && !m_edit->isVisible());
        QCOMPARE(m_shown, QStringList());
    }
};

QTEST_MAIN(TestNameEditor)
#include "tst_nameeditor.moc"
