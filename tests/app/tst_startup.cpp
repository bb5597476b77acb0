/*
 * The start-up sequence is tested against throwaway home folders: RunFolderChain is called
 * directly, with plain files blocking levels of the folder chain, and TForm1 is built over a log
 * window to check the destination history it reads and writes. Before every test, init installs a
 * Messages handler that records each message's text and answers Ok, so no dialog waits for a user
 * and each test can compare what would have been shown. In the window tests the log window exists
 * before setUpPaths and the form, and the form lives in an inner scope so files are inspected only
 * after it is destroyed.
 */
#include "base/paths.h"
#include "ui/logwindow.h"
#include "ui/mainwindow.h"
#include "widgets/messages.h"
#include "testsupport.h"

#include <QtTest>
#include <QtWidgets/QLineEdit>

// The start-up sequence run against a temporary home folder.
class TestStartup : public QObject
{
    Q_OBJECT
private:
    // Text of every message raised by the code under test, in order; init empties it so each test
    // starts from nothing.
    QStringList m_messages;

    // A file left where the code expects a folder is how these tests make a folder creation fail.
    static void touchFile(const QString &path, const QByteArray &content = {})
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

private slots:
    void init()
    {
        m_messages.clear();
        // Answering Ok at once keeps the tests from blocking on a dialog.
        Messages::SetHandler([this](Messages::Kind, const QString &text, const QString &) {
            m_messages << text;
            return QMessageBox::Ok;
        });
    }

