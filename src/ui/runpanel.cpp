#include "ui/runpanel.h"

#include "base/paths.h"
#include "jobs/runcontroller.h"
#include "widgets/eventhook.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"

#include <QAccessible>
#include <QShortcut>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QProgressBar>

namespace {
const QString kTitle = QStringLiteral("Clipwright");
}

RunPanel::RunPanel(RunController *runner, const Controls &controls, QWidget *window)
    : m_runner(runner), m_c(controls), m_window(window), m_stopKey(new QShortcut(controls.start->shortcut(), window))
{
    m_stopKey->setEnabled(false);
    connect(m_stopKey, &QShortcut::activated, this, &RunPanel::askToStop);
    // The keypad's Enter presses Start too, or offers to stop while Start is off during a run.
    auto *keypadEnter = new QShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter)), window);
    connect(keypadEnter, &QShortcut::activated, this, [this] {
        if (m_c.start->isEnabled())
            m_c.start->animateClick();
        else if (m_stopKey->isEnabled())
            askToStop();
    });

    connect(runner, &RunController::stateChanged, this, [this](RunController::State state) {
        // While a run is under way the Start button's face says so (its disabled look), and a
        // press on it, or its key, or Esc, offers to stop.
        const bool idle = state == RunController::State::Idle;
        // The list ended while the stop question was open: there is nothing left to stop.
        if (idle)
            Messages::Withdraw(StopQuestion());
        m_c.start->setDisabledPictureFile(Paths().InstallDir + (idle ? QStringLiteral("/skin/start-a.bmp") : QStringLiteral("/skin/start-e.bmp")));
        m_c.start->setHint(idle ? QString() : QStringLiteral("Stop converting"));
        emit stateChanged();
    });
    connect(runner, &RunController::jobStarted, this, [this](int, int totalSeconds) {
        m_c.progress->show();
        m_c.progress->setRange(0, qMax(totalSeconds, 1));
        m_c.progress->setValue(0);
        m_c.log->show();
    });
    connect(runner, &RunController::progress, this, [this](int seconds) {
        m_c.progress->setValue(qBound(m_c.progress->minimum(), seconds, m_c.progress->maximum()));
    });
    connect(runner, &RunController::jobEnded, this, [this] { m_c.progress->setValue(0); });
    connect(runner, &RunController::conversionError, this, [](const QString &text) { Messages::ShowError(text); });
    connect(runner, &RunController::standingChanged, this, &RunPanel::showStanding);
    connect(m_c.afterDone, &QComboBox::currentIndexChanged, runner,
            [runner](int index) { runner->setAfterDoneAction(AfterDoneAction(qBound(0, index, 4))); });
    // A press on the Start button while it shows "Converting…" (disabled) offers to stop.
    EventHook::install(m_c.start, this, [this](QEvent *event) {
        if (event->type() == QEvent::MouseButtonRelease && !m_c.start->isEnabled() && m_runner->isUnderWay())
            startOrStop();
        return false;
    });
}

void RunPanel::startOrStop()
{
    if (m_runner->isUnderWay()) {
        askToStop();
        return;
    }
    m_runner->start();
}

void RunPanel::askToStop()
{
    if (m_runner->isStopping())
        return; // asked and answered: the encoder is ending
    if (Messages::Confirm(m_window, StopQuestion()) && m_runner->isUnderWay())
        m_runner->stop();
}

QString RunPanel::StopQuestion()
{
    return QStringLiteral("Do you want to stop converting?\r\n\r\n"
                          "The file being converted now is not made; "
                          "the files already converted are kept.");
}

void RunPanel::showStanding(const QString &standing)
{
    m_window->setWindowTitle(standing.isEmpty() ? kTitle : standing + QStringLiteral(" - ") + kTitle);
    if (m_c.progress->toolTip() == standing)
        return;
    m_c.progress->setToolTip(standing);
    // Screen readers hear the bar's description change along with its value.
    m_c.progress->setAccessibleDescription(standing);
    QAccessibleEvent changed(m_c.progress, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}
