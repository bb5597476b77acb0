#include "base/paths.h"
#include "platform/toolprocess.h"

#include <QtTest>

// Real child processes: small shell scripts and a copy of /bin/sleep stand in for the tools,
// so the byte counts and names are exact.
class TestToolProcess : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_install;

    void writeTool(const QString &name, const QByteArray &script)
    {
        QFile f(m_install.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + script);
        f.close();
        // The owner's execute bit is needed, or the script could not be started as a tool.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Builds the output expected from emitbytes-standin: for n = 12 it gives "012345678901".
    static QByteArray digits(int n)
    {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b.append(char('0' + i % 10));
        return b;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_install.isValid());
        AppPaths p;
        p.InstallDir = m_install.path();
        SetPaths(p);
        // Prints N bytes "0123456789..." without a newline.
        writeTool("emitbytes-standin", "yes 0123456789 | tr -d '\\n' | head -c \"$1\"\n");
        writeTool("args-standin", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
        // Writes the two bytes of an "é" with a pause between them.
        writeTool("split-standin", "printf 'a\\303'; sleep 0.3; printf '\\251b'; sleep 0.3\n");
        // A copy named viewcore gives a long-lived process, which sleeps for the seconds it is
        // given, whose name EndProcessesByName can match.
        QVERIFY(QFile::copy("/bin/sleep", m_install.filePath("viewcore")));
        QFile(m_install.filePath("viewcore")).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    void nothingWaiting()
    {
        ToolRun run(ToolStartup::Convert);
        QVERIFY(StartTool(ToolCommand("viewcore", "30"), run));
        // The tool prints nothing, so the read returns empty at once instead of waiting out the
        // 30-second sleep.
        QCOMPARE(ReadToolOutput(run), QString());
        QVERIFY(run.isRunning());
        // The name with ".exe" still matches the running viewcore copy.
        EndProcessesByName("viewcore.exe");
        QVERIFY(run.process()->waitForFinished(5000));
    }

    void readsAllWaiting_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::newRow("5000 bytes") << 5000;
        QTest::newRow("exactly 3048 bytes") << 3048;
        QTest::newRow("one byte") << 1;
    }
    void readsAllWaiting()
    {
        QFETCH(int, bytes);
        ToolRun run(ToolStartup::Convert);
        QVERIFY(StartTool(ToolCommand("emitbytes-standin", QString::number(bytes)), run));
        QVERIFY(run.process()->waitForFinished(5000));
        const QString text = ReadToolOutput(run);
        QCOMPARE(text.size(), bytes);
        QCOMPARE(text.toLatin1(), digits(bytes));
        QCOMPARE(ReadToolOutput(run), QString()); // nothing left over, nothing waited for
    }

    void characterSplitAcrossReads()
    {
        ToolRun run(ToolStartup::Probe);
        QVERIFY(StartTool(ToolCommand("split-standin", "x"), run));
        QString all;
        QElapsedTimer t;
        t.start();
        while (run.isRunning() && t.elapsed() < 5000) {
            all += ReadToolOutput(run);
            QTest::qWait(50);
        }
        all += ReadToolOutput(run);
        // The two halves of "é" come in separate reads 0.3 s apart, and the joined text must hold
        // the whole character.
        QCOMPARE(all, QString::fromUtf8("a\xc3\xa9" "b"));
    }

    void argumentsAreLiteral()
    {
        ToolRun run(ToolStartup::Probe);
        const QString path = QString::fromUtf8("/tmp/a b/\"q\" $HOME; rm -rf x/ünï.mp4");
        ToolCommand cmd("args-standin", "kvt");
        // add takes the log text and the argument list separately. The blanks, quotes, $ and ; in
        // path reach the tool as one argument.
        cmd.add(" -i \"" + path + "\"", {"-i", path});
        QVERIFY(StartTool(cmd, run));
        QVERIFY(run.process()->waitForFinished(5000));
        QCOMPARE(ReadToolOutput(run), "[kvt]\n[-i]\n[" + path + "]\n");
    }

    void toolOnlyFromInstallDir_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::newRow("missing") << "convcore";
        QTest::newRow("on PATH but not installed") << "sh";
    }
    void toolOnlyFromInstallDir()
    {
        QFETCH(QString, tool);
        ToolRun run(ToolStartup::Convert);
        // A missing tool and one found only on PATH both fail, leaving an error text and no
        // process.
        QVERIFY(!StartTool(ToolCommand(tool, "kvt"), run));
        QVERIFY(!run.errorText().isEmpty());
        QVERIFY(!run.isRunning());
        QCOMPARE(ReadToolOutput(run), QString());
    }

    void endsEveryMatchIgnoringCase()
    {
        ToolRun a(ToolStartup::Preview), b(ToolStartup::Preview);
        QVERIFY(StartTool(ToolCommand("viewcore", "30"), a));
        QVERIFY(StartTool(ToolCommand("viewcore", "30"), b));
        // The upper-case name matches both copies, and the return value is the number ended.
        QCOMPARE(EndProcessesByName("VIEWCORE.EXE"), 2);
        QVERIFY(a.process()->waitForFinished(5000));
        QVERIFY(b.process()->waitForFinished(5000));
        // The process was ended by a signal rather than exiting, so QProcess reports CrashExit.
        QCOMPARE(a.process()->exitStatus(), QProcess::CrashExit);
        // Both are already gone, so a second call ends nothing.
        QCOMPARE(EndProcessesByName("viewcore.exe"), 0);
    }

    void otherNamesUntouched()
    {
        ToolRun run(ToolStartup::Preview);
        QVERIFY(StartTool(ToolCommand("viewcore", "30"), run));
        // A shorter prefix or another tool's name matches nothing, and the running copy stays
        // alive.
        QCOMPARE(EndProcessesByName("viewcor.exe"), 0);
        QCOMPARE(EndProcessesByName("convcore.exe"), 0);
        QVERIFY(run.isRunning());
        EndProcessesByName("viewcore.exe");
        QVERIFY(run.process()->waitForFinished(5000));
    }
};

QTEST_GUILESS_MAIN(TestToolProcess)
#include "tst_toolprocess.moc"
