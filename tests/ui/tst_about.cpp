/*
 * Drives the main form through FormFixture to check where the about box appears, what it shows,
 * how its two links react to the mouse and the keyboard, and what the Help button opens. init
 * renews and starts the fixture before each test and cleanup stops it after. Opening the about box
 * enters a modal loop, so openAbout queues its checks on a zero-delay timer that runs inside that
 * loop and then closes the box. The links and the Help button are judged afterwards from the
 * fixture's opened list and messages.
 */
#include "formfixture.h"

#include "ui/aboutwindow.h"
#include "widgets/picturebutton.h"

#include <QSettings>
#include <QtWidgets/QLabel>

// The about box (its place, texts and links) and the Help button.
class TestAbout : public QObject
{
    Q_OBJECT
private:
    // One fixture for the whole class, renewed by init, so each test starts from a fresh form.
    FormFixture f;

    // Opens the about box through its button; `whileOpen` runs inside the modal loop, which is
    // then left as the close button leaves it.
    void openAbout(const std::function<void(TaboutFrm *)> &whileOpen)
    {
        // Stays false if the click returned without running an event loop; the check after the
        // click then fails instead of the callback firing later against dead references.
        bool ran = false;
        QTimer::singleShot(0, f.form.get(), [&] {
            QWidget *modal = QApplication::activeModalWidget();
            // Closes the box even when a QVERIFY inside returns early from this lambda, so the
            // modal loop ends and click() returns rather than hanging the test.
            const auto close = qScopeGuard([&] {
                if (modal)
                    modal->close();
            });
            TaboutFrm *about = f.form->aboutFrm();
            // The box must be the active modal, not just created, or the checks would run against
            // a window nobody can see.
            QVERIFY(about && modal == about);
            whileOpen(about);
            ran = true;
        });
        f.form->aboutBtn->click();
        QVERIFY(ran);
    }

    // The link labels signal hover by changing this palette role, so the colour is read from here.
    static QColor textColour(QLabel *label) { return label->palette().color(QPalette::WindowText); }

    // Copies the current paths and changes only InstallDir, so Help looks for its manual in the
    // given folder.
    void useInstallDir(const QString &dir)
    {
        AppPaths paths = Paths();
        paths.InstallDir = dir;
        SetPaths(paths);
    }

private slots:
    void init()
    {
        f.renew();
        f.start();
    }
    void cleanup() { f.stop(); }

    void placedAnewOverMainWindow_data()
    {
        QTest::addColumn<QPoint>("first");
        QTest::addColumn<QPoint>("second");
        QTest::newRow("moved right and down") << QPoint(100, 50) << QPoint(300, 200);
        // Moving to x = 0 checks that the box still follows the form when the form moves left.
        QTest::newRow("moved left") << QPoint(400, 120) << QPoint(0, 120);
    }
    void placedAnewOverMainWindow()
    {
        QFETCH(QPoint, first);
        QFETCH(QPoint, second);
        // Holds the box from the first opening; the second opening must reuse it yet place it
        // again relative to the form's new position, e.g. a form at (100, 50) puts the box at
        // (275, 144).
        TaboutFrm *seen = nullptr;
        for (const QPoint &at : {first, second}) {
            f.form->move(at);
            openAbout([&](TaboutFrm *about) {
                QCOMPARE(about->size(), QSize(444, 345));
                // (795 - 444) / 2 = 175, cut toward zero.
                QCOMPARE(about->pos(), at + QPoint(175, 94));
                QVERIFY(!seen || about == seen); // made once and kept
                seen = about;
            });
        }
    }

