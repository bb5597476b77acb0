#include "platform/toolprocess.h"

#include "base/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

ToolRun::ToolRun(ToolStartup kind, QObject *parent)
    : QObject(parent), m_kind(kind)
{
}

ToolRun::~ToolRun()
{
    // A process still running is left alone: tools are ended by name, not by their record. Its
    // handle goes with the tool's end, or with the application object (which ends the tool with
    // it, as the tool's parent-death signal would a moment later).
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->setParent(QCoreApplication::instance());
        QObject::connect(m_process, &QProcess::finished, m_process, &QObject::deleteLater);
    }
}

bool ToolRun::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool StartTool(const ToolCommand &command, ToolRun &run, ToolStartWait wait)
{
    run.m_errorText.clear();
    run.m_decoder.resetState();

    if (run.m_process) {
        QProcess *old = run.m_process;
        QObject::disconnect(old, nullptr, &run, nullptr);
        if (old->state() == QProcess::NotRunning)
            old->deleteLater();
        else
            QObject::connect(old, &QProcess::finished, old, &QObject::deleteLater);
        run.m_process = nullptr;
    }

    const QString program = Paths().InstallDir + QLatin1Char('/') + command.tool();
    const QFileInfo fi(program);
    if (!fi.exists()) {
        run.m_errorText = QStringLiteral("The system cannot find the file specified (%1).").arg(program);
        return false;
    }
    if (!fi.isFile() || !fi.isExecutable()) {
        run.m_errorText = QStringLiteral("Access is denied (%1).").arg(program);
        return false;
    }

    auto *p = new QProcess(&run);
    p->setProgram(program);
    p->setArguments(command.arguments());
    switch (run.m_kind) {
    case ToolStartup::Probe:
        p->setProcessChannelMode(QProcess::MergedChannels);
        break;
    case ToolStartup::ProbeWorker:
        // Only the framed answers may reach the reader.
        p->setStandardErrorFile(QProcess::nullDevice());
        break;
    case ToolStartup::Convert:
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->setStandardInputFile(QProcess::nullDevice());
        break;
    case ToolStartup::Preview:
        // What the player says goes to the log; its standard output is a channel of its own.
        p->setStandardInputFile(QProcess::nullDevice());
        p->setReadChannel(QProcess::StandardError);
        break;
    case ToolStartup::Snapshot:
        p->setStandardInputFile(QProcess::nullDevice());
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
        break;
    }
    // A tool must not outlive the program that drives it.
    p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    QObject::connect(p, &QProcess::finished, &run, &ToolRun::finished);

    p->start();
    if (wait == ToolStartWait::No) {
        if (p->state() == QProcess::NotRunning) {
            run.m_errorText = p->errorString();
            delete p;
            return false;
        }
        QObject::connect(p, &QProcess::errorOccurred, &run, [&run, p](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart || run.m_process != p)
                return;
            run.m_errorText = p->errorString();
            emit run.startFailed();
        });
        run.m_process = p;
        return true;
    }
    if (!p->waitForStarted(5000)) {
        run.m_errorText = p->errorString();
        delete p;
        return false;
    }
    run.m_process = p;
    return true;
}

QString ReadToolOutput(ToolRun &run)
{
    QProcess *p = run.m_process;
    if (!p)
        return QString();
    // Take in whatever the pipe holds right now without waiting for more.
    if (p->state() == QProcess::Running)
        p->waitForReadyRead(0);
    const QByteArray bytes = p->readAll();
    if (bytes.isEmpty())
        return QString();
    QString text = run.m_decoder.decode(bytes);
    // A stray zero byte would end a C string; here it is simply dropped, so nothing after it is lost.
    text.remove(QChar(u'\0'));
    return text;
}

namespace {

// The image name a caller passes ("convcore.exe") as the process name on this system.
QString imageNameHere(const QString &imageName)
{
    QString n = imageName;
    if (n.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        n.chop(4);
    if (n.compare(QStringLiteral("Clipwright"), Qt::CaseInsensitive) == 0)
        n = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return n;
}

} // namespace

int EndProcessesByName(const QString &imageName, qint64 spare)
{
    const QString name = imageNameHere(imageName);
    if (name.isEmpty())
        return 0;
    const uid_t me = getuid();
    int ended = 0;
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid || pid <= 0 || pid == spare)
            continue;
        const QByteArray base = "/proc/" + entry.toLatin1();
        struct stat st;
        if (::stat(base.constData(), &st) != 0 || st.st_uid != me)
            continue;

        const QString exe = QFile::symLinkTarget(QString::fromLatin1(base + "/exe"));
        QString comm;
        QFile commFile(QString::fromLatin1(base + "/comm"));
        if (commFile.open(QIODevice::ReadOnly))
            comm = QString::fromUtf8(commFile.readAll()).trimmed();

        QString exeName = QFileInfo(exe).fileName();
        // A binary replaced on disk shows as "name (deleted)".
        exeName.remove(QStringLiteral(" (deleted)"));
        const bool match = (!exeName.isEmpty() && exeName.compare(name, Qt::CaseInsensitive) == 0)
                           || (!exe.isEmpty() && exe.compare(name, Qt::CaseInsensitive) == 0)
                           || (exe.isEmpty() && !comm.isEmpty() && comm.compare(name.left(15), Qt::CaseInsensitive) == 0);
        if (match && ::kill(pid, SIGKILL) == 0)
            ++ended;
    }
    return ended;
}
