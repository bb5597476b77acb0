#include "fakelogind.h"
#include "fakenotifications.h"
#include "formfixture.h"
#include "jobs/conversionrun.h"
#include "platform/desktopnotifier.h"

#include <QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>

// What a run tells while it converts and when it is done: the window's title and the bar's
// hint, the failed row's hint, and the desktop notification (sent to a stand-in service on a
// private bus) with its action that opens the folder.
class TestRunReport : public QObject
{
    Q_OBJECT
private:
    FormFixture m_w;
    QString m_dest;

    void addCopy(const QString &fixture, const QString &as)
    {
        const QString copy = m_w.path(as);
        QVERIFY(QFile::copy(TestSupport::fixture(fixture), copy));
        m_w.addFiles({copy});
    }
    bool runToEnd()
    {
        QSignalSpy finished(m_w.form->run(), &ConversionRun::runFinished);
        m_w.form->startButton->click();
        return finished.wait(180000);
    }

private slots:
    void init()
    {
        m_w.renew();
        m_dest = m_w.folder("out");
        m_w.start();
        m_w.form->pathdir->setText(m_dest);
    }
    void cleanup() { m_w.stop(); }

    void twoFilesOneFailing()
    {
        if (!PrivateBus::installed())
            QSKIP("dbus-daemon is not installed: the notification cannot be exercised here");
        PrivateBus bus;
        QVERIFY2(!bus.address().isEmpty(), "no private bus (dbus-daemon)");
        FakeNotifications service(bus.address());
        QVERIFY(service.registered());
        m_w.form->runner()->setNotifier(std::make_unique<DesktopNotifier>(bus.address()));

        addCopy("audio_only.mp3", "good.mp3");
        addCopy("audio_only.mp3", "gone.mp3");
        QVERIFY(QFile::remove(m_w.path("gone.mp3"))); // gone after it was added: its job fails
        QStringList titles, hints, drawn;
        connect(m_w.form.get(), &QWidget::windowTitleChanged, this, [&](const QString &t) {
            titles << t;
            drawn << m_w.form->appLabel->text(); // what the skinned title strip shows
        });
        connect(m_w.form->run(), &ConversionRun::standing, this, [&] { hints << m_w.form->ProgressBar1->toolTip(); });
        QVERIFY(runToEnd());

        QVERIFY2(!titles.filter(QRegularExpression("^file 1 of 2\\b.* - Clipwright$")).isEmpty(), qPrintable(titles.join('|')));
        QVERIFY2(!titles.filter(QRegularExpression("^file 2 of 2\\b.* - Clipwright$")).isEmpty(), qPrintable(titles.join('|')));
        auto firstStarting = [&](const char *text) {
            for (qsizetype i = 0; i < titles.size(); ++i)
                if (titles[i].startsWith(text))
                    return i;
            return qsizetype(-1);
        };
        QVERIFY(firstStarting("file 1 of 2") < firstStarting("file 2 of 2"));
        QCOMPARE(m_w.form->windowTitle(), QStringLiteral("Clipwright"));
        QCOMPARE(drawn, titles);
        QCOMPARE(m_w.form->appLabel->text(), QStringLiteral("Clipwright"));
        QVERIFY(hints.first().startsWith("file 1 of 2"));
        QVERIFY(hints.last().startsWith("file 2 of 2"));
        QCOMPARE(m_w.form->ProgressBar1->toolTip(), QString());

        // The failed row's hint is the encoder's own reason, on one line.
        QCOMPARE(m_w.jobs()->text(1, JobList::StatusColumn), QStringLiteral(" -  -  -  "));
        const QString log = m_w.log->text();
        const qsizetype at = log.indexOf("Error: ");
        QVERIFY2(at >= 0, qPrintable(log));
        const QString reason = log.mid(at + 7).section('\n', 0, 0).simplified();
        QVERIFY(reason.contains("does not exist"));
        const QString hint = m_w.jobs()->index(1, JobList::StatusColumn).data(Qt::ToolTipRole).toString();
        QCOMPARE(hint, reason);
        QVERIFY(m_w.jobs()->index(1, JobList::SourceColumn).data(Qt::ToolTipRole).toString().endsWith(reason));
        QCOMPARE(m_w.jobs()->index(0, JobList::StatusColumn).data(Qt::ToolTipRole), QVariant());

        // One notification: the counts and the folder, with an action that opens the folder.
        QTRY_COMPARE(service.shown().size(), 1);
        QTest::qWait(200);
        QCOMPARE(service.shown().size(), 1);
        const FakeNotifications::Shown n = service.shown().first();
        QCOMPARE(n.appName, QStringLiteral("Clipwright"));
        QVERIFY2(n.body.contains("1 converted, 1 failed"), qPrintable(n.body));
        QVERIFY2(n.body.contains(m_dest), qPrintable(n.body));
        QVERIFY(n.actions.contains("open"));
        QVERIFY(m_w.opened.isEmpty());
        service.invokeAction(n.id, "open");
        QTRY_COMPARE(m_w.opened, QList<QUrl>{QUrl::fromLocalFile(m_dest)});
    }

    // Without a notification service the run ends as ever: nothing shown, nothing reported.
    void noServiceNoNotice()
    {
        if (!PrivateBus::installed())
            QSKIP("dbus-daemon is not installed");
        PrivateBus bus;
        QVERIFY(!bus.address().isEmpty());
        m_w.form->runner()->setNotifier(std::make_unique<DesktopNotifier>(bus.address()));
        addCopy("audio_only.mp3", "one.mp3");
        QVERIFY(runToEnd());
        QTest::qWait(300);
        QCOMPARE(m_w.jobs()->text(0, JobList::StatusColumn), QStringLiteral("100%"));
        QCOMPARE(m_w.messageTexts(), QStringList());
    }

    // A service that reads markup gets the folder's "&" and "<" as text, not as markup.
    void markupServiceGetsEscapedText()
    {
        if (!PrivateBus::installed())
            QSKIP("dbus-daemon is not installed");
        PrivateBus bus;
        FakeNotifications service(bus.address(), {"body", "body-markup"});
        QVERIFY(service.registered());
        DesktopNotifier notifier(bus.address());
        notifier.notify("Conversion finished", "Folder: /tmp/a&b <c>", QString(), "Open folder", [] {});
        QTRY_COMPARE(service.shown().size(), 1);
        QCOMPARE(service.shown().first().body, QStringLiteral("Folder: /tmp/a&amp;b &lt;c&gt;"));
        // The service offers no actions: none are sent.
        QCOMPARE(service.shown().first().actions, QStringList());
    }
};

QTEST_MAIN(TestRunReport)
#include "tst_runreport.moc"
