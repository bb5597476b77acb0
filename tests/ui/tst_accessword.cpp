/*
 * Checks how the program deals with the AccessToken key in Config/clipwright.ini inside its
 * install folder. For each row, makeInstall builds a fresh install folder with config.ini and the
 * convcore tool copied in and, if settings are given, writes clipwright.ini from them. The test
 * then renews the fixture and starts it on that folder. A missing or bad key must produce exactly
 * one message at start, also written to the log, and adding a file afterwards must fail. A valid
 * value must reach AccessToken() and the probe command unchanged, and adding a file must then
 * work.
 */
#include "base/toolsettings.h"
#include "jobs/addfile.h"
#include "jobs/joblist.h"
#include "ui/logwindow.h"
#include "ui/mainwindow.h"
#include "testsupport.h"
#include "formfixture.h"

#include <QtTest>
#include <QtWidgets/QLineEdit>

// The settings file beside the program, as a user may leave it: a program folder of the test's
// own with the real encoder tool in it (under its own name, so the tool reads the same file).
class TestAccessWord : public QObject
{
    Q_OBJECT
private:
    FormFixture m_w;
    // Held by pointer so each makeInstall swaps in a new temporary folder, and the old one is
    // removed when it is destroyed.
    std::unique_ptr<QTemporaryDir> m_install;

    void makeInstall(const QByteArray *settings)
    {
        m_install = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(m_install->filePath("Config")));
        QVERIFY(QFile::copy(TestSupport::binDir() + "/Config/config.ini", m_install->filePath("Config/config.ini")));
        QVERIFY(QFile::copy(TestSupport::binDir() + "/convcore", m_install->filePath("convcore")));
        // A null pointer leaves clipwright.ini out entirely, which is how the "no file" row
        // differs from a file that is present but empty.
        if (settings) {
            QFile f(m_install->filePath("Config/clipwright.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The QFile is closed when it goes out of scope, so the contents are on disk before
            // start reads them.
            f.write(*settings);
        }
    }

private slots:
    // There is no init, because each test must build its install folder before it starts the
    // fixture.
    void cleanup() { m_w.stop(); }

    void reportedOnceAtStart_data()
    {
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("says");
        QTest::newRow("no file") << false << QByteArray() << "is missing";
        // The key sits under [About], so a key outside [Tools] must not count.
        QTest::newRow("no section") << true << QByteArray("[About]\nAccessToken=kvt\n") << "has no section [Tools]";
        QTest::newRow("no key") << true << QByteArray("[Tools]\nFFmpeg=\n") << "lacks the key AccessToken";
        QTest::newRow("empty value") << true << QByteArray("[Tools]\nAccessToken=\n") << "has an empty value";
    }
    void reportedOnceAtStart()
    {
        QFETCH(bool, fileThere);
        QFETCH(QByteArray, settings);
        QFETCH(QString, says);
        makeInstall(fileThere ? &settings : nullptr);
        m_w.renew();
        m_w.start(m_install->path());
        // Waits for the message, since it may only arrive after start has returned.
        QTRY_COMPARE(m_w.messages.size(), 1);
        const QString text = m_w.messages[0].text;
        const QString file = m_install->filePath("Config/clipwright.ini");
        QVERIFY2(text.contains(file) && text.contains("AccessToken") && text.contains(says), qPrintable(text));
        QVERIFY(m_w.log->text().contains(text));

        // Adding still refuses the file, with the usual message, and nothing more is said.
        const QString clip = TestSupport::fixture("audio_only.mp3");
        m_w.form->pathdir->setText(m_w.folder("out"));
        m_w.addFiles({clip});
        // Exactly two messages: the one from start, unchanged, then the refusal to load, with
        // nothing new about the key.
        QCOMPARE(m_w.messageTexts(),
                 (QStringList{text, "Video or audio file: \"" + clip + "\"  is not valid and fails to load. "}));
        QCOMPARE(m_w.jobs()->rowCount(), 0);
    }

    void programAndToolReadTheSameWord_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("word");
        QTest::newRow("comma and blank") << QByteArray("AccessToken=k,v t") << "k,v t";
        QTest::newRow("quotes") << QByteArray("AccessToken=\"kvt\"") << "\"kvt\"";
    }
    void programAndToolReadTheSameWord()
    {
        // Both sides read the whole text after "=", so the tool accepts the word it is given.
        QFETCH(QByteArray, line);
        QFETCH(QString, word);
        // Puts the row's line under [Tools], so only the value's text differs from row to row.
        const QByteArray settings("[Tools]\n" + line + "\n");
        makeInstall(&settings);
        m_w.renew();
        m_w.start(m_install->path());
        // Gives start time to post any message before the test checks that none came.
        QTest::qWait(50);
        QCOMPARE(m_w.messageTexts(), QStringList());
        QCOMPARE(AccessToken(), word);
        // The probe command must carry the value as its first argument exactly as it was read,
        // commas, blanks and quotes included.
        QCOMPARE(ProbeCommand(AccessToken(), "/a.mp4", "/s.wmv").arguments().value(0), word);
        m_w.form->pathdir->setText(m_w.folder("out"));
        m_w.addFiles({TestSupport::fixture("audio_only.mp3")});
        QCOMPARE(m_w.messageTexts(), QStringList());
        QCOMPARE(m_w.jobs()->rowCount(), 1);
    }
};

QTEST_MAIN(TestAccessWord)
#include "tst_accessword.moc"
