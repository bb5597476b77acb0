#include "jobs/addqueue.h"
#include "jobs/joblist.h"
#include "ui/logwindow.h"
#include "ui/mainwindow.h"
#include "widgets/messages.h"
#include "testsupport.h"
#include "formfixture.h"

#include <QMimeData>
#include <QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeView>

#include <unistd.h>

namespace {

// Encoder tools of this test process still running (probes that should have ended).
int runningProbes()
{
    return int(TestSupport::ownChildrenNamed(QStringLiteral("convcore")).size());
}

} // namespace

// Many files dropped at once on a window started in a temporary home: real clips (links to the
// generated media) probed by the real encoder tool, with a few bad files among them.
class TestAddMany : public QObject
{
    Q_OBJECT
private:
    FormFixture m_w;
    QStringList m_files;    // in the order they are dropped
    QStringList m_good;     // the files that must become rows, in order
    QStringList m_rejected; // the messages for the bad ones, in order

    JobList *jobs() { return m_w.form->jobs(); }

    // `count` links named clipNNN.<ext> to the fixtures; the given positions link to bad files.
    void makeFiles(int count, const QMap<int, QString> &bad)
    {
        m_files.clear();
        m_good.clear();
        m_rejected.clear();
        const QString dir = m_w.folder("drop");
        const QStringList good{"audio_only.mp3", "av_320x240.avi", "audio_only.m4a"};
        for (int i = 0; i < count; ++i) {
            const QString target = TestSupport::fixture(bad.value(i, good[i % good.size()]));
            const QString link = dir + QStringLiteral("/clip%1.%2").arg(i, 3, 10, QLatin1Char('0')).arg(QFileInfo(target).suffix());
            QVERIFY(QFile::link(target, link));
            m_files << link;
            if (bad.contains(i))
                m_rejected << "Video or audio file: \"" + link + "\"  is not valid and fails to load. ";
            else
                m_good << link;
        }
    }

    void drop(const QStringList &files)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &f : files)
            urls << QUrl::fromLocalFile(f);
        mime.setUrls(urls);
        QWidget *target = m_w.form->listview->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropEvent(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropEvent);
    }

    QStringList rowSources()
    {
        QStringList sources;
        for (int r = 0; r < jobs()->rowCount(); ++r)
            sources << jobs()->record(r).SourceFile;
        return sources;
    }

private slots:
    void init()
    {
        m_w.renew();
        m_w.start();
        m_w.form->pathdir->setText(m_w.folder("out"));
    }
    void cleanup() { m_w.stop(); }

    void dropOfManyFiles()
    {
        makeFiles(200, {{3, "not_media.avi"}, {57, "zero.mp4"}, {58, "truncated.mp4"}, {199, "not_media.avi"}});
        // Each box is read for a while, as a person would: the probes go on behind it, and the
        // files after it still come in their order.
        int boxesOpen = 0;
        int nested = 0;
        Messages::SetHandler([&](Messages::Kind kind, const QString &text, const QString &details) {
            m_w.messages.append({kind, text, details});
            nested = qMax(nested, ++boxesOpen);
            QTest::qWait(150);
            --boxesOpen;
            return QMessageBox::Ok;
        });

        // The window answers a timer all through the add.
        int ticks = 0;
        int mostProbes = 0;
        QStringList statusTexts;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] {
            if (!m_w.form->addingFiles())
                return;
            ++ticks;
            mostProbes = qMax(mostProbes, m_w.form->adder()->probesRunning());
            statusTexts << m_w.form->progressEdit->text();
        });
        timer.start(20);

        drop(m_files);
        // The drop returns at once; the files are probed behind it.
        QVERIFY(m_w.form->addingFiles());
        QCOMPARE(m_w.form->progressEdit->text(), QString::fromUtf8("Adding 1 of 200…"));
        QVERIFY(m_w.form->listview->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!m_w.form->addingFiles(), 300000);

        QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
        QVERIFY(mostProbes <= AddQueue::DefaultProbeCount());
        if (AddQueue::DefaultProbeCount() > 1)
            QVERIFY2(mostProbes > 1, "the probes ran one at a time");
        QCOMPARE(nested, 1); // never a second box over the first
        static const QRegularExpression adding(QString::fromUtf8("^Adding (\\d+) of 200…$"));
        int last = 0;
        for (const QString &t : statusTexts) {
            const QRegularExpressionMatch m = adding.match(t);
            QVERIFY2(m.hasMatch(), qPrintable(t));
            QVERIFY(m.captured(1).toInt() >= last);
            last = m.captured(1).toInt();
        }
        QVERIFY(last > 100);
        QCOMPARE(m_w.form->progressEdit->text(), QStringLiteral("Please   add   file(s)"));

        QCOMPARE(m_w.messageTexts(), m_rejected);
        QCOMPARE(rowSources(), m_good);
        for (int r = 0; r < jobs()->rowCount(); ++r) {
            const TStartRecord &rec = jobs()->record(r);
            const QString name = QFileInfo(rec.SourceFile).completeBaseName() + ".mp4";
            QCOMPARE(jobs()->text(r, JobList::SourceColumn), QFileInfo(rec.SourceFile).fileName());
            QCOMPARE(rec.Duration, QFileInfo(rec.SourceFile).suffix() == "avi" ? "00:00:02" : "00:00:03");
            QCOMPARE(rec.OutputFile.text(), m_w.path("out/") + name);
        }
        // Each file's probe output is in the log, in the order the files were dropped.
        const QString log = m_w.log->text();
        qsizetype at = 0;
        for (const QString &f : m_good) {
            const qsizetype next = log.indexOf("from '" + QFileInfo(f).fileName() + "'", at);
            QVERIFY2(next > at, qPrintable(f));
            at = next;
        }
        QCOMPARE(runningProbes(), 0);
    }

    void cancelMidway_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc in the list") << "list";
        QTest::newRow("Esc in the destination field") << "pathdir";
        QTest::newRow("Add pressed again") << "add";
    }
    void cancelMidway()
    {
        QFETCH(QString, how);
        makeFiles(200, {});
        int dialogs = 0;
        m_w.form->openFilesDialog = [&] {
            ++dialogs;
            return QStringList();
        };
        drop(m_files);
        QTRY_VERIFY_WITH_TIMEOUT(jobs()->rowCount() >= 10, 120000);
        if (how == "add") {
            m_w.form->addButton->click();
        } else {
            QWidget *focus = how == "list" ? static_cast<QWidget *>(m_w.form->listview) : m_w.form->pathdir;
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_Escape);
        }
        QVERIFY(!m_w.form->addingFiles());
        QCOMPARE(dialogs, 0); // the press stopped the add, it opened no dialog
        const int rows = jobs()->rowCount();
        QVERIFY2(rows < 200, qPrintable(QString::number(rows)));
        QCOMPARE(rowSources(), m_good.mid(0, rows));
        QCOMPARE(m_w.messageTexts(), QStringList());
        QCOMPARE(m_w.form->progressEdit->text(), QStringLiteral("Please   add   file(s)"));
        QTRY_COMPARE(runningProbes(), 0);
        // Nothing comes in later, and Add opens its dialog again.
        QTest::qWait(300);
        QCOMPARE(jobs()->rowCount(), rows);
        m_w.form->addButton->click();
        QCOMPARE(dialogs, 1);
    }
};

QTEST_MAIN(TestAddMany)
#include "tst_addmany.moc"
