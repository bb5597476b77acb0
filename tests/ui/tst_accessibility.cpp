// SPDX-License-Identifier: GPL-3.0-or-later
// needs: x11
#include "desktop.h"
#include "screenreader.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// The real program read the way a screen reader reads it (AT-SPI, on an accessibility bus of
// the test's own) and driven from the keyboard alone (xdotool), under a window manager.
class TestAccessibility : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_root;
    ScreenReaderSession m_reader;
    Desktop::WindowManager m_wm;
    QProcess m_app;
    QString m_home;
    QString m_win;

    QProcessEnvironment environment() const { return m_reader.programEnvironment(m_home, m_root.filePath("run")); }
    // What the reader script says about the program, as JSON.
    QJsonDocument read(const QStringList &args) { return m_reader.read(environment(), args); }
    QJsonArray tree() { return read({"tree", QString::number(m_app.processId())}).array(); }
    static void collect(const QJsonObject &node, QList<QJsonObject> &out)
    {
        out << node;
        for (const QJsonValue &c : node["children"].toArray())
            collect(c.toObject(), out);
    }
    QList<QJsonObject> nodes()
    {
        QList<QJsonObject> all;
        for (const QJsonValue &w : tree())
            collect(w.toObject(), all);
        return all;
    }
    // The names the focus visits, from where it is now, over `presses` presses of Tab.
    QStringList tabWalk(int presses)
    {
        Desktop::run("xdotool", {"windowactivate", "--sync", m_win});
        QTest::qWait(300);
        QStringList names;
        for (const QJsonValue &step : read({"walk", QString::number(m_app.processId()), QString::number(presses)}).array())
            names << step["name"].toString();
        return names;
    }
    int rows()
    {
        const QJsonArray r = read({"rows", QString::number(m_app.processId())}).array();
        return r.isEmpty() ? -1 : r.first().toInt();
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
        QVERIFY(QDir().mkpath(m_home + "/Videos"));
        QVERIFY(!Desktop::makeRuntimeFolder(m_root.path()).isEmpty());
        QVERIFY(QFile::copy(TestSupport::fixture("audio_only.mp3"), m_home + "/Videos/song.mp3"));

        QVERIFY(m_wm.start());
        m_app.setProcessEnvironment(environment());
        m_app.start(TestSupport::binDir() + "/clipwright", {});
        QVERIFY(m_app.waitForStarted());
        m_win = Desktop::findWindow("^Clipwright$");
        QVERIFY(!m_win.isEmpty());
    }
    void cleanupTestCase()
    {
        m_app.terminate();
        m_app.waitForFinished(10000);
    }

    // Every button says what it is; the tool bar's separators are no buttons; every field is
    // named, and the fields with a label before them are labelled by it.
    void everyControlNamed()
    {
        const QList<QJsonObject> all = nodes();
        QVERIFY2(all.size() > 40, "the window's controls are not exposed");
        QStringList buttons;
        for (const QJsonObject &n : all) {
            const QString role = n["role"].toString();
            if (role == "push button") {
                QVERIFY2(!n["name"].toString().isEmpty(), "a button without a name");
                buttons << n["name"].toString();
            }
            if (QStringList{"combo box", "text", "slider", "progress bar", "tree", "table", "tree table"}.contains(role))
                QVERIFY2(!n["name"].toString().isEmpty(), qPrintable("a " + role + " without a name"));
        }
        for (const char *name : {"Add", "Trim", "Crop", "Effect", "About", "Help", "Move Up", "Move Down", "Remove",
                                 "Clear", "Play", "Stop", "Snapshot", "Open Snapshot Folder", "Advanced Profile Settings",
                                 "Browse", "Open", "Start", "View Log", "Minimize", "Close"})
            QVERIFY2(buttons.contains(name), name);
        int separators = 0;
        for (const QJsonObject &n : all)
            separators += n["role"].toString() == "separator";
        QCOMPARE(separators, 3);

        // Each label before a field labels it: a combo box is announced by its label and its
        // choice, the destination field by its label.
        const QList<std::pair<QString, QString>> labelled{{"Profile:", "combo box"},       {"Video Quality:", "combo box"},
                                                          {"Audio Quality:", "combo box"}, {"Destination:", "text"},
                                                          {"After  Done :", "combo box"}};
        for (const auto &[label, role] : labelled) {
            int fields = 0;
            for (const QJsonObject &n : all)
                if (n["labelledBy"].toArray().contains(label)) {
                    ++fields;
                    QCOMPARE(n["role"].toString(), role);
                }
            QVERIFY2(fields == 1, qPrintable(label));
        }
    }

    // From start-up the keyboard begins on Add and Tab reaches every live control in reading
    // order (the list is hidden while empty; Start waits for a file); after Close comes Add again.
    void tabFromStartUp()
    {
        const QStringList walked = tabWalk(20);
        QCOMPARE(walked.first(), QStringLiteral("Add"));
        const QStringList order{"Add",  "About",   "Help",  "Move Up",   "Move Down", "Remove", "Clear",
                                "Snapshot", "Open Snapshot Folder", "Advanced Profile Settings", "Destination",
                                "Browse", "Open",  "View Log", "Minimize", "Close"};
        qsizetype at = 0;
        for (const QString &name : order) {
            const qsizetype found = walked.indexOf(name, at);
            QVERIFY2(found >= at, qPrintable(name + QStringLiteral(" not in turn in ") + walked.join(", ")));
            at = found;
        }
        QCOMPARE(walked.at(walked.indexOf("Close") + 1), QStringLiteral("Add"));
    }

    // Ctrl+O opens the Add dialog; the file chosen there is listed; Start is then reached by
    // Tab; Delete in the list removes the row.
    void addAndRemoveByKeys()
    {
        Desktop::run("xdotool", {"windowactivate", "--sync", m_win});
        Desktop::run("xdotool", {"key", "ctrl+o"});
        const QString dialog = Desktop::findWindow("^Open");
        QVERIFY2(!dialog.isEmpty(), "Ctrl+O did not open the Add dialog");
        QTest::qWait(300);
        Desktop::run("xdotool", {"type", "--delay", "5", m_home + "/Videos/song.mp3"});
        Desktop::run("xdotool", {"key", "Return"});
        QTRY_COMPARE_WITH_TIMEOUT(rows(), 1, 20000);
        // The row is read out cell by cell: its file and its status.
        const QJsonArray row = read({"cells", QString::number(m_app.processId())}).array().first().toArray();
        QVERIFY2(row.first().toString().contains("song.mp3"), qPrintable(QJsonDocument(row).toJson()));
        QVERIFY(row.contains(QStringLiteral("ready")));

        const QStringList walked = tabWalk(30);
        QVERIFY2(walked.contains("Start"), qPrintable(walked.join(", ")));
        QVERIFY(walked.contains("Trim"));

        // To the list, select its row, Delete.
        Desktop::run("xdotool", {"windowactivate", "--sync", m_win});
        QTest::qWait(300);
        QVERIFY(read({"tabto", QString::number(m_app.processId()), "Files to convert", "40"}).array().first().toBool());
        Desktop::run("xdotool", {"key", "space"}); // selects the row the list's focus is on
        Desktop::run("xdotool", {"key", "Delete"});
        QTRY_COMPARE_WITH_TIMEOUT(rows(), 0, 10000);
    }
};

QTEST_GUILESS_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
