#include "ui/destinationfield.h"

#include "base/paths.h"
#include "widgets/eventhook.h"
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
QString expandHome(const QString &text, const QString &home)
{
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        return home + text.mid(1);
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

} // namespace

DestinationField::DestinationField(QLineEdit *edit) : m_edit(edit)
{
    // The hook lives as long as this object: no event reaches it once it is gone.
    EventHook::install(edit, this, [this, edit](QEvent *e) { return event(edit, e); });
}

QString DestinationField::Resolve(const QString &text, const QString &home, const QString &userDataDir)
{
    if (!text.startsWith(QLatin1Char('/')) && !text.startsWith(QLatin1Char('~')))
        return userDataDir + QLatin1Char('/') + text;
    return expandHome(text, home);
}

bool DestinationField::CreateFolder(const QString &folder)
{
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

bool DestinationField::event(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        mouseUp();
        return false;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        enter();
        return true;
    }
    case QEvent::KeyRelease:
        keyUp(static_cast<QKeyEvent *>(event)->key());
        return false;
    case QEvent::FocusOut: {
        // Focus that moves to another window (a message box, a dialog, another program) or into
        // a popup is no leaving of the field: the user comes back to it.
        const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason)
            leave();
        return false;
    }
    default:
        return false;
    }
}

void DestinationField::mouseUp()
{
    // Typed names are resolved against UserDataDir explicitly, so the process's working folder
    // is left alone.
    m_edit->selectAll();
    m_previous = m_edit->text();
}

void DestinationField::reject()
{
    Messages::ShowMessage(m_edit, kInvalidFolder);
    m_edit->setText(m_previous);
    browseClicked();
}

void DestinationField::enter()
{
    const QString folder = Resolve(m_edit->text(), Paths().HomeDir, Paths().UserDataDir);
    m_edit->setText(folder);
    if (!folder.startsWith(QLatin1Char('/')) || !QFileInfo(topFolder(folder)).isDir()) {
        reject();
        return;
    }
    if (!QFileInfo(folder).isDir()) {
        if (!Messages::Confirm(m_edit, QStringLiteral("Create a new folder? "))) {
            m_edit->setText(m_previous);
            return;
        }
        if (!CreateFolder(folder)) {
            reject();
            return;
        }
    }
    if (apply && !apply(folder))
        reject();
}

void DestinationField::keyUp(int key)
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
    const int caret = m_edit->cursorPosition();
    const QString completion = m_history.completionFor(m_edit->text().left(caret));
    if (completion.isEmpty())
        return;
    // The caret stays where the typing is; the completed rest is selected so typing on replaces it.
    m_edit->setText(completion);
    m_edit->setSelection(int(completion.size()), caret - int(completion.size()));
}

void DestinationField::leave()
{
    const QString folder = expandHome(m_edit->text(), Paths().HomeDir);
    if (namesFolder(folder)) {
        m_edit->setText(folder);
        m_history.add(folder);
    } else {
        m_edit->setText(m_previous);
    }
}

void DestinationField::browseClicked()
{
    const QString folder = browse ? browse(QStringLiteral("Please select a folder:")) : QString();
    if (folder.isEmpty())
        return;
    m_edit->setText(folder);
    if (apply && !apply(folder)) {
        Messages::ShowMessage(m_edit, kInvalidFolder);
        m_edit->setText(m_previous);
        return;
    }
    m_history.add(folder);
}

void DestinationField::openClicked()
{
    const QString folder = m_edit->text();
    // A desktop without a file browser (no xdg-open) says so in the log rather than staying mute.
    if (namesFolder(folder) && open && !open(QUrl::fromLocalFile(folder)))
        emit logText(QStringLiteral("The folder %1 could not be shown: no file browser answered (xdg-open).\n").arg(folder));
}

QString DestinationField::BrowseForFolder(QWidget *owner, const QString &title)
{
    // Rooted at the home folder, which stands for the drive; every other folder is reachable.
    const QString chosen = QFileDialog::getExistingDirectory(owner, title, Paths().HomeDir, QFileDialog::ShowDirsOnly);
    return !chosen.isEmpty() && QFileInfo(chosen).isDir() ? chosen : QString();
}

bool DestinationField::OpenWithDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
