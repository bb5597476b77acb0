// What the window's thread spends when a folder of converted files is deleted at once: every
// converted row must turn ready, each on its own file's event. Arguments: rows (5000).
#include "jobs/joblist.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <ctime>

namespace {

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;
    QTemporaryDir dir;
    JobList jobs;
    for (int i = 0; i < rows; ++i) {
        const QString path = dir.filePath(QStringLiteral("clip %1.mp4").arg(i));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("made");
        f.close();
        JobList::Row row;
        row.record = std::make_shared<TStartRecord>();
        row.record->SourceFile = QStringLiteral("/src/clip %1.avi").arg(i);
        row.record->OutputExt = QStringLiteral(".mp4");
        row.record->OutputFile = path;
        row.state = JobState::done();
        jobs.append(row);
    }
    QCoreApplication::processEvents();

    // Deleted by another process, as a file manager would: the events arrive while the window
    // waits in its loop.
    QElapsedTimer wall;
    wall.start();
    if (QProcess::execute(QStringLiteral("find"), {dir.path(), QStringLiteral("-name"), QStringLiteral("*.mp4"), QStringLiteral("-delete")}) != 0)
        return 1;
    const qint64 deleted = wall.elapsed();

    // The thread's CPU time while it takes the events in, and its longest single turn.
    const auto ready = [&] {
        for (int r = 0; r < jobs.rowCount(); ++r)
            if (jobs.state(r).kind == JobState::Done)
                return false;
        return true;
    };
    qint64 busy = 0, longest = 0;
    QElapsedTimer since;
    since.start();
    while (!ready() && since.elapsed() < 60000) {
        const qint64 before = threadCpuNs();
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, turn.nsecsElapsed());
        busy += threadCpuNs() - before;
        QThread::msleep(1);
    }
    std::printf("%d converted rows, their files deleted at once (in %lld ms by find)\n", rows, deleted);
    std::printf("all rows ready: %s, after %lld ms\n", ready() ? "yes" : "NO", since.elapsed());
    std::printf("window thread: %.1f ms of CPU in all, longest turn %.1f ms\n", busy / 1e6, longest / 1e6);
    return ready() ? 0 : 1;
}
