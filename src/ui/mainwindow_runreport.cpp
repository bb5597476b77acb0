// TForm1's reports on a run: while it converts, the window's title (what the task bar shows)
// and the progress bar's hint say which file of how many is under way and about how long the
// list still takes; when the list is done, a desktop notification tells how many files were
// converted and failed and where they went, and offers to open that folder.
#include "ui/mainwindow.h"

#include "base/clocktext.h"
#include "jobs/conversionrun.h"
#include "platform/desktopnotifier.h"
#include "widgets/picturebutton.h"

#include <QAccessible>
#include <QUrl>
#include <QtWidgets/QProgressBar>

namespace {
const QString kTitle = QStringLiteral("Clipwright");
}

void TForm1::setupRunReports()
{
    connect(m_run, &ConversionRun::standing, this, &TForm1::showStanding);
    // Told before the after-done action, which may close the window or power the machine off.
    connect(m_run, &ConversionRun::runFinished, this, &TForm1::reportRunEnd);
}

void TForm1::setNotifier(std::unique_ptr<DesktopNotifier> notifier)
{
    m_notifier = std::move(notifier);
}

void TForm1::showStanding(int file, int files, int secondsLeft)
{
    QString standing = QStringLiteral("file %1 of %2").arg(file).arg(files);
    if (secondsLeft >= 0)
        standing += QStringLiteral(", ") + SecondsToClockText(secondsLeft) + QStringLiteral(" left");
    setWindowTitle(standing + QStringLiteral(" - ") + kTitle);
    if (ProgressBar1->toolTip() == standing)
        return;
    ProgressBar1->setToolTip(standing);
    // Screen readers hear the bar's description change along with its value.
    ProgressBar1->setAccessibleDescription(standing);
    QAccessibleEvent changed(ProgressBar1, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void TForm1::reportRunEnd()
{
    setWindowTitle(kTitle);
    ProgressBar1->setToolTip(QString());
    ProgressBar1->setAccessibleDescription(QString());

    const ConversionRun::Summary &done = m_run->summary();
    if (done.converted + done.failed == 0)
        return;
    // Made when first needed: a program that never converts never talks to the bus.
    if (!m_notifier)
        m_notifier = std::make_unique<DesktopNotifier>();
    const QString body = QStringLiteral("%1 converted, %2 failed\nFolder: %3").arg(done.converted).arg(done.failed).arg(done.folder);
    const QString folder = done.folder;
    m_notifier->notify(QStringLiteral("Conversion finished"), body, SkinDir() + QStringLiteral("/clipwright-64.png"),
                       QStringLiteral("Open folder"), [this, folder] { openUrl(QUrl::fromLocalFile(folder)); });
}
