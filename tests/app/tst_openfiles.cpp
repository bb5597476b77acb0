// SPDX-License-Identifier: GPL-3.0-or-later
// needs: x11
#include "desktop.h"
#include "screenreader.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

// Files opened from outside the window: the real program started the way a file manager's
// "Open With" starts it (the menu entry's Exec line), and a second start handing its files to
// the running copy. The list is read the way a screen reader reads it (AT-SPI, on buses of the
// test's own), under a window manager.
class TestOpenFiles : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_root;
    ScreenReaderSession m_reader;
    Desktop::WindowManager m_wm;
    QProcess m_app;
    QString m_home;
    QString m_videos;

    QProcessEnvironment environment() const { return m_reader.programEnvironment(m_home, m_root.filePath("run")); }
    // The file names in the list's rows, in order; empty while the list is not shown.
    QStringList listed()
    {
        QStringList names;
        for (const QJsonValue &row : m_reader.read(environment(), {"cells", QString::number(m_app.processId())}).array())
            names << row.toArray().first().toString();
        return names;
    }
    // The menu entry's command for `files`, as a file manager expands it (%F: one argument a file).
    QStringList desktopEntryCommand(const QStringList &files)
    {
        QFile entry(TestSupport::sourceDir() + "/data/clipwright.desktop");
        entry.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(entry.readAll());
        const QString exec = QRegularExpression("^Exec=(.*)$", QRegularExpression::MultilineOption).match(text).captured(1);
        QStringList command;
        for (const QString &word : exec.split(' ', Qt::SkipEmptyParts)) {
            if (word == "%F")
                command += files;
            else if (word == "clipwright")
                command << TestSupport::binDir() + "/clipwright";
            else
                command << word;
        }
        return command;
    }
    QString copyFixture(const QString &fixture, const QString &name)
    {
        const QString path = m_videos + "/" + name;
        QFile::copy(TestSupport::fixture(fixture), path);
        return path;
    }

private slots:
    void initTestCase()
    {
        const QString missing = ScreenReaderSession::missingPart();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing + " is not installed"));
        QString problem;
        QVERIFY2(m_reader.start(&problem), qPrintable(problem));

        m_home = m_root.filePath("home/alice");
        m_videos = m_home + "/Videos";
        QVERIFY(QDir().mkpath(m_videos));
        QVERIFY(!Desktop::makeRuntimeFolder(m_root.path()).isEmpty());
        QVERIFY(m_wm.start());
    }
    void cleanupTestCase()
    {
        m_app.terminate();
        m_app.waitForFinished(10000);
    }

    // "Open With Clipwright" on two files: both listed, in the order given.
    void openWith()
    {
        const QString b = copyFixture("audio_only.mp3", "b song.mp3");
        const QString a = copyFixture("tone_320x240.mp4", "a clip.mp4");
        QStringList command = desktopEntryCommand({b, a});
        m_app.setProcessEnvironment(environment());
        m_app.start(command.takeFirst(), command);
        QVERIFY(m_app.waitForStarted());
        QVERIFY(!Desktop::findWindow("^Clipwright$").isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(listed(), (QStringList{"b song.mp3", "a clip.mp4"}), 30000);
    }

    // A second start with files, named relative to where it starts, hands them to the running
    // copy and ends; the running copy comes to the front and lists them after its own. A name
    // that starts with ":" is a file like any other, and names after "--" that look like Qt's
    // own options are files too.
    void secondStartHandsFilesOver()
    {
        QVERIFY(m_app.state() == QProcess::Running);
        const QString win = Desktop::findWindow("^Clipwright$");
        Desktop::run("xdotool", {"windowminimize", "--sync", win});
        copyFixture("moving_320x240.mp4", "c second ü.mp4");
        copyFixture("audio_only.mp3", "d.mp3");
        copyFixture("tone_320x240.mp4", ":e.mp4");
        copyFixture("audio_only.mp3", "-platform");
        copyFixture("tone_320x240.mp4", "f.mp4");

        QProcess second;
        second.setProcessEnvironment(environment());
        second.setWorkingDirectory(m_videos);
        second.start(TestSupport::binDir() + "/clipwright",
                     {"c second ü.mp4", "./d.mp3", ":e.mp4", "--", "-platform", "f.mp4"});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(Desktop::run("xdotool", {"getactivewindow"}), QString::number(win.toULong()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(listed(), (QStringList{"b song.mp3", "a clip.mp4", "c second ü.mp4", "d.mp3", ":e.mp4",
                                                         "-platform", "f.mp4"}),
                                  30000);
        QCOMPARE(m_app.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestOpenFiles)
#include "tst_openfiles.moc"
