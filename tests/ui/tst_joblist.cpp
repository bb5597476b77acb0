/*
 * Drives the main window's list buttons over rows appended straight into the JobList, then checks
 * the resulting order, selection, focus and button states. Every test gets a fresh window: init
 * starts the fixture and cleanup stops it. fill builds rows from a comma list, select picks rows
 * by source name, and order and selected read the list back as comma lists for QCOMPARE. Other
 * cases check which row RequireSelectedJob settles on, that the Status column stays in view beside
 * a scroll bar, and that a record field is bounded.
 */
#include "jobs/joblist.h"
#include "ui/logwindow.h"
#include "ui/mainwindow.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"
#include "testsupport.h"
#include "formfixture.h"

#include <QtTest>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTreeView>

// Remove, Clear, Move Up and Move Down on the window's list, with rows made directly.
class TestJobList : public QObject
{
    Q_OBJECT
private:
    // The fixture's form exists only between init's start() and cleanup's stop().
    FormFixture m_w;

    JobList *jobs() { return m_w.form->jobs(); }

    void fill(const QString &names)
    {
        // "A,B" makes two rows. Each source cell holds the bare name, while the record's
        // SourceFile gets a "/src/" prefix, so move() can tell that the record moved along with
        // its cell.
        for (const QString &n : names.split(',')) {
            JobList::Row row;
            row.record = std::make_shared<TStartRecord>();
            row.record->SourceFile = "/src/" + n;
            row.cells[JobList::SourceColumn] = n;
            row.state = JobState::ready();
            jobs()->append(row);
        }
        m_w.form->listview->show();
        // Rows added this way do not switch these buttons on, so fill does it itself. removeLast
        // then checks that emptying the list turns them off again.
        for (auto *b : {m_w.form->trimBtn, m_w.form->CropBtn, m_w.form->effectBtn, m_w.form->startButton})
            b->setEnabled(true);
    }
    QString order()
    {
        QStringList names;
        for (int r = 0; r < jobs()->rowCount(); ++r)
            names << jobs()->text(r, JobList::SourceColumn);
        return names.join(',');
    }
    QString selected()
    {
        QStringList names;
        for (int r : SelectedRows(m_w.form->selection()))
            names << jobs()->text(r, JobList::SourceColumn);
        return names.join(',');
    }
    void select(const QString &names)
    {
        m_w.form->selection()->clearSelection();
        // SkipEmptyParts makes "" select nothing at all, which the "nothing selected" case relies
        // on.
        for (const QString &n : names.split(',', Qt::SkipEmptyParts)) {
            for (int r = 0; r < jobs()->rowCount(); ++r) {
                if (jobs()->text(r, JobList::SourceColumn) == n)
                    m_w.form->selection()->select(jobs()->index(r, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
    }

private slots:
    void init()
    {
        m_w.start();
        m_w.form->show();
    }
    void cleanup() { m_w.stop(); }

    void move_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("select");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("selectedAfter");
        QTest::newRow("down from the middle") << "A,B,C" << "B" << true << "A,C,B" << "B";
        QTest::newRow("up from the middle") << "A,B,C" << "B" << false << "B,A,C" << "B";
        QTest::newRow("up on the first row") << "A,B,C" << "A" << false << "A,B,C" << "A";
        QTest::newRow("down on the last row") << "A,B,C" << "C" << true << "A,B,C" << "C";
        // With A and B selected, only A moves down past B. selected() reads rows in list order, so
        // the selection reads "B,A".
        QTest::newRow("only the first selected moves") << "A,B,C" << "A,B" << true << "B,A,C" << "B,A";
        QTest::newRow("nothing selected") << "A,B,C" << "" << true << "A,B,C" << "";
    }
    void move()
    {
        QFETCH(QString, rows);
        QFETCH(QString, select);
        QFETCH(bool, down);
        QFETCH(QString, after);
        QFETCH(QString, selectedAfter);
        fill(rows);
        // Every data row uses "A,B,C", so row 1 is always B. Its id is compared again at wherever
        // B ends up after the move.
        const JobList::JobId recordB = jobs()->idOf(1);
        this->select(select);
        (down ? m_w.form->mDownBtn : m_w.form->mUpBtn)->click();
        QCOMPARE(order(), after);
        QCOMPARE(selected(), selectedAfter);
        // The record travels with its row.
        const int whereB = after.split(',').indexOf("B");
        QCOMPARE(jobs()->idOf(whereB), recordB);
        QCOMPARE(jobs()->record(whereB).SourceFile, QStringLiteral("/src/B"));
        // Focus and the current index are checked only when a row actually moved. For example,
        // selecting "B" and moving it down must leave row 2 current.
        if (!select.isEmpty() && after != rows) {
            QVERIFY(m_w.form->listview->hasFocus() || !QApplication::focusWidget());
            QCOMPARE(m_w.form->selection()->currentIndex().row(), after.split(',').indexOf(select.section(',', 0, 0)));
        }
    }

    void removeSome()
    {
        fill("A,B,C,D,E");
        select("A,C,E");
        m_w.form->delBtn->click();
        QCOMPARE(order(), QStringLiteral("B,D"));
        QVERIFY(m_w.form->startButton->isEnabled() && m_w.form->trimBtn->isEnabled());
        QVERIFY(m_w.form->listview->isVisible());
    }

    void removeLast_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::newRow("remove") << false;
        QTest::newRow("clear") << true;
    }
    void removeLast()
    {
        QFETCH(bool, clear);
        fill("A,B");
        select("A,B");
        (clear ? m_w.form->clearBtn : m_w.form->delBtn)->click();
        QCOMPARE(jobs()->rowCount(), 0);
        QVERIFY(!m_w.form->listview->isVisible());
        for (auto *b : {m_w.form->startButton, m_w.form->trimBtn, m_w.form->CropBtn, m_w.form->effectBtn})
            QVERIFY(!b->isEnabled());
        QVERIFY(!m_w.form->previewBtn->isEnabled() && m_w.form->previewBtn->isVisible());
        QVERIFY(!m_w.form->pauseBtn->isVisible());
    }

    void selectedJobRule()
    {
        // -1 on an empty list. With exactly one row, that row gets selected and 0 is returned.
        QCOMPARE(m_w.form->RequireSelectedJob(), -1); // empty list
        fill("A");
        QCOMPARE(m_w.form->RequireSelectedJob(), 0); // the only row is selected
        QCOMPARE(selected(), QStringLiteral("A"));
        fill("B");
        m_w.form->selection()->clearSelection();
        QCOMPARE(m_w.form->RequireSelectedJob(), -1);
        QCOMPARE(selected(), QString());
        select("B,A");
        QCOMPARE(m_w.form->RequireSelectedJob(), 0); // the first selected in list order
        // The two calls that return -1, on the empty list and on two unselected rows, each show
        // the message once.
        QCOMPARE(m_w.messageTexts(), QStringList(2, "First select a file in the filelist!"));
    }

    // With more rows than the list shows, the vertical scroll bar takes room from "Source",
    // never pushes "Status" out of view.
    void statusStaysInView()
    {
        QStringList names;
        for (int i = 0; i < 40; ++i)
            names << QStringLiteral("a-rather-long-source-file-name-%1.avi").arg(i);
        fill(names.join(','));
        QTreeView *view = m_w.form->listview;
        QTRY_VERIFY(view->verticalScrollBar()->isVisible());
        const QHeaderView *h = view->header();
        // The Status column keeps its width of 60, and its right edge must fit inside the
        // viewport.
        QCOMPARE(h->sectionSize(JobList::StatusColumn), 60);
        QVERIFY(h->sectionViewportPosition(JobList::StatusColumn) + 60 <= view->viewport()->width());
        QVERIFY(!view->horizontalScrollBar()->isVisible());
    }

    void boundedFields()
    {
        TStartRecord r;
        r.ProfileName = QString(150, 'p');
        // Assigning 150 characters keeps only the first 100.
        QCOMPARE(r.ProfileName.text(), QString(100, 'p'));
    }
};

QTEST_MAIN(TestJobList)
#include "tst_joblist.moc"
