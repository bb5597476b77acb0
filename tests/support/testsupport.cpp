/*
 * Locates the build's program and fixtures, and sets the program's paths up for a test home. Also
 * copies the encoder tool under a private name, and finds a test process's own children by reading
 * /proc.
 */
#include "testsupport.h"

#include "base/paths.h"
#include "widgets/messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace TestSupport {

namespace {
// Reads a /proc file of a process whole; a process that has gone or cannot be read gives an empty
// string.
QString procText(qint64 pid, const char *file)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

QList<qint64> ownChildrenNamed(const QString &comm)
{
    QList<qint64> pids;
    const QString me = QString::number(QCoreApplication::applicationPid());
    for (const QString &e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        // Non-numeric /proc entries fail the conversion and are skipped before any file is read.
        if (!ok || procText(pid, "comm").trimmed() != comm)
            continue;
        const QString stat = procText(pid, "stat");
        // The command name in stat sits in parentheses and may hold spaces or ')', so fields are
        // counted from the last ')'. After it, field 0 is the state and field 1 the parent pid:
        // "42 (my prog) S 17 …" gives "S" and "17".
        const QStringList fields = stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        if (fields.value(1) == me && fields.value(0) != QLatin1String("Z"))
            pids << pid;
    }
    return pids;
}

QStringList argumentsOf(qint64 pid)
{
    // cmdline separates arguments with NUL bytes; empty pieces are dropped, so an empty argument
    // does not appear in the list.
    return procText(pid, "cmdline").split(QChar(u'\0'), Qt::SkipEmptyParts);
}

QString binDir()
{
    return QStringLiteral(CLIPWRIGHT_BIN_DIR);
}

QString fixture(const QString &name)
{
    const QString path = QStringLiteral(CLIPWRIGHT_FIXTURE_DIR) + QLatin1Char('/') + name;
    // A missing fixture aborts the whole test run, not just the one case.
    if (!QFileInfo::exists(path))
        qFatal("missing test fixture %s: run scripts/make-fixtures.sh", qPrintable(path));
    return path;
}

QString sourceDir()
{
    return QStringLiteral(CLIPWRIGHT_SOURCE_DIR);
}

bool setUpPaths(const QString &home, const QString &installDir)
{
    // An empty installDir means the build's bin folder; the chain's messages go to a message box
    // with no parent window.
    return SetUpPaths(installDir.isEmpty() ? binDir() : installDir, home,
                      [](const QString &text) { Messages::ShowMessage(nullptr, text); });
}

QString privateConvcore(const QTemporaryDir &dir)
{
    const QString program = dir.filePath(QStringLiteral("encoder-under-test"));
    // Any failed step stops the run; the Config copy gives the tool its settings beside it, as in
    // build/bin.
    if (!QDir().mkpath(dir.filePath(QStringLiteral("Config")))
        || !QFile::copy(binDir() + QStringLiteral("/Config/clipwright.ini"), dir.filePath(QStringLiteral("Config/clipwright.ini")))
        || !QFile::copy(binDir() + QStringLiteral("/convcore"), program))
        qFatal("cannot copy the encoder tool into %s", qPrintable(dir.path()));
    return program;
}

} // namespace TestSupport
