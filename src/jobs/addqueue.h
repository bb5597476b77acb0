#pragma once

#include "jobs/addfile.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class ToolRun;

// Adds files to the list the way AddFile does one after another, but probes several at once in
// processes that the event loop drives, so the window stays live however many files come. The
// outcomes are handed out strictly in the order the files were given: the same rows, messages,
// log text and records as adding them one by one.
//
// A file probed on its own gets a probe process of its own. Many files are handed one at a time
// to a few long-lived probe workers (one per core at most), which load the media libraries once
// instead of once per file. A file whose worker crashes or hangs is probed again alone; the
// files after it go on in a fresh worker.
class AddQueue : public QObject
{
    Q_OBJECT
public:
    explicit AddQueue(QObject *parent = nullptr);
    ~AddQueue() override;

    // As many probes at once as the machine has cores, at most 4.
    static int DefaultProbeCount();
    void setProbeCount(int count);
    // The tool ends its own reading of a file after ProbeReadLimitMs and answers why; only a tool
    // that has not answered AnswerMarginMs after that is ended as hung. The margin is above the
    // tool's own backstop for a read that does not end (5 s past its limit). A worker told to
    // close is given the margin to end, then ended.
    static constexpr int AnswerMarginMs = 10000;
    // Shorter limits, for tests whose scripted tools keep to `toolLimitMs`.
    void setProbeLimit(int toolLimitMs, int answerMarginMs)
    {
        m_probeLimitMs = toolLimitMs;
        m_answerMarginMs = answerMarginMs;
    }
    // Where each file's destination text comes from when its turn comes (the window's field,
    // which a file before it may have changed). Without it the text given to add() is carried
    // from file to file.
    void setDestinationSource(std::function<QString()> source) { m_destinationSource = std::move(source); }

    // Queues files with the choices shown now; probing starts at once. Files queued while an add
    // is under way join it.
    void add(const QStringList &names, const AddChoices &choices);
    // Ends the probes under way and drops the files from the first one not yet probed on; the
    // files before it are still handed out, in order.
    void cancel();

    bool isBusy() const { return !m_items.isEmpty(); }
    // Files of the current add handed out so far, and all of them.
    int handled() const { return m_handled; }
    int total() const { return int(m_items.size()); }
    // Tool processes at work for the add: single probes and workers.
    int probesRunning() const { return m_running + int(m_workers.size()); }

signals:
    void addStarted();
    void progressChanged(int handled, int total);
    // One file's outcome, in the files' order; `destination` is the destination text after it
    // (CheckDestinationFolder may have changed it).
    void fileDone(const AddOutcome &outcome, const QString &destination);
    // A picture size that is no number: the add stops here, like a conversion error in a handler.
    void conversionError(const QString &text);
    void addFinished();

private:
    struct Item
    {
        enum State { Waiting, Probing, Probed, Dropped };
        QString name;
        AddChoices choices;
        State state = Waiting;
        ToolRun *run = nullptr;
        int slot = -1;
        QByteArray output;
        bool hung = false;
        bool cannotStart = false;
        bool alone = false; // probed in a process of its own (a lone file, or a worker's casualty)
    };
    struct Worker;

    void startProbes();
    void probeEnded(quint64 id);
    void timeOut(quint64 id);
    Item *itemById(quint64 id);
    void releaseRun(Item &item, bool kill);
    void handOut(bool sliced = true);
    void scheduleHandOut();
    void dropRest();
    bool startAlone(int index);
    Worker *startWorker();
    void sendToWorker(Worker *worker, int index);
    void workerAnswered(Worker *worker);
    void workerLost(Worker *worker);
    void releaseWorker(Worker *worker, bool kill);
    void endIdleWorkers();
    void finishIfDone();

    QList<Item> m_items;
    quint64 m_firstId = 0; // the id of m_items[0]; ids only grow, so a late signal finds nothing
    int m_handled = 0;
    int m_nextToStart = 0;
    int m_running = 0;
    int m_probeCount;
    int m_probeLimitMs;
    int m_answerMarginMs = AnswerMarginMs;
    QList<bool> m_slotBusy;
    QList<Worker *> m_workers; // owned; each ends with the add
    QString m_destination;
    std::function<QString()> m_destinationSource;
    bool m_handingOut = false;
    bool m_handOutScheduled = false;
};
