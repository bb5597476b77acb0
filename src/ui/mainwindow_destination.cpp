// TForm1's destination folder: the field with completion from the history, Enter, Browse and
// Open, and writing the folder into the selected jobs.
#include "ui/mainwindow.h"

#include "base/paths.h"
#include "jobs/addfile.h"
#include "jobs/joblist.h"
#include "jobs/rename.h"
#include "ui/logwindow.h"
#include "widgets/messages.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QUrl>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

namespace {

const QString kInvalidFolder = QStringLiteral("Destination folder is not valid.\r\n\r\nPlease input another folder.");

// "~" and "~/…" stand for the home folder; any other text is returned as it is.
QString expandHome(const QString &text)
{
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        return Paths().HomeDir + text.mid(1);
    return text;
}

// The first folder below the root that a path goes through ("/home/al/x" gives "/home"): it
// plays the part of the drive, which has to exist.
QString topFolder(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    const qsizetype slash = clean.indexOf(QLatin1Char('/'), 1);
    return slash < 0 ? clean : clean.left(slash);
}

bool namesFolder(const QString &text)
{
    return text.startsWith(QLatin1Char('/')) && QFileInfo(text).isDir();
}

// Focus that moves to another window (a message box, a dialog, another program) or into a
// popup is no leaving of the field: the user comes back to it.
bool leavesControl(QEvent *event)
{
    const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
    return why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason;
}

bool isEnter(QEvent *event)
{
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

QString TForm1::BrowseForFolder(QWidget *owner, const QString &title)
{
    // Rooted at the home folder, which stands for the drive; every other folder is reachable.
    const QString chosen = QFileDialog::getExistingDirectory(owner, title, Paths().HomeDir, QFileDialog::ShowDirsOnly);
    return !chosen.isEmpty() && QFileInfo(chosen).isDir() ? chosen : QString();
}

bool TForm1::OpenWithDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool TForm1::pathdirEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        pathdirMouseUp();
        return false;
    case QEvent::KeyPress:
        if (!isEnter(event))
            return false;
        pathdirKeyPress();
        return true;
    case QEvent::KeyRelease:
        pathdirKeyUp(static_cast<QKeyEvent *>(event)->key());
        return false;
    case QEvent::FocusOut:
        if (leavesControl(event))
            pathdirExit();
        return false;
    default:
        return false;
    }
}

QList<int> TForm1::targetRows()
{
    QList<int> rows = SelectedRows(selection());
    if (rows.isEmpty()) {
        const int only = SelectedJobRow(selection());
        if (only >= 0)
            rows << only;
    }
    return rows;
}

void TForm1::pathdirMouseUp()
{
    // Typed names are resolved against UserDataDir explicitly, so the process's working folder
    // is left alone.
    pathdir->selectAll();
    PreviousDestination = pathdir->text();
}

void TForm1::rejectDestination()
{
    Messages::ShowMessage(this, kInvalidFolder);
    pathdir->setText(PreviousDestination);
    browseBtnClick();
}

void TForm1::pathdirKeyPress()
{
    QString folder = pathdir->text();
    if (!folder.startsWith(QLatin1Char('/')) && !folder.startsWith(QLatin1Char('~')))
        folder = Paths().UserDataDir + QLatin1Char('/') + folder;
    else
        folder = expandHome(folder);
    pathdir->setText(folder);

    if (!folder.startsWith(QLatin1Char('/')) || !QFileInfo(topFolder(folder)).isDir()) {
        rejectDestination();
        return;
    }
    if (!QFileInfo(folder).isDir()) {
        if (!Messages::Confirm(this, QStringLiteral("Create a new folder? "))) {
            pathdir->setText(PreviousDestination);
            return;
        }
        if (!QDir().mkdir(folder)) {
            rejectDestination();
            return;
        }
    }
    if (!ApplyDestination())
        rejectDestination();
}

void TForm1::pathdirKeyUp(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Delete:
        return;
    default:
        break;
    }
    const int caret = pathdir->cursorPosition();
    const QString completion = m_history.completionFor(pathdir->text().left(caret));
    if (completion.isEmpty())
        return;
    // The caret stays where the typing is; the completed rest is selected so typing on replaces it.
    pathdir->setText(completion);
    pathdir->setSelection(int(completion.size()), caret - int(completion.size()));
}

void TForm1::pathdirExit()
{
    const QString folder = expandHome(pathdir->text());
    if (namesFolder(folder)) {
        pathdir->setText(folder);
        m_history.add(folder);
    } else {
        pathdir->setText(PreviousDestination);
    }
}

void TForm1::browseBtnClick()
{
    const QString folder = browseForFolder(QStringLiteral("Please select a folder:"));
    if (folder.isEmpty())
        return;
    pathdir->setText(folder);
    if (!ApplyDestination()) {
        Messages::ShowMessage(this, kInvalidFolder);
        pathdir->setText(PreviousDestination);
        return;
    }
    m_history.add(folder);
}

void TForm1::OpenBtnClick()
{
    const QString folder = pathdir->text();
    // A desktop without a file browser (no xdg-open) says so in the log rather than staying mute.
    if (namesFolder(folder) && !openUrl(QUrl::fromLocalFile(folder)) && m_log)
        m_log->append(QStringLiteral("The folder %1 could not be shown: no file browser answered (xdg-open).\n").arg(folder), false);
}

bool TForm1::ApplyDestination()
{
    const QString folder = pathdir->text();
    const QList<int> rows = targetRows();
    // Every name is fitted first, so a folder too long for one of them changes no job at all.
    QStringList names;
    for (int row : rows) {
        const QString name = FitNameToFolder(folder, m_jobs->text(row, JobList::DestinationColumn),
                                             m_jobs->record(row).OutputExt);
        if (name.isEmpty())
            return false;
        names << name;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        m_jobs->record(rows[i]).OutputFile = JoinFolder(folder, names[i]);
        m_jobs->setText(rows[i], JobList::DestinationColumn, names[i]);
    }
    return true;
}
