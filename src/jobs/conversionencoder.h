#pragma once

#include "base/toolcommand.h"
#include "platform/toolprocess.h"

#include <QObject>
#include <QProcess>

// The encoder of one conversion as the run drives it: started with the job's command, read
// without waiting, asked to end or ended, and heard when it has exited. The run's own is the
// encoder tool (ToolEncoder); a test that needs exact timing puts a scripted one in its place.
class ConversionEncoder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts the conversion; false, with the system's reason in `error`, when it cannot start.
    // An encoder still running from an earlier start is no longer heard.
    virtual bool start(const ToolCommand &command, QString *error) = 0;
    // All the output waiting now; never waits for more.
    virtual QString read() = 0;
    virtual bool isRunning() const = 0;
    // Asks the encoder to end: it drops the file it has not finished and exits. Returns at once.
    virtual void terminate() = 0;
    // Ends it at once, without asking. Returns at once.
    virtual void kill() = 0;

signals:
    // The encoder of the last start has exited.
    void finished(int exitCode, QProcess::ExitStatus status);
};

// The encoder tool, started from InstallDir with the conversion's handles.
class ToolEncoder : public ConversionEncoder
{
    Q_OBJECT
public:
    explicit ToolEncoder(QObject *parent = nullptr);

    bool start(const ToolCommand &command, QString *error) override;
    QString read() override;
    bool isRunning() const override;
    void terminate() override;
    void kill() override;

private:
    ToolRun m_run{ToolStartup::Convert};
};
