#include "jobs/addqueue.h"

#include "base/clocktext.h"
#include "base/probeframes.h"
#include "base/probelimit.h"
#include "base/toolsettings.h"
#include "platform/toolprocess.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>

struct AddQueue::Worker
{
    ToolRun *run = nullptr;
    QTimer *deadline = nullptr;
    ProbeFrames::Reader answers;
    quint64 itemId = 0;
    bool busy = false;    // a file has been sent and its answer has not come
    bool closing = false; // told there is nothing more: it ends by itself
};

AddQueue::AddQueue(QObject *parent)
    : QObject(parent), m_probeCount(DefaultProbeCount()), m_probeLimitMs(ProbeReadLimitMs)
{
}

AddQueue::~AddQueue()
{
    // Probes still running are ended: nothing is left to read what they print.
    for (Item &item : m_items)
        releaseRun(item, true);
    while (!m_workers.isEmpty())
        releaseWorker(m_workers.constFirst(), true);
}

int AddQueue::DefaultProbeCount()
{
    return qBound(1, QThread::idealThreadCount(), 4);
}

void AddQueue::setProbeCount(int count)
{
    m_probeCount = qMax(1, count);
}

void AddQueue::add(const QStringList &names, const AddChoices &choices)
{
    if (names.isEmpty())
        return;
    const bool starting = m_items.isEmpty();
    if (starting) {
        m_destination = choices.destination;
        m_handled = 0;
        m_nextToStart = 0;
    }
    for (const QString &name : names) {
        Item item;
        // Made absolute now: the current folder may change before the file's turn comes.
        item.name = QFileInfo(name).absoluteFilePath();
        item.choices = choices;
        m_items.append(item);
    }
    if (starting)
        emit addStarted();
    emit progressChanged(m_handled, total());
    startProbes();
    scheduleHandOut();
}

void AddQueue::scheduleHandOut()
{
    // Outcomes are handed out from the event loop, never from inside a process's signal or a
    // drop: a message box shown for a file then runs its own loop on a clean stack.
    if (m_handOutScheduled)
        return;
    m_handOutScheduled = true;
    QMetaObject::invokeMethod(this, [this] {
        m_handOutScheduled = false;
        handOut();
    }, Qt::QueuedConnection);
}

void AddQueue::cancel()
{
    // The files checked so far are kept up to the first one not yet checked: a file read early,
    // out of turn, is dropped with those before it, so the list never has a gap.
    bool dropping = false;
    for (int i = m_handled; i < m_items.size(); ++i) {
        Item &item = m_items[i];
        dropping = dropping || item.state == Item::Waiting || item.state == Item::Probing;
        if (dropping) {
            releaseRun(item, true);
            item.state = Item::Dropped;
        }
    }
    // A worker already told to end is ending by itself (and may be checking itself on the way
    // out, which a kill would cut short); the others are ended now.
    while (!m_workers.isEmpty())
        releaseWorker(m_workers.constFirst(), !m_workers.constFirst()->closing);
    // The add is over when this returns: the few files already read are handed out now.
    handOut(false);
}

AddQueue::Item *AddQueue::itemById(quint64 id)
{
    if (id < m_firstId || id - m_firstId >= quint64(m_items.size()))
        return nullptr;
    return &m_items[qsizetype(id - m_firstId)];
}

namespace {

constexpr qint64 kHandOutSliceMs = 10;

ToolCommand ProbeWorkerCommand()
{
    ToolCommand cmd(QStringLiteral("convcore"), AccessToken());
    cmd.add(QStringLiteral(" --probe-worker"), {QStringLiteral("--probe-worker")});
    return cmd;
}

} // namespace

void AddQueue::startProbes()
{
    while (m_nextToStart < m_items.size()) {
        const int index = m_nextToStart;
        if (m_items.at(index).state != Item::Waiting) {
            ++m_nextToStart;
            continue;
        }
        if (!m_items.at(index).alone) {
            const auto idle = std::find_if(m_workers.cbegin(), m_workers.cend(),
                                           [](const Worker *w) { return !w->busy && !w->closing; });
            if (idle != m_workers.cend()) {
                ++m_nextToStart;
                sendToWorker(*idle, index);
                continue;
            }
        }
        if (probesRunning() >= m_probeCount)
            break;
        ++m_nextToStart;
        // The last file waiting, with no worker free, costs no more alone than in a worker.
        if (!m_items.at(index).alone && m_items.size() - index > 1) {
            if (Worker *w = startWorker()) {
                sendToWorker(w, index);
                continue;
            }
        }
        startAlone(index);
    }
    endIdleWorkers();
}

