#pragma once

#include "jobs/keptlist.h"
#include "platform/durablefile.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class JobList;

// Keeps the file list on disk as it changes, so that a crash, a kill or a power cut loses
// nothing the user set up: every change starts a short wait, after which the rows are copied on
// the window's thread (cheap) and a thread of the keeper's own encodes them and, when they
// differ from what is on disk, replaces the file durably. A burst of changes costs one write.
//
// The folder holds "list.json" (the running copy's list) and "keeper.lock", which the copy
// that keeps the list holds for its whole life: a list whose lock is free was left by a copy
// that ended without quitting, and is offered back; one whose lock is held belongs to a live
// copy and is never touched. A normal quit removes the list.
class ListKeeper : public QObject
{
    Q_OBJECT
public:
    static constexpr int CoalesceMs = 250;
    // A declined or unreadable list is kept aside this long, then it goes.
    static constexpr int SetAsideDays = 7;

    explicit ListKeeper(JobList *jobs, QObject *parent = nullptr);
    // Writes the newest state before it goes (unless endCleanly() came first).
    ~ListKeeper() override;

    enum class Claim {
        Claimed,       // this copy keeps its list here
        HeldElsewhere, // another live copy does: this one keeps nothing and offers nothing
        Failed,        // problem() says why
    };
    // Takes the folder's lock; removes the scratch files of a dead copy and what was set aside
    // more than SetAsideDays ago.
    Claim claim(const QString &folder);
    QString problem() const { return m_problem; }
    QString folder() const { return m_folder; }
    QString listPath() const;

    // The list a copy that did not quit left here, read strictly. A file that cannot be read is
    // set aside (never deleted at once) and `damaged` says so, for the user.
    struct Left
    {
        std::optional<KeptList::Content> content;
        QString damaged;
    };
    Left takeLeftList();
    // The user declined the list: it is kept aside for SetAsideDays.
    void setAsideLeftList();

    // From now on the list is kept; rows already there are written at once.
    void start();
    // Hands the rows as they are now to the writer and returns at once: all the window's
    // thread ever spends on a change, besides starting the short wait.
    void snapshotNow();
    // Writes the state of now and waits until it is on disk.
    void flush();
    // The program quits normally: nothing is written any more and the list is removed.
    void endCleanly();

    // For tests: called on the writer's thread after each completed write, with its counter
    // and the file's bytes.
    std::function<void(quint64 generation, const QByteArray &file)> afterWrite;

signals:
    // A write failed (after a run of good ones): why, for the log.
    void writeFailed(const QString &why);

private:
    struct Writer;
    void schedule();
    QString setAside(const QString &kind);

    QPointer<JobList> m_jobs;
    QString m_folder;
    QString m_problem;
    HeldFileLock m_lock;
    QTimer m_coalesce;
    std::unique_ptr<Writer> m_writer;
    bool m_ended = false;
};
