// TForm1's conversion run: Start, the window's states while a run converts, the after-done
// actions, the close button's guard, and the guards against shutdown and sleep during a run.
#include "ui/mainwindow.h"

#include "base/paths.h"
#include "jobs/conversionrun.h"
#include "jobs/joblist.h"
#include "platform/conversionguard.h"
#include "platform/systempower.h"
#include "platform/toolprocess.h"
#include "ui/logwindow.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

void TForm1::setupRun()
{
    m_run = new ConversionRun(m_jobs, this);
    m_power = CreateLogindPower();
    setupRunReports();
    m_guard = std::make_unique<ConversionGuard>();
    wireGuard();

    connect(m_run, &ConversionRun::runStarted, this, &TForm1::UpdateControlStates);
    connect(m_run, &ConversionRun::jobStarted, this, [this](int, int totalSeconds) {
        m_guard->conversionStarted();
        startButton->setDisabledPictureFile(Paths().InstallDir + QStringLiteral("/skin/start-e.bmp"));
        UpdateControlStates();
        ProgressBar1->show();
        ProgressBar1->setRange(0, qMax(totalSeconds, 1));
        ProgressBar1->setValue(0);
        logBtn->show();
    });
    connect(m_run, &ConversionRun::progress, this, [this](int seconds) {
        ProgressBar1->setValue(qBound(ProgressBar1->minimum(), seconds, ProgressBar1->maximum()));
    });
    connect(m_run, &ConversionRun::jobEnded, this, [this] {
        // A job given up by the close button ends the run without its last step.
        if (!m_run->isRunning())
            m_guard->conversionStopped();
        UpdateControlStates();
        ProgressBar1->setValue(0);
    });
    connect(m_run, &ConversionRun::runFinished, this, [this] {
        // Let go first: the after-done action may be to turn the computer off.
        m_guard->conversionStopped();
        startButton->setDisabledPictureFile(Paths().InstallDir + QStringLiteral("/skin/start-a.bmp"));
        UpdateControlStates();
        RunAfterDoneAction();
    });
    connect(m_run, &ConversionRun::output, this, [this](const QString &text) {
        if (m_log)
            m_log->append(text, true);
    });
    connect(m_run, &ConversionRun::conversionError, this, [](const QString &text) {
        Messages::ShowError(text);
    });
}

void TForm1::setSystemPower(std::unique_ptr<SystemPower> power)
{
    m_power = std::move(power);
}

void TForm1::setConversionGuard(std::unique_ptr<ConversionGuard> guard)
{
    // The new guard takes over whatever the old one held.
    const bool converting = m_guard && m_guard->isConverting();
    m_guard = std::move(guard);
    wireGuard();
    if (converting)
        m_guard->conversionStarted();
}

void TForm1::wireGuard()
{
    connect(m_guard.get(), &ConversionGuard::logText, this, [this](const QString &text) {
        if (m_log)
            m_log->append(text, true);
    });
    connect(m_guard.get(), &ConversionGuard::sleepAnnounced, this, &TForm1::sleepAnnounced);
    // Connected once, to the guard's lifetime, so a replaced guard leaves no second answer behind.
    connect(qApp, &QGuiApplication::commitDataRequest, m_guard.get(),
            [this](QSessionManager &manager) { sessionEndRequested(manager); }, Qt::DirectConnection);
}

bool TForm1::conversionUnderWay() const
{
    return m_guard->isConverting() && m_jobs->rowCount() > 0;
}

void TForm1::showSystemMessage(const QString &text)
{
    wakeUp();
    Messages::Show(Messages::Kind::Warning, this, text);
}

void TForm1::sessionEndRequested(QSessionManager &manager)
{
    if (!conversionUnderWay()) {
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
    if (conversionUnderWay())
        showSystemMessage(ConversionGuard::sleepRefusedText());
    else
        stopBtnClick();
}

bool TForm1::conversionRunning() const
{
    return m_run && m_run->timerActive();
}

void TForm1::startButtonClick()
{
    // One run at a time: a press while a run is under way does nothing.
    m_run->start();
}

void TForm1::RunAfterDoneAction()
{
    switch (afterDoneBox->currentIndex()) {
    case 1: // Browse Output
        OpenBtn->click();
        break;
    case 2: // Turn Off
        close();
        SetTokenPrivilege(QStringLiteral("SeShutdownPrivilege"), true);
        m_power->powerOff();
        break;
    case 3: // Hibernate
        SetTokenPrivilege(QStringLiteral("SeShutdownPrivilege"), true);
        close();
        if (!m_power->hibernate())
            Messages::ShowMessage(this, QStringLiteral("Can't  Hiberate !"));
        break;
    case 4: // Stand By
        SetTokenPrivilege(QStringLiteral("SeShutdownPrivilege"), true);
        close();
        if (!m_power->suspend())
            Messages::ShowMessage(this, QStringLiteral("Can't  StandBy !"));
        break;
    default:
        break;
    }
}

void TForm1::closeBtnClick()
{
    if (!m_run->JobFinished()) {
        if (!Messages::Confirm(this, QStringLiteral("The current conversion will fail if you exit Clipwright now.\r\n\r\n"
                                                    "Do you want to continue?")))
            return;
        EndProcessesByName(QStringLiteral("convcore.exe"));
        m_run->abandonJob();
    }
    // The player is told to quit before the tools are ended.
    ClosePlayer();
    EndProcessesByName(QStringLiteral("convcore.exe"));
    EndProcessesByName(QStringLiteral("viewcore.exe"));
    // The program leaves through its normal exit: the history is saved on the way out.
    close();
}
