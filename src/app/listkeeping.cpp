/*
 * Ties a ListKeeper to the main window's job list. The constructor picks a folder and claims it,
 * offers any list an unclean end left behind, then starts keeping the list and watches for the
 * session's end. If no folder is found or the claim fails, it only logs and returns, so the list
 * is not kept. After the event loop, programEnded lets the keeper end cleanly only when neither a
 * termination signal nor a session end came. Every message goes to qInfo and, when one exists, to
 * the log window.
 */
#include "app/listkeeping.h"

#include "jobs/runcontroller.h"
#include "platform/datafolder.h"
#include "platform/terminationsignals.h"
#include "ui/logwindow.h"
#include "ui/mainwindow.h"
#include "widgets/messages.h"

#include <QFileInfo>
#include <QSessionManager>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

ListKeeping::ListKeeping(TForm1 *form, const QString &folder)
    : m_form(form), m_keeper(form->jobs())
{
    QString where = folder;
    if (where.isEmpty()) {
        const PrivateFolder data = PrivateDataFolder(QStringLiteral("list"));
        if (data.path.isEmpty()) {
            log(QStringLiteral("The list is not kept across a crash: %1.").arg(data.problem));
            return;
        }
        where = data.path;
    }
    // Any claim result other than Claimed returns here, so no left list is offered and the keeper
    // is never started.
    if (m_keeper.claim(where) != ListKeeper::Claim::Claimed) {
        log(QStringLiteral("The list is not kept across a crash: %1.").arg(m_keeper.problem()));
        return;
    }
    offerLeftList();
    QObject::connect(&m_keeper, &ListKeeper::writeFailed, form, [this](const QString &why) {
        log(QStringLiteral("The list could not be kept in %1: %2.").arg(m_keeper.listPath(), why));
    });
    m_keeper.start();
    // A logout the window lets happen ends the program as a quit would; the list stays.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, form, [this](QSessionManager &) {
        // A conversion that refuses shutdown leaves m_sessionEnding false, so a later quit still
        // ends the list cleanly.
        if (!m_form->runner()->refusesShutdown())
            sessionEnding();
    }, Qt::DirectConnection);
}

void ListKeeping::programEnded()
{
    if (!TerminationRequested() && !m_sessionEnding)
        m_keeper.endCleanly();
}

QString ListKeeping::PromptText(const QDateTime &saved, int files, int notConverted)
{
    // Only exactly 1 takes the singular: 3 files with 2 not converted read "3 files, 2 not yet
    // converted."
    return QStringLiteral("Restore the list from %1? %2 %3, %4 not yet converted.")
        .arg(saved.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
        .arg(files)
        .arg(files == 1 ? QStringLiteral("file") : QStringLiteral("files"))
        .arg(notConverted);
}

void ListKeeping::offerLeftList()
{
    const ListKeeper::Left left = m_keeper.takeLeftList();
    if (!left.damaged.isEmpty()) {
        log(left.damaged);
        Messages::ShowMessage(m_form, left.damaged);
    }
    if (!left.content)
        return;
    // A kept path counts only when it is non-empty and exists on disk at this start.
    const KeptList::Restored restored = KeptList::Restore(left.content->rows, [](const QString &path) {
        return !path.isEmpty() && QFileInfo::exists(path);
    });
    const QString question = PromptText(left.content->saved, int(restored.rows.size()), restored.notConverted);
    const int answer = Messages::Show(Messages::Kind::Confirm, m_form, question, QString(), QMessageBox::Yes);
    // Ended while asking: nobody answered, so the list waits for the next start as it is.
    if (TerminationRequested())
        return;
    if (answer != QMessageBox::Yes) {
        m_keeper.setAsideLeftList();
        log(QStringLiteral("The list from the last session was set aside for %1 days in %2.")
                .arg(ListKeeper::SetAsideDays)
                .arg(m_keeper.folder()));
        return;
    }
    // The kept rows are appended after any rows already in the list.
    JobList *jobs = m_form->jobs();
    // The first row of an empty list makes Play ready, as an added file does.
    if (jobs->rowCount() == 0 && !restored.rows.isEmpty())
        m_form->previewSession()->arm();
    for (const JobList::Row &row : restored.rows)
        jobs->append(row);
    for (const QString &note : restored.notes)
        log(note);
}

void ListKeeping::log(const QString &line)
{
    qInfo("%s", qPrintable(line));
    // Without a log window the line goes only to qInfo.
    if (TlogFrm *log = m_form->logFrm())
        log->append(line + QLatin1Char('\n'), false);
}