    void folderChain_data()
    {
        QTest::addColumn<QString>("blocked"); // a file put where this folder (below the home) belongs
        QTest::addColumn<QString>("dataDir");
        QTest::addColumn<QString>("profileDir");
        QTest::addColumn<QString>("message");
        // A blocked level is skipped and the chain goes on one level up, e.g. with Documents
        // blocked the data folder becomes VANTREL/Clipwright right under the home, and one message
        // names the skipped level; with profile blocked the profile folder falls back to the data
        // folder.
        QTest::newRow("all created") << "" << "Documents/VANTREL/Clipwright"
                                     << "Documents/VANTREL/Clipwright/profile" << "";
        QTest::newRow("documents") << "Documents" << "VANTREL/Clipwright" << "VANTREL/Clipwright/profile"
                                   << "Can't create directory \\My Documents !";
        QTest::newRow("maker") << "Documents/VANTREL" << "Documents/Clipwright"
                               << "Documents/Clipwright/profile" << "Can't create directory \\VANTREL !";
        QTest::newRow("product") << "Documents/VANTREL/Clipwright" << "Documents/VANTREL"
                                 << "Documents/VANTREL/profile" << "Can't create directory \\PROG-NAME !";
        QTest::newRow("profiles") << "Documents/VANTREL/Clipwright/profile" << "Documents/VANTREL/Clipwright"
                                  << "Documents/VANTREL/Clipwright" << "Can't create directory \\profile !";
    }
    void folderChain()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, dataDir);
        QFETCH(QString, profileDir);
        QFETCH(QString, message);
        QTemporaryDir root;
        const QString home = root.filePath("users/alice");
        QVERIFY(QDir().mkpath(home));
        if (!blocked.isEmpty()) {
            // Parents are made first so the blocking file can be written; for the documents row
            // the parent is the home itself.
            QVERIFY(QDir().mkpath(QFileInfo(home + "/" + blocked).path()));
            touchFile(home + "/" + blocked);
        }
        const FolderChainResult r = RunFolderChain(home, "alice", [this](const QString &t) { m_messages << t; });
        QVERIFY(r.ok);
        QCOMPARE(r.UserDataDir, home + "/" + dataDir);
        QCOMPARE(r.UserProfileDir, home + "/" + profileDir);
        QVERIFY(QFileInfo(r.UserProfileDir).isDir());
        QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
    }

    // The home users/home does not exist and users/bob is a file, so the chain falls back to the
    // users folder itself; the expected message has two spaces before the backslash.
    void userFolderCannotBeCreated()
    {
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.filePath("users")));
        touchFile(root.filePath("users/bob"));
        const FolderChainResult r = RunFolderChain(root.filePath("users/home"), "bob",
                                                   [this](const QString &t) { m_messages << t; });
        QVERIFY(r.ok);
        QCOMPARE(m_messages.value(0), QStringLiteral("Can't create directory  \\bob !"));
        QCOMPARE(r.UserDataDir, root.filePath("users/Documents/VANTREL/Clipwright"));
    }

    // Without even the users folder the chain fails and announces that the program ends.
    void noUsersRoot()
    {
        QTemporaryDir root;
        const FolderChainResult r = RunFolderChain(root.filePath("gone/home"), "alice",
                                                   [this](const QString &t) { m_messages << t; });
        QVERIFY(!r.ok);
        QCOMPARE(m_messages, QStringList{"User path is not valid!\r\n\r\nProgram terminate!"});
    }

    void windowStartsAndSavesHistory()
    {
        QTemporaryDir root;
        const QString home = root.filePath("users/alice");
        QVERIFY(QDir().mkpath(home));
        const QString history = home + "/Documents/VANTREL/Clipwright/profile/destination.ini";
        {
            TlogFrm log;
            QVERIFY(TestSupport::setUpPaths(home));
            TForm1 form(&log);
            // The destination field starts at home/VANTREL, which is then the only line saved to
            // the history.
            QCOMPARE(form.pathdir->text(), home + "/VANTREL");
            QVERIFY(QFileInfo::exists(history));
            QCOMPARE(Paths().UserProfileFile, home + "/Documents/VANTREL/Clipwright/profile/userprofile.ini");
            QCOMPARE(Paths().FactoryProfileFile, TestSupport::binDir() + "/Config/config.ini");
            QVERIFY(!log.isVisible());
            QVERIFY(log.text().startsWith("You are welcome!"));
        }
        QFile f(history);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Read after the form is gone: one CRLF-ended line holding the default destination.
        QCOMPARE(f.readAll(), (home + "/VANTREL\r\n").toUtf8());
        QVERIFY(m_messages.isEmpty());
    }

    void historyFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("entries"); // besides the default destination
        QTest::addColumn<bool>("keptAside");
        // The empty entries column means the default, already in the file, appears only once.
        QTest::newRow("default listed once") << QByteArray("@HOME@/VANTREL\r\n") << QStringList{} << false;
        // The first spelling of a case duplicate is kept, blank and space-only lines are dropped,
        // and a last line without a line end is still read.
        QTest::newRow("case duplicates and blanks")
            << QByteArray("/srv/Movies\r\n\r\n/srv/movies\n   \n/srv/Music") << QStringList{"/srv/Movies", "/srv/Music"}
            << false;
        QTest::newRow("very long line") << QByteArray("/x/" + QByteArray(10000, 'a') + "\r\n")
                                        << QStringList{"/x/" + QString(10000, 'a')} << false;
        {
            // A long history, newest first, with case duplicates further down.
            QByteArray text;
            QStringList entries;
            // Numbers are zero-padded to five digits so case-insensitive order matches numeric
            // order; every tenth folder is followed by an uppercase copy, e.g. /srv/Clips/00010
            // then /SRV/CLIPS/00010, which must not appear among the entries.
            for (int i = 99999; i >= 0; --i) {
                const QString folder = QStringLiteral("/srv/Clips/%1").arg(i, 5, 10, QLatin1Char('0'));
                text += folder.toUtf8() + "\r\n";
                if (i % 10 == 0)
                    text += folder.toUpper().toUtf8() + "\r\n";
                entries << folder;
            }
            QTest::newRow("100 000 lines") << text << entries << false;
        }
        // The explicit length keeps the bytes after the embedded zero byte; such a file is
        // expected to be set aside as a .bak with only /ok surviving.
        QTest::newRow("binary garbage") << QByteArray("/ok\r\n\xff\xfe\x00\x01garbage\r\n", 17)
                                        << QStringList{"/ok"} << true;
    }
    void historyFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, entries);
        QFETCH(bool, keptAside);
        QTemporaryDir root;
        const QString home = root.filePath("users/alice");
        const QString profile = home + "/Documents/VANTREL/Clipwright/profile";
        QVERIFY(QDir().mkpath(profile));
        // The placeholder lets a row name the default destination, which depends on the temporary
        // home.
        content.replace("@HOME@", home.toUtf8());
        touchFile(profile + "/destination.ini", content);
        {
            TlogFrm log;
            QVERIFY(TestSupport::setUpPaths(home));
            TForm1 form(&log);
            // The form reports its entries sorted case-insensitively, the default destination
            // among them.
            QStringList expected = entries;
            expected << home + "/VANTREL";
            std::sort(expected.begin(), expected.end(),
                      [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
            QCOMPARE(form.destinationHistory().entries(), expected);
        }
        // The .bak copy exists only for unreadable content, and then holds the file's bytes
        // unchanged.
        QCOMPARE(QFileInfo::exists(profile + "/destination.ini.bak"), keptAside);
        if (keptAside) {
            QFile bak(profile + "/destination.ini.bak");
            QVERIFY(bak.open(QIODevice::ReadOnly));
            QCOMPARE(bak.readAll(), content);
        }
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
