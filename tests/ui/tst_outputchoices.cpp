// SPDX-License-Identifier: GPL-3.0-or-later
// The bar of output choices on its own, without the main window: what an added file takes, a
// profile or quality chosen writes into exactly the rows it concerns, a row shows its own
// choices, and the profile list's popup shows every name whole.
#include "ui/outputchoices.h"

#include "jobrows.h"
#include "jobs/profileselection.h"
#include "testsupport.h"
#include "ui/jobtable.h"
#include "widgets/imagepanel.h"

#include <QTemporaryDir>
#include <QtTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeView>

class TestOutputChoices : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<JobList> jobs;
    std::unique_ptr<JobTable> table;
    std::unique_ptr<OutputChoices> choices;
    OutputChoices::Controls c{};
    const QStringList levels{"High", "Normal", "Low"};

    void select(const QList<int> &rows)
    {
        table->selection()->clearSelection();
        for (int r : rows)
            table->selection()->select(jobs->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

private slots:
    void initTestCase() { QVERIFY(TestSupport::setUpPaths(dir.filePath("home"))); }
    void init()
    {
        window = std::make_unique<QWidget>();
        auto *view = new QTreeView(window.get());
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        c = {new QComboBox(window.get()), new QComboBox(window.get()), new QComboBox(window.get()), new QLineEdit(window.get())};
        c.profile->addItems(FactoryProfileNames());
        c.profile->resize(208, 21);
        for (QComboBox *box : {c.video, c.audio}) {
            box->addItems(levels);
            box->setCurrentIndex(1);
        }
        c.folder->setText(dir.filePath("out"));
        QDir().mkpath(dir.filePath("out"));
        jobs = std::make_unique<JobList>();
        for (const char *name : {"a", "b", "c"})
            jobs->append(TestSupport::jobRow(dir.filePath(QStringLiteral("%1.avi").arg(name)), dir.filePath(QStringLiteral("out/%1.mp4").arg(name))));
        table = std::make_unique<JobTable>(view, new QLineEdit(view->viewport()), new TImagePanel(window.get()), jobs.get());
        choices = std::make_unique<OutputChoices>(c, table.get(), jobs.get(), window.get());
    }
    void cleanup()
    {
        choices.reset();
        table.reset();
        window.reset();
        jobs.reset();
    }

    void addedFilesTakeTheShownChoices()
    {
        c.profile->setCurrentIndex(2);
        c.video->setCurrentIndex(0);
        c.audio->setCurrentIndex(2);
        const AddChoices added = choices->forAdding();
        QCOMPARE(added.profileName, FactoryProfileNames().at(2));
        QCOMPARE(added.profilePosition, 2);
        QCOMPARE(added.videoQuality, 0);
        QCOMPARE(added.audioQuality, 2);
        QCOMPARE(added.destination, dir.filePath("out"));
    }

    // A quality chosen writes the shown profile's rate of that level into the selected rows only.
    void qualityGoesToTheSelectedRows_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<QList<int>>("selected");
        QTest::newRow("video, two rows") << true << QList<int>{0, 2};
        QTest::newRow("audio, one row") << false << QList<int>{1};
        QTest::newRow("video, none selected of three: nothing") << true << QList<int>{};
    }
    void qualityGoesToTheSelectedRows()
    {
        QFETCH(bool, video);
        QFETCH(QList<int>, selected);
        select(selected);
        QComboBox *box = video ? c.video : c.audio;
        box->setCurrentIndex(0);
        choices->qualityChosen(video);
        const QString high = QualityChoiceBitRate(c.profile->currentText(), c.profile->currentIndex(), 0, video);
        QVERIFY(!high.isEmpty());
        for (int row = 0; row < jobs->rowCount(); ++row) {
            const TStartRecord &job = jobs->record(row);
            QCOMPARE((video ? job.VideoBitRate : job.AudioBitRate) == high, selected.contains(row));
        }
    }

    // A profile chosen gives the rows it concerns that profile and an output of its kind in the
    // field's folder; a row made current shows its profile and levels.
    void profileAndShowingARow()
    {
        const int position = FactoryProfileNames().size() - 1;
        const QString profile = FactoryProfileNames().at(position);
        select({1});
        c.profile->setCurrentIndex(position);
        c.video->setCurrentIndex(2);
        choices->profileChosen();
        const TStartRecord &job = jobs->record(1);
        QCOMPARE(job.ProfileName, profile);
        QVERIFY(job.OutputFile.text().startsWith(dir.filePath("out/b")));
        QVERIFY(job.OutputFile.text().endsWith(OutputExtOf(profile)));
        QCOMPARE(job.VideoBitRate, QualityChoiceBitRate(profile, position, 2, true));
        QCOMPARE(jobs->record(0).ProfileName, FactoryProfileNames().at(0));

        c.profile->setCurrentIndex(0);
        c.video->setCurrentIndex(1);
        choices->showJob(job);
        QCOMPARE(c.profile->currentIndex(), position);
        QCOMPARE(c.video->currentText(), QStringLiteral("Low"));
        QCOMPARE(c.profile->toolTip(), profile);
    }

    // The popup is as wide as the longest name, also one that comes later.
    void popupShowsNamesWhole()
    {
        const QString longName = QString(60, QLatin1Char('W'));
        c.profile->addItem(longName);
        QVERIFY(c.profile->view()->minimumWidth() > c.profile->view()->fontMetrics().horizontalAdvance(longName));
        QCOMPARE(choices->profileNames().last(), longName);
    }
};

QTEST_MAIN(TestOutputChoices)
#include "tst_outputchoices.moc"
