// TForm1's conversion run: Start, the window's states while a run converts, the after-done
// actions, and the close button's guard.
#include "ui/mainwindow.h"

#include "base/paths.h"
#include "jobs/conversionrun.h"
#include "jobs/joblist.h"
#include "platform/systempower.h"
#include "platform/toolprocess.h"
#include "ui/logwindow.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

void TForm1::setupRun()
{
    m_run = new ConversionRun(m_jobs, this);
    m_power = CreateLogindPower();
    setupRunReports();

    connect(m_run, &ConversionRun::runStarted, this, &TForm1::UpdateControlStates);
    connect(m_run, &ConversionRun::jobStarted, this, [this](int, int totalSeconds) {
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
        UpdateControlStates();
        ProgressBar1->setValue(0);
    });
    connect(m_run, &ConversionRun::runFinished, this, [this] {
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
    ClosePlayer();
    EndProcessesByName(QStringLiteral("convcore.exe"));
    EndProcessesByName(QStringLiteral("viewcore.exe"));
    // The program leaves through its normal exit: the history is saved on the way out.
    close();
}
