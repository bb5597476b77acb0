#pragma once

#include "jobs/conversionencoder.h"
#include "platform/filemove.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

// A scripted stand-in for the encoder tool, for tests that need exact timing: the test says when
// it reports progress, finishes, fails or exits. Its output file behaves as the tool's does: it
// has no name until the work succeeds, and it is never put over a file that turned up meanwhile
// (unless the command says -y), so an outside file there fails the job instead.
class ScriptedEncoder : public ConversionEncoder
{
public:
    bool startFails = false;       // the next starts fail as a missing tool does
    bool ignoresTerminate = false; // a hung encoder: only kill() ends it
    int starts = 0;

    bool start(const ToolCommand &command, QString *error) override
    {
        if (startFails) {
            *error = QStringLiteral("No such file or directory (a scripted start failure)");
            return false;
        }
        const QStringList args = command.arguments();
        m_target = args.last();
        m_replaces = args.contains(QStringLiteral("-y"));
        m_pending.clear();
        m_running = true;
        ++m_generation;
        ++starts;
        m_pending += QStringLiteral("Input #0, scripted, from '%1':\n").arg(args.value(args.indexOf(QStringLiteral("-i")) + 1));
        return true;
    }
    QString read() override
    {
        const QString text = m_pending;
        m_pending.clear();
        return text;
    }
    bool isRunning() const override { return m_running; }
    void terminate() override
    {
        if (m_running && !ignoresTerminate) {
            m_pending += QStringLiteral("Error: stopped by signal 15; the output was not written\n");
            exit(143, QProcess::NormalExit);
        }
    }
    void kill() override
    {
        if (m_running)
            exit(9, QProcess::CrashExit);
    }

    // The script.
    QString target() const { return m_target; }
    // Nothing written is left unread, and no exit is waiting to be heard.
    bool settled() const { return m_pending.isEmpty() && !m_exitQueued; }
    void progress(int seconds)
    {
        m_pending += QStringLiteral("frame=1 time=%1.00 bitrate=100.0kbits/s\r").arg(seconds);
    }
    // The work succeeded: the file gets its name, the summary follows and the encoder exits.
    // False (the job fails as the tool's does) when a file stands at the name already.
    bool finish(const QByteArray &content)
    {
        if (!name(content))
            return false;
        m_pending += QStringLiteral("output:1kB global headers: 0kB muxing overhead: 1%\n");
        exit(0, QProcess::NormalExit);
        return true;
    }
    // The file gets its name, and the encoder is ended (a stop's kill, a crash) before it can say
    // that it succeeded.
    bool nameThenEnd(const QByteArray &content)
    {
        if (!name(content))
            return false;
        exit(9, QProcess::CrashExit);
        return true;
    }
    // The file gets its name and the encoder says so, but has not said yet that it succeeded.
    bool nameOnly(const QByteArray &content) { return name(content); }
    void fail(const QString &reason)
    {
        m_pending += QStringLiteral("Error: ") + reason + QLatin1Char('\n');
        exit(1, QProcess::NormalExit);
    }
    // Ends without a word, as a crash does.
    void crash() { exit(11, QProcess::CrashExit); }

private:
    // As the tool: the finished file is announced, then named, never over a file there.
    bool name(const QByteArray &content)
    {
        const QFileInfo at(m_target);
        if ((at.exists() || at.isSymLink()) && !m_replaces) {
            fail(QStringLiteral("the output file \"%1\" appeared meanwhile and was left unchanged").arg(m_target));
            return false;
        }
        QFile::remove(m_target); // -y: put over what is there
        QFile f(m_target);
        if (!f.open(QIODevice::WriteOnly)) {
            fail(QStringLiteral("the output file could not be saved"));
            return false;
        }
        f.write(content);
        f.close();
        m_pending += QStringLiteral("Naming: ") + QString::fromLatin1(FileIdentity(m_target)) + QLatin1Char('\n');
        return true;
    }

    // The exit is heard from the event loop, after the output, as a process's is.
    void exit(int code, QProcess::ExitStatus status)
    {
        m_running = false;
        m_exitQueued = true;
        const int generation = m_generation;
        QTimer::singleShot(0, this, [this, code, status, generation] {
            m_exitQueued = false;
            if (generation == m_generation)
                emit finished(code, status);
        });
    }

    QString m_target;
    QString m_pending;
    bool m_replaces = false;
    bool m_running = false;
    bool m_exitQueued = false;
    int m_generation = 0;
};
