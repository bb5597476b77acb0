/*
 * ListKeeper claims a folder by its lock file, clears a dead copy's scratch files and old
 * set-aside lists, and offers back a list left by a copy that did not quit. After start() it
 * listens to the job list's model signals. Each change arms a single-shot timer whose timeout
 * copies the rows and hands them to the Writer thread, which encodes them and replaces the file
 * durably only when they differ. endCleanly() drops what is pending and removes the list, while
 * the destructor writes the newest state first. takeLeftList(), setAsideLeftList() and start() do
 * nothing until claim() has taken the lock.
 */
#include "jobs/listkeeper.h"

#include "jobs/joblist.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const QString ListName = QStringLiteral("list.json");
const QString LockName = QStringLiteral("keeper.lock");
// These match the names setAside() builds, a kind and a UTC time ending in ".json"; claim()
// deletes the ones older than SetAsideDays.
const QStringList SetAsidePatterns = {QStringLiteral("declined-*.json"), QStringLiteral("damaged-*.json")};

} // namespace

// The thread that encodes and writes. It takes only the newest snapshot: one that came while
// a write was under way replaces any older one still waiting.
struct ListKeeper::Writer
{
    struct Snapshot
    {
        QList<KeptRow> rows;
        // UTC time the rows were copied, which becomes the file's saved time.
        QDateTime taken;
    };

    QString path;
    ListKeeper *owner;
    std::mutex mutex;
    std::condition_variable changed;
    // Holds at most one snapshot, and submit() overwrites it.
    std::optional<Snapshot> pending;
    // True while write() runs with the mutex released, so waitIdle() cannot return in the middle
    // of a write.
    bool busy = false;
    bool stopping = false;
    // Read and set only on the writer thread, in write().
    bool failing = false;
    // Holds the encoded rows, not the whole file, so a snapshot that differs only in its time
    // writes nothing. start() passes an empty value when a file already exists. No encoded row
    // array is empty, so the first snapshot then replaces that file.
    QByteArray onDisk; // the rows as last written
    // Counts completed writes in this Writer, starting at 0; each file carries the next number.
    quint64 generation = 0;
    std::thread thread;

    Writer(const QString &p, ListKeeper *o, const QByteArray &current) : path(p), owner(o), onDisk(current)
    {
        thread = std::thread([this] { loop(); });
    }

    void submit(Snapshot snapshot)
    {
        std::lock_guard lock(mutex);
        // A newer snapshot replaces an older one that is still waiting, so only the newest is ever
        // written.
        pending = std::move(snapshot);
        changed.notify_all();
    }
    void waitIdle()
    {
        std::unique_lock lock(mutex);
        // loop() notifies after each write, so this returns once the last submitted snapshot has
        // been written or skipped.
        changed.wait(lock, [this] { return !pending && !busy; });
    }
    // With `finishPending` the snapshot still waiting is written first; else it is dropped.
    void stop(bool finishPending)
    {
        {
            std::lock_guard lock(mutex);
            if (!finishPending)
                pending.reset();
            stopping = true;
            changed.notify_all();
        }
        // join blocks the caller until a write in progress and, with finishPending, the waiting
        // one are done.
        if (thread.joinable())
            thread.join();
    }