    void textsAndLinks()
    {
        // Expected addresses come from the ini shipped beside the test binary, so the checks
        // follow that file rather than fixed text.
        const QSettings ini(TestSupport::binDir() + "/Config/clipwright.ini", QSettings::IniFormat);
        const QString support = ini.value("About/SupportUrl").toString();
        const QString product = ini.value("About/ProductUrl").toString();
        // Without this, two empty strings would make the comparisons below pass without checking
        // anything.
        QVERIFY(!support.isEmpty() && !product.isEmpty());
        openAbout([&](TaboutFrm *about) {
            QCOMPARE(about->windowTitle(), QString("About - Clipwright"));
            QCOMPARE(about->Label1->text(), QString("Clipwright  Version 2.58.16 "));
            // The version --version prints and the package carries is the same.
            QCOMPARE(about->Label1->text(), QString("Clipwright  Version " CLIPWRIGHT_VERSION " "));
            // The licence, whole, on the panel and clear of the lines above it.
            QVERIFY(about->licenseLabel->text().contains("GNU GPL, version 3 or later"));
            const QRect licence = about->licenseLabel->geometry();
            QVERIFY(about->licenseLabel->parentWidget()->rect().contains(licence));
            QVERIFY(licence.width() >= about->licenseLabel->sizeHint().width());
            for (QLabel *above : {about->Label2, about->Label3, about->supportLabel, about->HomepageLabel})
                QVERIFY(!licence.intersects(above->geometry()));
            QCOMPARE(about->supportLabel->text(), support);
            QCOMPARE(about->HomepageLabel->text(), ini.value("About/HomepageUrl").toString());
            for (QLabel *link : {about->supportLabel, about->HomepageLabel}) {
                QCOMPARE(textColour(link), QColor(Qt::blue));
                // An enter at (2, 2), inside the label, must turn the link red, and a leave must
                // turn it blue again.
                QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
                QApplication::sendEvent(link, &enter);
                QCOMPARE(textColour(link), QColor(Qt::red));
                QEvent leave(QEvent::Leave);
                QApplication::sendEvent(link, &leave);
                QCOMPARE(textColour(link), QColor(Qt::blue));
            }
            // The clicks happen while the box is open; what they opened is checked only after
            // openAbout returns.
            QTest::mouseClick(about->supportLabel, Qt::LeftButton);
            QTest::mouseClick(about->HomepageLabel, Qt::LeftButton);
        });
        // The home-page link shows one address and opens the product page.
        QCOMPARE(f.opened, (QList<QUrl>{QUrl(support), QUrl(product)}));
    }

    // Without a mouse: Tab reaches the two links in turn, Enter follows the focused one, Esc
    // closes the box; a screen reader hears each link with its label.
    void linksByKeyboard()
    {
        const QSettings ini(TestSupport::binDir() + "/Config/clipwright.ini", QSettings::IniFormat);
        bool closed = false;
        openAbout([&](TaboutFrm *about) {
            QVERIFY(QTest::qWaitForWindowActive(about));
            QCOMPARE(about->Label2->buddy(), static_cast<QWidget *>(about->supportLabel));
            QVERIFY(about->supportLabel->accessibleName().startsWith("Support: "));
            QTRY_VERIFY(about->supportLabel->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(about->HomepageLabel->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            closed = !about->isVisible();
        });
        QVERIFY(closed);
        QCOMPARE(f.opened, (QList<QUrl>{QUrl(ini.value("About/SupportUrl").toString()),
                                        QUrl(ini.value("About/ProductUrl").toString())}));
    }

    void help_data()
    {
        // A list holding only "" means no temporary install folder is made and the built program's
        // folder with its Clipwright.html is used.
        QTest::addColumn<QStringList>("manuals"); // "" = the program's own folder
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("the installed manual") << QStringList{""} << true << QStringList{};
        QTest::newRow("two manuals") << QStringList{"a.html", "b.html"} << true << QStringList{};
        QTest::newRow("no manual") << QStringList{} << true << QStringList{" Help file is constructing !"};
        // openSucceeds = false makes the fixture's open fail, and the message is expected to name
        // the manual.
        QTest::newRow("opening fails") << QStringList{"guide.html"} << false << QStringList{"guide.html"};
    }
    void help()
    {
        QFETCH(QStringList, manuals);
        QFETCH(bool, opens);
        QFETCH(QStringList, shown);
        QString dir = TestSupport::binDir();
        // Every other row gets a folder of its own holding the manuals plus a notes.txt, which
        // Help must not pick.
        if (manuals != QStringList{""}) {
            dir = f.folder(QString("install-") + QTest::currentDataTag());
            FormFixture::touch(dir + "/notes.txt");
            for (const QString &m : manuals)
                FormFixture::touch(dir + "/" + m);
            useInstallDir(dir);
        } else {
            manuals = QStringList{"Clipwright.html"};
        }
        f.openSucceeds = opens;
        f.form->helpBtn->click();
        QCOMPARE(f.messageTexts(), shown);
        // With no manual at all, the single message must be of the Untitled kind.
        if (!shown.isEmpty() && manuals.isEmpty())
            QCOMPARE(f.messages.first().kind, Messages::Kind::Untitled);
        if (manuals.isEmpty()) {
            QVERIFY(f.opened.isEmpty());
        } else {
            QCOMPARE(f.opened.size(), 1);
            QVERIFY(f.opened.first().isLocalFile());
            const QFileInfo file(f.opened.first().toLocalFile());
            // The opened file must sit in the folder Help was pointed at, be one of the listed
            // manuals and exist on disk.
            QCOMPARE(file.absolutePath(), QFileInfo(dir).absoluteFilePath());
            QVERIFY(manuals.contains(file.fileName()));
            QVERIFY(file.isFile());
        }
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
