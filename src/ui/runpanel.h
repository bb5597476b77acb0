#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QProgressBar;
class QShortcut;
class QWidget;
class RunController;
class TPictureButton;

// The run as the main window shows it: the Start button (which offers to stop while a run is
// under way, pressed or by its key), the progress bar with the run's standing in its hint and
// in the window's title, and the after-done list. The run itself is the RunController's.
class RunPanel : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        TPictureButton *start;
        QProgressBar *progress;
        TPictureButton *log; // shown once a job starts
        QComboBox *afterDone;
    };
    // `window` carries the title and the question; its keys reach the Start button.
    RunPanel(RunController *runner, const Controls &controls, QWidget *window);

    // Start: starts the list, or offers to stop a run under way.
    void startOrStop();
    // "Do you want to stop converting?"; Yes stops the run. The question closes by itself when
    // the list ends while it is open.
    void askToStop();
    static QString StopQuestion();
    // The Start button's key while the button is off during a run: it offers to stop then. The
    // window turns it on exactly then (UpdateControlStates).
    QShortcut *stopKey() const { return m_stopKey; }

signals:
    // The run's state changed: the window's controls follow.
    void stateChanged();

private:
    // The run's standing in the title and the progress bar's hint; "" once it has ended.
    void showStanding(const QString &standing);

    RunController *m_runner;
    Controls m_c;
    QWidget *m_window;
    QShortcut *m_stopKey;
};