bool AddQueue::startAlone(int index)
{
    Item &item = m_items[index];
    int slot = int(m_slotBusy.indexOf(false));
    if (slot < 0) {
        slot = int(m_slotBusy.size());
        m_slotBusy.append(false);
    }

    auto *run = new ToolRun(ToolStartup::Probe, this);
    if (!StartTool(ProbeCommand(AccessToken(), item.name, ProbeScratchFile(slot)), *run)) {
        delete run;
        item.cannotStart = true;
        item.state = Item::Probed;
        scheduleHandOut();
        return false;
    }
    m_slotBusy[slot] = true;
    item.slot = slot;
    item.run = run;
    item.state = Item::Probing;
    ++m_running;

    const quint64 id = m_firstId + quint64(index);
    // Whatever the probe prints is taken in as it comes, so a full pipe never holds it up.
    connect(run->process(), &QProcess::readyRead, this, [this, id] {
        if (Item *it = itemById(id); it && it->run)
            it->output += it->run->process()->readAll();
    });
    connect(run, &ToolRun::finished, this, [this, id] { probeEnded(id); });
    // A probe that hangs is ended and its file refused.
    auto *deadline = new QTimer(run);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, id] { timeOut(id); });
    deadline->start(m_probeLimitMs + m_answerMarginMs);
    return true;
}

AddQueue::Worker *AddQueue::startWorker()
{
    auto *run = new ToolRun(ToolStartup::ProbeWorker, this);
    if (!StartTool(ProbeWorkerCommand(), *run)) {
        delete run;
        return nullptr;
    }
    auto *w = new Worker;
    w->run = run;
    w->deadline = new QTimer(run);
    w->deadline->setSingleShot(true);
    m_workers.append(w);
    connect(run->process(), &QProcess::readyReadStandardOutput, this, [this, w] { workerAnswered(w); });
    connect(run, &ToolRun::finished, this, [this, w] { workerLost(w); });
    // A file that hangs its worker is tried again alone; the worker is not to be trusted after.
    connect(w->deadline, &QTimer::timeout, this, [w] { w->run->process()->kill(); });
    return w;
}

void AddQueue::sendToWorker(Worker *w, int index)
{
    Item &item = m_items[index];
    item.state = Item::Probing;
    w->itemId = m_firstId + quint64(index);
    w->busy = true;
    w->run->process()->write(ProbeFrames::frame(QFile::encodeName(item.name)));
    w->deadline->start(m_probeLimitMs + m_answerMarginMs);
}

void AddQueue::workerAnswered(Worker *w)
{
    w->answers.feed(w->run->process()->readAllStandardOutput());
    QByteArray answer;
    while (w->answers.next(&answer)) {
        if (!w->busy) {
            // An answer nobody asked for: the worker is out of step and is ended.
            w->run->process()->kill();
            return;
        }
        w->busy = false;
        w->deadline->stop();
        if (Item *item = itemById(w->itemId); item && item->state == Item::Probing && !item->run) {
            item->output = answer;
            item->state = Item::Probed;
        }
    }
    if (w->answers.broken()) {
        w->run->process()->kill();
        return;
    }
    startProbes();
    scheduleHandOut();
}

void AddQueue::workerLost(Worker *w)
{
    // Answers written before the end still count; nothing more is sent to it.
    w->closing = true;
    workerAnswered(w);
    if (w->busy) {
        // The file it was reading took it down: that file alone is tried again in a process of
        // its own, and the files after it go on in a fresh worker.
        if (Item *item = itemById(w->itemId); item && item->state == Item::Probing && !item->run) {
            item->state = Item::Waiting;
            item->alone = true;
            m_nextToStart = qMin(m_nextToStart, int(w->itemId - m_firstId));
        }
        w->busy = false;
    }
    releaseWorker(w, false);
    startProbes();
    scheduleHandOut();
}

void AddQueue::releaseWorker(Worker *w, bool kill)
{
    if (!m_workers.removeOne(w))
        return;
    QObject::disconnect(w->run->process(), nullptr, this, nullptr);
    QObject::disconnect(w->run, nullptr, this, nullptr);
    w->deadline->stop();
    QObject::disconnect(w->deadline, nullptr, this, nullptr);
    if (kill && w->run->isRunning())
        w->run->process()->kill();
    // Later, not now: this may be running inside the process's own signal.
    w->run->deleteLater();
    delete w;
}

