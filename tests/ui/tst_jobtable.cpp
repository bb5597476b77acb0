// The file list's rows and their menu on their own, without the main window: what a choice
// applies to, moving a row, presses on a row's cells, and the row menu by pointer and by key.
#include "ui/jobtable.h"
#include "ui/jobtablemenu.h"

#include "jobrows.h"
#include "ui/nameeditor.h"
#include "widgets/imagepanel.h"
#include "widgets/picturebutton.h"

#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTreeView>

class TestJobTable : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QWidget> window;
    std::unique_ptr<JobList> jobs;
    std::unique_ptr<JobTable> table;
    QTreeView *view = nullptr;
    QLineEdit *edit = nullptr;
    QTemporaryDir dir;

    void select(const QList<int> &rows)
    {
        table->selection()->clearSelection();
        for (int r : rows)
            table->selection()->select(jobs->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QStringList sources() const
    {
        QStringList names;
        for (int r = 0; r < jobs->rowCount(); ++r)
            names << jobs->data(jobs->index(r, JobList::SourceColumn), Qt::DisplayRole).toString();
        return names;
    }
    void addRows(int n)
    {
        for (int i = 0; i < n; ++i)
            jobs->append(TestSupport::jobRow(dir.filePath(QStringLiteral("%1.mp4").arg(char('a' + i))),
                                             dir.filePath(QStringLiteral("out/%1.mp4").arg(char('a' + i)))));
    }

private slots:
    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(500, 340);
        view = new QTreeView(window.get());
        view->setGeometry(0, 0, 481, 318);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        edit = new QLineEdit(view->viewport());
        edit->hide();
        jobs = std::make_unique<JobList>();
        table = std::make_unique<JobTable>(view, edit, new TImagePanel(window.get()), jobs.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        table.reset();
        window.reset();
        jobs.reset();
    }

    // A choice applies to the selected rows, or to the only row when nothing is selected.
    void targetRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("targets");
        QTest::newRow("none of one") << 1 << QList<int>{} << QList<int>{0};
        QTest::newRow("none of two") << 2 << QList<int>{} << QList<int>{};
        QTest::newRow("two of three, in list order") << 3 << QList<int>{2, 0} << QList<int>{0, 2};
        QTest::newRow("empty list") << 0 << QList<int>{} << QList<int>{};
    }
    void targetRows()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, targets);
        addRows(rows);
        select(selected);
        QCOMPARE(table->targetRows(), targets);
    }

    // The first selected row moves one place and stays selected and current; at an end it stays.
    void moveSelected_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("down") << 0 << 1 << QStringList{"b.mp4", "a.mp4", "c.mp4"};
        QTest::newRow("up") << 2 << -1 << QStringList{"a.mp4", "c.mp4", "b.mp4"};
        QTest::newRow("top stays") << 0 << -1 << QStringList{"a.mp4", "b.mp4", "c.mp4"};
        QTest::newRow("bottom stays") << 2 << 1 << QStringList{"a.mp4", "b.mp4", "c.mp4"};
    }
    void moveSelected()
    {
        QFETCH(int, row);
        QFETCH(int, direction);
        QFETCH(QStringList, order);
        addRows(3);
        select({row});
        const QString moved = sources().at(row);
        table->moveSelected(direction);
        QCOMPARE(sources(), order);
        QCOMPARE(table->selectedRows(), QList<int>{int(order.indexOf(moved))});
    }

    // A press on a row's Destination cell opens the name editor there; elsewhere on a row it
    // makes the row current; beside the rows it says so and no editor shows.
    void presses_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("editorOpen");
        QTest::addColumn<int>("current"); // the row made current, -1 none
        QTest::addColumn<bool>("beside");
        QTest::newRow("destination cell") << "destination" << true << -1 << false;
        QTest::newRow("source cell") << "source" << false << 1 << false;
        QTest::newRow("beside the rows") << "beside" << false << -1 << true;
    }
    void presses()
    {
        QFETCH(QString, where);
        QFETCH(bool, editorOpen);
        QFETCH(int, current);
        QFETCH(bool, beside);
        addRows(2);
        QSignalSpy made(table.get(), &JobTable::rowMadeCurrent);
        QSignalSpy besides(table.get(), &JobTable::pressedBesideRows);
        const QRect rowRect = view->visualRect(jobs->index(1, 0));
        const auto [left, width] = table->destinationCell(1);
        QCOMPARE(width, view->header()->sectionSize(JobList::DestinationColumn));
        const QPoint at = where == "destination" ? QPoint(left + width / 2, rowRect.center().y())
                          : where == "source"    ? rowRect.center()
                                                 : QPoint(5, view->viewport()->height() - 5);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(edit->isVisible(), editorOpen);
        QCOMPARE(table->nameEditor()->isEditing(), editorOpen);
        QCOMPARE(made.size(), current < 0 ? 0 : 1);
        if (current >= 0)
            QCOMPARE(made.first().first().toInt(), current);
        QCOMPARE(besides.size(), beside ? 1 : 0);
    }

    // The menu offers the buttons' actions over a row, live as the buttons are, and an entry
    // presses its button; beside the rows it does not open.
    void rowMenu()
    {
        addRows(2);
        auto *trim = new TPictureButton(window.get());
        auto *remove = new TPictureButton(window.get());
        remove->setKey(QKeySequence(Qt::Key_Delete));
        remove->setEnabled(false);
        JobTableMenu menu(view, {{"Trim", trim}, {"Remove", remove}}, window.get());
        QSignalSpy trims(trim, &QAbstractButton::clicked);

        menu.popupAt(QPoint(5, view->viewport()->height() - 5));
        QVERIFY(!menu.menu()->isVisible());

        const QPoint onRow = view->visualRect(jobs->index(1, 0)).center();
        QContextMenuEvent request(QContextMenuEvent::Mouse, onRow, view->viewport()->mapToGlobal(onRow));
        QApplication::sendEvent(view->viewport(), &request);
        QTRY_VERIFY(menu.menu()->isVisible());
        const QList<QAction *> actions = menu.menu()->actions();
        QCOMPARE(actions.size(), 2);
        QVERIFY(actions[0]->isEnabled());
        QVERIFY(!actions[1]->isEnabled());
        QCOMPARE(actions[1]->shortcut(), QKeySequence(Qt::Key_Delete));
        QCOMPARE(actions[1]->shortcutContext(), Qt::WidgetShortcut);
        menu.menu()->hide();
        actions[0]->trigger();
        QCOMPARE(trims.size(), 1);

    }

    // The Menu key and Shift+F10 open the menu over the current row, wherever the pointer is.
    void rowMenuByKey_data()
    {
        QTest::addColumn<bool>("shiftF10");
        QTest::newRow("Menu key") << false;
        QTest::newRow("Shift+F10") << true;
    }
    void rowMenuByKey()
    {
        QFETCH(bool, shiftF10);
        addRows(2);
        JobTableMenu menu(view, {{"Trim", new TPictureButton(window.get())}}, window.get());
        view->setCurrentIndex(jobs->index(1, 0));
        if (shiftF10) {
            QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
        } else {
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1), view->mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(view, &menuKey);
        }
        QTRY_VERIFY(menu.menu()->isVisible());
        QCOMPARE(view->indexAt(view->viewport()->mapFromGlobal(menu.menu()->pos())).row(), 1);
        menu.menu()->hide();
    }
};

QTEST_MAIN(TestJobTable)
#include "tst_jobtable.moc"
