#include "jobs/addqueue.h"

#include "base/clocktext.h"
#include "base/toolsettings.h"
#include "platform/toolprocess.h"

#include <QMetaObject>

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

AddQueue::AddQueue(QObject *parent)
    : QObject(parent), m_probeCount(DefaultProbeCount())
{
}

AddQueue::~AddQueue()
{
    // Probes still running are ended: nothing is left to read what they print.
    for (Item &item : m_items)
        releaseRun(item, true);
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
    for (int i = m_handled; i < m_items.size(); ++i) {
        Item &item = m_items[i];
        if (item.state == Item::Waiting || item.state == Item::Probing) {
            releaseRun(item, true);
            item.state = Item::Dropped;
        }
    }
    handOut();
}

AddQueue::Item *AddQueue::itemById(quint64 id)
{
    if (id < m_firstId || id - m_firstId >= quint64(m_items.size()))
        return nullptr;
    return &m_items[qsizetype(id - m_firstId)];
}

void AddQueue::startProbes()
{
    while (m_running < m_probeCount && m_nextToStart < m_items.size()) {
        const int index = m_nextToStart++;
        Item &item = m_items[index];
        if (item.state != Item::Waiting)
            continue;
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
            continue;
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
        deadline->start(m_probeTimeoutMs);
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
}

void AddQueue::handOut()
{
    // A message box shown for one file runs an event loop of its own, in which later probes end
    // and call here again; the outer call goes on in order once the box is closed.
    if (m_handingOut)
        return;
    m_handingOut = true;
    while (m_handled < m_items.size()) {
        const Item &item = m_items.at(m_handled);
        if (item.state == Item::Waiting || item.state == Item::Probing)
            break;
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

    if (!m_items.isEmpty() && m_handled == m_items.size() && m_running == 0) {
        m_firstId += quint64(m_items.size());
        m_items.clear();
        m_handled = 0;
        m_nextToStart = 0;
        for (int slot = 0; slot < m_slotBusy.size(); ++slot)
            QFile::remove(ProbeScratchFile(slot));
        emit addFinished();
    }
}
