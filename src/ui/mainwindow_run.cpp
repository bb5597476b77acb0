// TForm1 and the run controller: Start, stopping a run, the window's looks while a run
// converts, the close button's guard, and the answers to a shutdown or a sleep.
#include "ui/mainwindow.h"

#include "base/paths.h"
#include "jobs/conversionrun.h"
#include "jobs/joblist.h"
#include "jobs/runcontroller.h"
#include "platform/conversionguard.h"
#include "platform/toolprocess.h"
#include "ui/logwindow.h"
#include "widgets/eventhook.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>
#include <QUrl>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QProgressBar>

namespace {
const QString kTitle = QStringLiteral("Clipwright");
}

void TForm1::setupRun()
{
    m_runner = new RunController(m_jobs, this);
    ConversionRun *run = m_runner->run();
    connect(m_runner, &RunController::stateChanged, this, [this](RunController::State state) {
        // While a run is under way the Start button's face says so (its disabled look), and a
        // press on it, or Esc, offers to stop.
        startButton->setDisabledPictureFile(Paths().InstallDir + (state == RunController::State::Idle
                                                                       ? QStringLiteral("/skin/start-a.bmp")
                                                                       : QStringLiteral("/skin/start-e.bmp")));
        startButton->setHint(state == RunController::State::Idle ? QString() : QStringLiteral("Stop converting"));
        UpdateControlStates();
    });
    connect(run, &ConversionRun::jobStarted, this, [this](int, int totalSeconds) {
        ProgressBar1->show();
        ProgressBar1->setRange(0, qMax(totalSeconds, 1));
        ProgressBar1->setValue(0);
        logBtn->show();
    });
    connect(run, &ConversionRun::progress, this, [this](int seconds) {
        ProgressBar1->setValue(qBound(ProgressBar1->minimum(), seconds, ProgressBar1->maximum()));
    });
    connect(run, &ConversionRun::jobEnded, this, [this] { ProgressBar1->setValue(0); });
    connect(run, &ConversionRun::conversionError, this, [](const QString &text) { Messages::ShowError(text); });
    connect(m_runner, &RunController::standingChanged, this, &TForm1::showStanding);
    connect(m_runner, &RunController::logText, this, [this](const QString &text) {
        if (m_log)
            m_log->append(text, true);
    });
    connect(m_runner, &RunController::sleepAnnounced, this, &TForm1::sleepAnnounced);
    connect(m_runner, &RunController::closeWindowRequested, this, &QWidget::close);
    connect(m_runner, &RunController::browseOutputRequested, OpenBtn, &QAbstractButton::click);
    connect(m_runner, &RunController::afterDoneFailed, this, [this](const QString &text) { Messages::ShowMessage(this, text); });
    connect(m_runner, &RunController::openFolderRequested, this, [this](const QString &folder) {
        openUrl(QUrl::fromLocalFile(folder));
    });
    connect(afterDoneBox, &QComboBox::currentIndexChanged, m_runner,
            [this](int index) { m_runner->setAfterDoneAction(AfterDoneAction(qBound(0, index, 4))); });
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TForm1::sessionEndRequested, Qt::DirectConnection);
    // A press on the Start button while it shows "Converting…" (disabled) offers to stop.
    EventHook::install(startButton, &m_hookLifetime, [this](QEvent *event) {
        if (event->type() == QEvent::MouseButtonRelease && !startButton->isEnabled() && m_runner->isUnderWay())
            startButtonClick();
        return false;
    });
}

ConversionRun *TForm1::run() const
{
    return m_runner->run();
}

void TForm1::showStanding(const QString &standing)
{
    setWindowTitle(standing.isEmpty() ? kTitle : standing + QStringLiteral(" - ") + kTitle);
    if (ProgressBar1->toolTip() == standing)
        return;
    ProgressBar1->setToolTip(standing);
    // Screen readers hear the bar's description change along with its value.
    ProgressBar1->setAccessibleDescription(standing);
    QAccessibleEvent changed(ProgressBar1, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void TForm1::showSystemMessage(const QString &text)
{
    wakeUp();
    Messages::Show(Messages::Kind::Warning, this, text);
}

void TForm1::sessionEndRequested(QSessionManager &manager)
{
    if (!m_runner->refusesShutdown()) {
        // The session may end; a playing preview stops first.
        stopBtnClick();
        return;
    }
    manager.cancel();
    // The box is shown while the session manager waits, when it lets us talk to the user;
    // otherwise the refusal goes back at once and the box follows.
    if (manager.allowsInteraction())
        showSystemMessage(ConversionGuard::shutdownRefusedText());
    else
        QTimer::singleShot(0, this, [this] { showSystemMessage(ConversionGuard::shutdownRefusedText()); });
}

void TForm1::sleepAnnounced()
{
    // logind announces only a sleep it is going to carry out; the inhibitor held during a run is
    // what refuses the others, so here the user is warned, or an idle preview stopped.
    if (m_runner->refusesShutdown())
        showSystemMessage(ConversionGuard::sleepRefusedText());
    else
        stopBtnClick();
}

void TForm1::startButtonClick()
{
    if (m_runner->isUnderWay()) {
        askToStop();
        return;
    }
    m_runner->start();
}

void TForm1::askToStop()
{
    if (Messages::Confirm(this, QStringLiteral("Do you want to stop converting?\r\n\r\n"
                                               "The file being converted now is not finished and is removed; "
                                               "the files already converted are kept.")))
        m_runner->stop();
}

void TForm1::RunAfterDoneAction()
{
    m_runner->runAfterDoneAction();
}

void TForm1::closeBtnClick()
{
    if (m_runner->isConverting()) {
        if (!Messages::Confirm(this, QStringLiteral("The current conversion will fail if you exit Clipwright now.\r\n\r\n"
                                                    "Do you want to continue?")))
            return;
        EndProcessesByName(QStringLiteral("convcore.exe"));
        m_runner->abandon();
    }
    // The player is told to quit before the tools are ended.
    ClosePlayer();
    EndProcessesByName(QStringLiteral("convcore.exe"));
    EndProcessesByName(QStringLiteral("viewcore.exe"));
    // The program leaves through its normal exit: the history is saved on the way out.
    close();
}
