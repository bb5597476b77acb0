#pragma once

#include "preview/previewsession.h"

#include <QObject>
#include <QString>
#include <functional>

class JobList;
class QEvent;
class QLabel;
class QSlider;
class QUrl;
class QWidget;
class TImagePanel;
class TPictureButton;

// The main window's preview area: a PreviewSession mapped onto the panel's controls. Play,
// Pause, Stop, Snapshot and the snapshot folder's button act through it; the slider and the
// two time labels show its position, and a press on the slider picks the second to play from.
// Which buttons are on is the window's UpdateControlStates, from state().
class PreviewPanel : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        TImagePanel *panel;                          // where the player's picture shows
        QLabel *name, *time, *mouseTime;             // the file's name, "played / length", the time under the mouse
        QSlider *slider;
        TPictureButton *play, *pause, *stop, *snapshot, *snapshotFolder;
    };
    // `owner` carries the message boxes; the window keeps the panel and ends it before its controls.
    PreviewPanel(const Controls &controls, JobList *jobs, QWidget *owner);

    PreviewSession *session() const { return m_session; }
    PreviewSession::State state() const { return m_session->state(); }

    // The row Play plays, or -1 when there is none (the caller has said why).
    std::function<int()> chooseRow;
    // The selected rows, in list order.
    std::function<QList<int>()> selectedRows;
    // The destination field's folder: the snapshot folder's button opens it when no row is selected.
    std::function<QString()> fieldFolder;
    // Hands a folder to the desktop.
    std::function<bool(const QUrl &url)> open;
    // Where snapshots go: the folder of the row made current last (loadSource).
    QString SnapshotFolder;

    // The preview cannot play here (no X server): Play stays off and its hint says why.
    void setUnavailable(const QString &why);
    bool isAvailable() const { return m_unavailable.isEmpty(); }

    // The buttons' actions.
    void play();
    void pause();
    void stop();
    void snapshot();
    void openSnapshotFolder();
    // Shows the slider's second against the length under the picture.
    void showTime();
    // Makes the job of `row` the source at second 0, any player stopped, and its folder the
    // snapshot folder (a row made current).
    void loadSource(int row);
    // Back to the empty look, without a source or a player (rows removed).
    void reset();
    // The name label's text when no file is previewed, unless a player's window shows.
    void clearNameUnlessShowing();

private:
    // Makes the job of `row` the session's source and shows its name.
    void loadJob(int row);
    void clearName();
    bool sliderEvent(QEvent *event);

    Controls m_c;
    JobList *m_jobs;
    QWidget *m_owner;
    PreviewSession *m_session;
    QString m_unavailable;
};