    void loop()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return pending || stopping; });
            // The loop ends only when nothing is pending. A stop that kept its pending snapshot
            // still gets it written.
            if (!pending)
                return;
            Snapshot snapshot = std::move(*pending);
            pending.reset();
            busy = true;
            // Encoding and disk I/O run without the lock, so submit() on the window's thread never
            // waits for the disk.
            lock.unlock();
            write(snapshot);
            lock.lock();
            busy = false;
            changed.notify_all();
        }
    }

    void write(const Snapshot &snapshot)
    {
        const QByteArray rows = KeptList::EncodeRows(snapshot.rows);
        // Equal rows give equal bytes, so an unchanged list is not rewritten.
        if (rows == onDisk)
            return;
        const QByteArray file = KeptList::EncodeFile(rows, snapshot.taken, generation + 1);
        QString why;
        DurableWrite result = DurableWrite::Failed;
        // An oversized list is refused before anything touches the file and is reported as a
        // failure.
        if (file.size() > KeptList::MaxFileBytes || snapshot.rows.size() > KeptList::MaxRows)
            why = QStringLiteral("the list is too long to keep (%1 rows)").arg(snapshot.rows.size());
        else
            result = WriteFileDurably(path, file, &why);
        // NotFlushed means the new file is in place but its folder was not flushed. It is reported
        // like a failure but still advances onDisk below.
        if (result == DurableWrite::NotFlushed)
            why = QStringLiteral("it was replaced, but its folder cannot be flushed to disk (%1)").arg(why);
        else if (result == DurableWrite::Failed && why.isEmpty())
            why = QStringLiteral("the file cannot be written");
        if (result != DurableWrite::Written) {
            // Said once per run of failures.
            if (!failing)
                QMetaObject::invokeMethod(owner, [o = owner, why] { emit o->writeFailed(why); }, Qt::QueuedConnection);
            failing = true;
        } else {
            failing = false;
        }
        // A failed write leaves the file on disk the last good one; a replaced one is the new file.
        if (result == DurableWrite::Failed)
            return;
        // Reached for Written and NotFlushed.
        onDisk = rows;
        ++generation;
        if (owner->afterWrite)
            owner->afterWrite(generation, file);
    }
};

ListKeeper::ListKeeper(JobList *jobs, QObject *parent)
    : QObject(parent), m_jobs(jobs)
{
    // Single-shot, and schedule() never restarts it, so the wait counts from the first change.
    // Changes at 0, 100 and 200 ms give one snapshot at 250 ms.
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(CoalesceMs);
    connect(&m_coalesce, &QTimer::timeout, this, &ListKeeper::snapshotNow);
}

ListKeeper::~ListKeeper()
{
    if (!m_writer)
        return;
    // An end that is not a quit (a termination signal) keeps the newest state.
    if (m_coalesce.isActive() && m_jobs)
        snapshotNow();
    m_writer->stop(true);
}

QString ListKeeper::listPath() const
{
    // The path is empty until claim() has set a folder.
    return m_folder.isEmpty() ? QString() : m_folder + QLatin1Char('/') + ListName;
}