void AddQueue::endIdleWorkers()
{
    // Nothing left to send: an idle worker is told so and ends; the add is over once they have.
    for (int i = m_nextToStart; i < m_items.size(); ++i)
        if (m_items.at(i).state == Item::Waiting)
            return;
    for (Worker *w : std::as_const(m_workers)) {
        if (!w->busy && !w->closing) {
            w->closing = true;
            QProcess *process = w->run->process();
            process->closeWriteChannel();
            // One that hangs on its way out is ended, so it cannot keep the add busy. The timer
            // goes with the process, not the worker: it also holds after a cancel let go of it.
            QTimer::singleShot(m_answerMarginMs, process, [process] { process->kill(); });
        }
    }
}

void AddQueue::timeOut(quint64 id)
{
    Item *item = itemById(id);
    if (!item || item->state != Item::Probing)
        return;
    item->hung = true;
    item->run->process()->kill(); // its end comes through probeEnded
}

void AddQueue::probeEnded(quint64 id)
{
    Item *item = itemById(id);
    if (!item || item->state != Item::Probing)
        return;
    item->output += item->run->process()->readAll();
    releaseRun(*item, false);
    item->state = Item::Probed;
    startProbes();
    scheduleHandOut();
}

void AddQueue::releaseRun(Item &item, bool kill)
{
    if (!item.run)
        return;
    ToolRun *run = item.run;
    item.run = nullptr;
    QObject::disconnect(run->process(), nullptr, this, nullptr);
    QObject::disconnect(run, nullptr, this, nullptr);
    if (kill && run->isRunning())
        run->process()->kill();
    // Later, not now: this may be running inside the process's own signal. A process still
    // dying is let go by the run and tidied away when it has ended.
    run->deleteLater();
    if (item.slot >= 0 && item.slot < m_slotBusy.size())
        m_slotBusy[item.slot] = false;
    --m_running;
}

void AddQueue::dropRest()
{
    for (int i = m_handled; i < m_items.size(); ++i) {
        releaseRun(m_items[i], true);
        m_items[i].state = Item::Dropped;
    }
    while (!m_workers.isEmpty())
        releaseWorker(m_workers.constFirst(), true);
}

void AddQueue::handOut(bool sliced)
{
    // A message box shown for one file runs an event loop of its own, in which later probes end
    // and call here again; the outer call goes on in order once the box is closed.
    if (m_handingOut)
        return;
    m_handingOut = true;
    // Workers answer faster than rows are made: a batch of outcomes is handed out a slice of time
    // at a time, and the window gets its turn between slices.
    QElapsedTimer slice;
    slice.start();
    while (m_handled < m_items.size()) {
        const Item &item = m_items.at(m_handled);
        if (item.state == Item::Waiting || item.state == Item::Probing)
            break;
        if (sliced && slice.elapsed() >= kHandOutSliceMs) {
            scheduleHandOut();
            break;
        }
        ++m_handled;
        if (item.state == Item::Dropped)
            continue;

        AddOutcome outcome;
        if (item.cannotStart) {
            outcome = ProbeCannotStart(item.name);
        } else {
            AddChoices choices = item.choices;
            choices.destination = m_destinationSource ? m_destinationSource() : m_destination;
            try {
                // Decoded whole, as the probe's text arrived: a character split between two
                // reads stays one character.
                QString text = QString::fromUtf8(item.output);
                text.remove(QChar(u'\0'));
                outcome = AddProbedFile(item.name, text, item.hung, choices);
            } catch (const EConvertError &e) {
                // The files after this one are not added, as when adding stopped at the error.
                dropRest();
                emit progressChanged(m_handled, total());
                emit conversionError(e.message());
                continue;
            }
            if (outcome.kind == AddOutcome::Added)
                m_destination = choices.destination;
        }
        emit progressChanged(m_handled, total());
        emit fileDone(outcome, m_destination);
    }
    m_handingOut = false;
    finishIfDone();
}

void AddQueue::finishIfDone()
{
    if (m_handingOut)
        return;
    if (!m_items.isEmpty() && m_handled == m_items.size() && m_running == 0 && m_workers.isEmpty()) {
        m_firstId += quint64(m_items.size());
        m_items.clear();
        m_handled = 0;
        m_nextToStart = 0;
        for (int slot = 0; slot < m_slotBusy.size(); ++slot)
            QFile::remove(ProbeScratchFile(slot));
        emit addFinished();
    }
}
