// Keeping a long list on disk: what a change costs the window's thread (the signal that starts
// the short wait, and the copy of the rows handed to the writer), and what the writer's thread
// spends encoding and writing durably. Arguments: rows (1000), changes (300).
#include "jobs/joblist.h"
#include "jobs/keptlist.h"
#include "jobs/listkeeper.h"
#include "platform/durablefile.h"
#include "platform/privatefolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

JobList::Row sampleRow(int i)
{
    JobList::Row row;
    row.record = std::make_shared<TStartRecord>();
    TStartRecord &r = *row.record;
    r.SourceFile = QStringLiteral("/home/alice/Videos/Holidays 2026/Day %1/clip number %2 from the camera.mp4").arg(i / 20).arg(i);
    r.Duration = r.ClipLength = QStringLiteral("00:03:17");
    r.ProfileName = QStringLiteral("iPhone MPEG-4 480x320 (*.mp4)");
    r.OutputExt = QStringLiteral(".mp4");
    r.SourceWidth = 1920;
    r.SourceHeight = 1080;
    r.VideoSize = QStringLiteral("480*320");
    r.VideoCodec = QStringLiteral("libx264");
    r.AudioCodec = QStringLiteral("libfaac");
    r.OutputFile = QStringLiteral("/home/alice/VANTREL/clip number %1 from the camera.mp4").arg(i);
    row.cells[JobList::SourceColumn] = QStringLiteral("clip number %1 from the camera.mp4").arg(i);
    row.cells[JobList::FileSizeColumn] = QStringLiteral("412 MB");
    row.cells[JobList::DurationColumn] = r.Duration;
    row.cells[JobList::DestinationColumn] = QStringLiteral("clip number %1 from the camera.mp4").arg(i);
    return row;
}

struct Figures
{
    std::vector<double> ms;
    void add(qint64 ns) { ms.push_back(double(ns) / 1e6); }
    void print(const char *what)
    {
        std::sort(ms.begin(), ms.end());
        const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
        std::printf("%-44s median %7.3f ms  p95 %7.3f ms  max %7.3f ms  (%zu)\n", what, at(0.5), at(0.95), ms.back(), ms.size());
    }
};

// This thread's CPU time: what the work itself costs, without the waits for a CPU that a loaded
// machine adds to the wall-clock figures.
qint64 threadCpuNs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int changes = argc > 2 ? std::atoi(argv[2]) : 300;
    QTemporaryDir dir;
    const QString folder = PrivateCacheFolder(dir.path(), QStringLiteral("list")).path;

    JobList jobs;
    for (int i = 0; i < rows; ++i)
        jobs.append(sampleRow(i));
    ListKeeper keeper(&jobs);
    if (keeper.claim(folder) != ListKeeper::Claim::Claimed)
        return 1;
    std::atomic<int> writes = 0;
    keeper.afterWrite = [&](quint64, const QByteArray &) { ++writes; };
    keeper.start();
    keeper.flush();
    std::printf("%d rows, %lld bytes on disk\n", rows, qint64(QFileInfo(keeper.listPath()).size()));

    // The window's thread, per change: the edit's signal (which starts the wait) and the copy
    // handed to the writer when the wait ends. The writer works meanwhile, as it would.
    Figures signal, snapshot, total, cpu;
    QRandomGenerator random(7);
    QElapsedTimer t;
    for (int i = 0; i < changes; ++i) {
        const int row = int(random.bounded(rows));
        const int volume = int(random.bounded(401));
        const qint64 cpuBefore = threadCpuNs();
        t.start();
        jobs.changeRecord(row, [volume](TStartRecord &job) { job.Volume = volume; });
        const qint64 a = t.nsecsElapsed();
        keeper.snapshotNow();
        const qint64 b = t.nsecsElapsed();
        cpu.add(threadCpuNs() - cpuBefore);
        signal.add(a);
        snapshot.add(b - a);
        total.add(b);
        QCoreApplication::processEvents();
    }
    keeper.flush();
    signal.print("window thread: change signal");
    snapshot.print("window thread: copy handed to the writer");
    total.print("window thread: per change, in all");
    cpu.print("window thread: per change, CPU time");
    std::printf("writes while changing without a pause: %d for %d changes\n", writes.load(), changes);

    // The writer's thread, for comparison: encoding and a durable write of the whole list.
    Figures encode, write;
    const QList<KeptRow> rowsNow = KeptList::Snapshot(jobs);
    const QString path = dir.filePath(QStringLiteral("bench.json"));
    for (int i = 0; i < 30; ++i) {
        t.start();
        const QByteArray file = KeptList::Encode(rowsNow, QDateTime::currentDateTimeUtc(), quint64(i));
        encode.add(t.nsecsElapsed());
        t.start();
        WriteFileDurably(path, file);
        write.add(t.nsecsElapsed());
    }
    encode.print("writer thread: encode the list");
    write.print("writer thread: write it durably (fsync)");

    // A burst through the event loop: 100 changes a second for two seconds.
    const int before = writes.load();
    QElapsedTimer burst;
    burst.start();
    int made = 0;
    while (burst.elapsed() < 2000) {
        const int row = int(random.bounded(rows));
        const QString start = QStringLiteral("00:00:0%1").arg(random.bounded(10));
        jobs.changeRecord(row, [&start](TStartRecord &job) { job.StartTime = start; });
        ++made;
        const qint64 until = burst.elapsed() + 10;
        while (burst.elapsed() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    keeper.flush();
    std::printf("coalescing: %d changes over 2 s gave %d writes\n", made, writes.load() - before);
    keeper.endCleanly();
    return 0;
}