ListKeeper::Claim ListKeeper::claim(const QString &folder)
{
    // The folder is stored even when the lock fails, so folder() and problem() can name it.
    m_folder = folder;
    QString why;
    switch (m_lock.tryLock(folder + QLatin1Char('/') + LockName, &why)) {
    case HeldFileLock::Result::Locked:
        break;
    case HeldFileLock::Result::HeldElsewhere:
        m_problem = QStringLiteral("another running copy keeps its list in %1").arg(folder);
        return Claim::HeldElsewhere;
    case HeldFileLock::Result::Failed:
        m_problem = QStringLiteral("its lock in %1 cannot be taken: %2").arg(folder, why);
        return Claim::Failed;
    }
    const QDir dir(folder);
    // A dead copy's unfinished write: the lock says no one is writing it now.
    for (const QString &name : dir.entryList({QStringLiteral(".") + ListName + QStringLiteral(".*.new")}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
    // setAside() resets the modification time, so the days count from the moment a file was set
    // aside.
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addDays(-SetAsideDays);
    for (const QFileInfo &f : dir.entryInfoList(SetAsidePatterns, QDir::Files))
        if (f.lastModified() < oldest)
            QFile::remove(f.filePath());
    return Claim::Claimed;
}

ListKeeper::Left ListKeeper::takeLeftList()
{
    Left left;
    // Without the lock the folder's list belongs to no one here, and nothing is offered.
    if (!m_lock.isLocked())
        return left;
    bool absent = false;
    QString why;
    const std::optional<QByteArray> bytes = ReadOwnFile(listPath(), KeptList::MaxFileBytes, &absent, &why);
    // No file means no list and nothing to report.
    if (absent)
        return left;
    if (bytes)
        left.content = KeptList::Decode(*bytes, &why);
    // why comes from the read when it failed, otherwise from Decode.
    if (!left.content) {
        const QString aside = setAside(QStringLiteral("damaged"));
        left.damaged = aside.isEmpty()
                           ? QStringLiteral("The list kept from the last session cannot be read (%1).").arg(why)
                           : QStringLiteral("The list kept from the last session cannot be read (%1). "
                                            "It was set aside as %2 for %3 days.").arg(why, aside).arg(SetAsideDays);
    } else if (left.content->rows.isEmpty()) {
        // An empty list has nothing to offer.
        RemoveFileDurably(listPath());
        left.content.reset();
    }
    return left;
}

void ListKeeper::setAsideLeftList()
{
    if (m_lock.isLocked())
        setAside(QStringLiteral("declined"));
}

QString ListKeeper::setAside(const QString &kind)
{
    // The name has the UTC time to the millisecond, so two set-asides in the same millisecond
    // collide. The exists check below then removes the list instead of overwriting.
    const QString name = QStringLiteral("%1-%2.json").arg(kind, QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
    const QString to = m_folder + QLatin1Char('/') + name;
    // On a collision or a failed rename the list is deleted, and the empty result makes
    // takeLeftList() leave the aside name out of its message.
    if (QFileInfo::exists(to) || !QFile::rename(listPath(), to)) {
        // Never left in place, where it would be offered again at every start.
        RemoveFileDurably(listPath());
        return QString();
    }
    // Its days are counted from now, not from its last write.
    QFile f(to);
    // The file is opened only to set its modification time.
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return to;
}

void ListKeeper::start()
{
    // Runs once, only with the lock held and a job list present.
    if (!m_lock.isLocked() || m_writer || !m_jobs)
        return;
    // What is on disk now: no list (an empty one needs no file), or the one just offered,
    // which the first write replaces.
    const QByteArray onDisk = QFileInfo::exists(listPath()) ? QByteArray() : KeptList::EncodeRows({});
    m_writer = std::make_unique<Writer>(listPath(), this, onDisk);
    JobList *jobs = m_jobs;
    // Any change of rows, order, layout, data or a row's record arms the timer.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(jobs, signal, this, &ListKeeper::schedule);
    connect(jobs, &QAbstractItemModel::rowsMoved, this, &ListKeeper::schedule);
    connect(jobs, &QAbstractItemModel::modelReset, this, &ListKeeper::schedule);
    connect(jobs, &QAbstractItemModel::layoutChanged, this, &ListKeeper::schedule);
    connect(jobs, &QAbstractItemModel::dataChanged, this, &ListKeeper::schedule);
    connect(jobs, &JobList::recordChanged, this, &ListKeeper::schedule);
    // An existing file (the one just offered) is replaced at once. With no file and no rows there
    // is nothing to write.
    if (jobs->rowCount() > 0 || onDisk.isEmpty())
        schedule();
}

void ListKeeper::schedule()
{
    // Nothing is armed after endCleanly(), and an active timer keeps its first start.
    if (m_writer && !m_ended && !m_coalesce.isActive())
        m_coalesce.start();
}

void ListKeeper::snapshotNow()
{
    // Stopped first so that a flush does not trigger a second snapshot later.
    m_coalesce.stop();
    if (m_writer && m_jobs && !m_ended)
        m_writer->submit({KeptList::Snapshot(*m_jobs), QDateTime::currentDateTimeUtc()});
}

void ListKeeper::flush()
{
    if (!m_writer)
        return;
    snapshotNow();
    m_writer->waitIdle();
}

void ListKeeper::endCleanly()
{
    // Setting m_ended first makes later schedule() and snapshotNow() calls do nothing.
    m_ended = true;
    m_coalesce.stop();
    if (m_jobs)
        disconnect(m_jobs, nullptr, this, nullptr);
    if (m_writer) {
        // The writer is stopped before the file is removed, so a write in progress cannot bring
        // the list back after the removal.
        m_writer->stop(false);
        m_writer.reset();
    }
    if (m_lock.isLocked())
        RemoveFileDurably(listPath());
    // The lock is released last, after the list is gone, so no other copy is offered a list from a
    // clean quit.
    m_lock.unlock();
}
