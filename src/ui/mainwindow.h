#pragma once

#include "ui/destinationhistory.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QMenu;
class QLineEdit;
class QProgressBar;
class QSlider;
class QTreeView;
class TImagePanel;
class TPictureButton;
class TlogFrm;
class JobList;
class QItemSelectionModel;
class ConversionRun;
class AddQueue;
struct AddOutcome;
class SystemPower;
class ConversionGuard;
class QSessionManager;
class QUrl;
class TaboutFrm;
class DesktopNotifier;
class TSettingFrm;
class TtrimFrm;
class TCropFrm;
class TEffectFrm;
class TrimPlayer;
class TSkinDialog;
struct TStartRecord;
class PreviewPlayer;
class ToolRun;
class QTimer;

// TForm1: the program's skinned main window with the tool bar, the file list, the preview
// area and the bar of output settings.
class TForm1 : public QWidget
{
    Q_OBJECT
public:
    // The process-wide paths (SetUpPaths) are set before the window is built.
    explicit TForm1(TlogFrm *log, QWidget *parent = nullptr);
    ~TForm1() override;

    DestinationHistory &destinationHistory() { return m_history; }
    TlogFrm *logFrm() const { return m_log; }
    JobList *jobs() const { return m_jobs; }
    QItemSelectionModel *selection() const;

    // Adds files in order, each probed first; stops at a conversion error. Returns at once: the
    // probes run beside the window, which stays live; "Adding N of M…" shows meanwhile.
    void AddFiles(const QStringList &names);
    // True while added files are still being probed or handed out.
    bool addingFiles() const;
    // Esc or a second press of Add: the files not yet probed are not added.
    void cancelAdding();
    AddQueue *adder() const { return m_adder; }
    // The open dialog of the Add button; tests replace it.
    std::function<QStringList()> openFilesDialog;
    // The row of the selected job for an action that needs one (the edit dialogs, the preview):
    // the only row is selected when nothing is; otherwise "First select a file in the filelist!"
    // is shown and -1 returned.
    int RequireSelectedJob();
    // True while a job's encoder runs (the progress timer is active).
    bool conversionRunning() const;

    // What the preview area is doing; with the list and the run it decides the controls' states.
    enum class PreviewState {
        Idle,    // nothing to play: Play, Stop and the slider are off
        Armed,   // files are listed but no row was made current yet: Play is on
        Loaded,  // a row's source is ready: Play and the slider are on
        Playing, // the player runs: Pause in Play's place, Stop on
        Paused,  // the player is paused: Play back, Stop on
    };
    PreviewState previewState() const { return m_preview; }
    // Sets every control's enabled and shown state from the list, the run and the preview.
    // Called wherever one of those changes; nothing else sets those states.
    void UpdateControlStates();

    // The conversion run and the after-done actions.
    ConversionRun *run() const { return m_run; }
    void setSystemPower(std::unique_ptr<SystemPower> power);
    // The shutdown and sleep guard the run holds; tests put in one that leaves the machine's
    // system bus alone.
    ConversionGuard *conversionGuard() const { return m_guard.get(); }
    void setConversionGuard(std::unique_ptr<ConversionGuard> guard);
    // What the shutdown and sleep guards ask: a conversion runs (from the first job's start to
    // the run's end, the moment between two jobs included) and the list has rows.
    bool conversionUnderWay() const;

public slots:
    // The wake-up message from a second copy: restore, raise and focus.
    void wakeUp();
    void minBtnClick();
    void closeBtnClick();
    void logBtnClick();
    void addButtonClick();
    void delBtnClick();
    void clearBtnClick();
    void mUpBtnClick();
    void mDownBtnClick();
    void startButtonClick();
    void RunAfterDoneAction();
    // The shutdown guard: the session manager asks whether the session may end.
    void sessionEndRequested(QSessionManager &manager);
    // The suspend guard: logind says the system is about to sleep.
    void sleepAnnounced();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    void FormCreate();
    void FormDestroy();
    void wireSignals();
    void setupJobList();
    void moveSelectedRow(int direction);
    // Puts the preview back to its empty look; `closePlayer` also ends an open player.
    void resetPreview(bool closePlayer);
    void ClosePlayer();

    void setupRun();
    void wireGuard();
    // The guards' warning: the window restored and brought to the front, then the box.
    void showSystemMessage(const QString &text);
    void setupAdding();
    void fileAdded(const AddOutcome &outcome, const QString &destination);
    void showStatusText(const QString &text);

    JobList *m_jobs = nullptr;
    ConversionRun *m_run = nullptr;
    AddQueue *m_adder = nullptr;
    std::unique_ptr<SystemPower> m_power;
    std::unique_ptr<ConversionGuard> m_guard;

    TlogFrm *m_log;
    DestinationHistory m_history;
    bool m_destroyed = false;
    PreviewState m_preview = PreviewState::Idle;
    // The Add button shows the list while its dialog is open, even an empty one.
    bool m_addingFiles = false;
    // The log window went away with the minimised application and comes back with it.
    bool m_logMinimised = false;

    // ---- Destination folder, profile and quality choice, row click and renaming, about and help
public:
    // The system's folder browser, owned by `owner`; the chosen folder, or "" on cancel.
    static QString BrowseForFolder(QWidget *owner, const QString &title);
    // Hands a folder, document or web address to the desktop (never through a shell).
    static bool OpenWithDesktop(const QUrl &url);
    // The two calls above as the window makes them; tests replace them.
    std::function<QString(const QString &title)> browseForFolder = [this](const QString &title) {
        return BrowseForFolder(this, title);
    };
    std::function<bool(const QUrl &url)> openUrl = &TForm1::OpenWithDesktop;

    // The field's text at the last mouse release in it: what a rejected entry goes back to.
    QString PreviousDestination;
    // Where snapshots go: the folder of the row made current last.
    QString SnapshotFolder;
    // What the preview plays: set when a row is made current.
    QString PreviewSource;
    QString PreviewDurationText;
    int PreviewDuration = 0;

    // The about box once it has been opened (it is kept), else null.
    TaboutFrm *aboutFrm() const { return m_about; }
    // The settings dialog once it has been opened (it is kept), else null.
    TSettingFrm *settingFrm() const { return m_settings; }

public slots:
    void pathdirMouseUp();
    void pathdirKeyPress(); // Enter
    void pathdirKeyUp(int key);
    void pathdirExit();
    void browseBtnClick();
    void OpenBtnClick();
    // Writes the folder in pathdir into the selected jobs; false (nothing written) when the
    // folder is too long to hold a job's output name.
    bool ApplyDestination();

    void profileBoxSelect();
    void VQualityBtnSelect();
    void AQualityBtnSelect();
    // Shows the level a job's bit rate stands for against the shown profile's Normal rate.
    void ShowQualityLevel(const QString &bitRate, bool video);
    // The advanced profile settings for the selected jobs.
    void settingBtnClick();

    void listviewMouseDown(const QPoint &pos);
    void listEditChange();
    void listEditKeyPress(); // Enter
    void listEditExit();
    // Prepares the preview for a row's source: name label, time label, slider, Play.
    void LoadPreviewSource(int row);

    void aboutBtnClick();
    void helpBtnClick();

private:
    bool pathdirEvent(QEvent *event);
    bool listEditEvent(QEvent *event);
    bool listviewViewportEvent(QEvent *event);
    // The selected rows, in list order; the only row when nothing is selected and there is one.
    QList<int> targetRows();
    void rejectDestination();
    void applyQualityChoice(bool video);
    // The output path of the row's OutputExt in the destination folder, and its list cell.
    void giveProfileOutputPath(int row);
    void openNameEditor(int row, int left, int width);
    void makeRowCurrent(int row);
    bool isListedSource(const QString &path) const;

    QPersistentModelIndex m_clickedRow;
    bool m_editingName = false;
    QString m_nameBeforeEdit;
    TaboutFrm *m_about = nullptr;
    TSettingFrm *m_settings = nullptr;
    // Ends with the window's own members, before its controls go: the event hooks stop here.
    QObject m_hookLifetime;
    // ---- end of destination, choices, row click, about and help

    // ---- How a run reports: the title and the bar's hint while it converts, the notification
    // when the list is done
public:
    // The desktop's notification service (the session bus's unless given); tests bring their own.
    void setNotifier(std::unique_ptr<DesktopNotifier> notifier);

private:
    void setupRunReports();
    void showStanding(int file, int files, int secondsLeft);
    void reportRunEnd();
    std::unique_ptr<DesktopNotifier> m_notifier;
    // ---- end of run reports

    // ---- Keyboard, screen readers, placement on the screen, and looks that help
public:
    // Where the window first opens: `wanted` when the whole window fits there on the screen's
    // available area, otherwise centred on that area (its top-left kept on the area).
    static QPoint FirstPlacement(const QRect &available, const QSize &size, const QPoint &wanted);
    // The device-pixel ratio at which the window (795 x 562) fits `available` device pixels:
    // `ratio` itself when it fits at that, else the largest quarter step that does, never
    // below 1 (a screen too small even then keeps its ratio).
    static qreal FittingRatio(const QSize &available, qreal ratio);
    // The menu of a row of the file list: Trim, Crop, Effect, Play, Remove, Open output folder.
    QMenu *listMenu = nullptr;

public slots:
    // Opens the row menu over the row at `pos` (in the list's viewport); nothing off the rows.
    void listviewContextMenu(const QPoint &pos);

private:
    void setupKeyboard();
    void setupAccessibility();
    // The list lit while files are dragged over it; the profile box's popup as wide as its
    // longest name, and the chosen name in its hint.
    void setupLooks();
    // ---- end of keyboard, screen readers and placement

    // ---- The per-file edit dialogs: trim, crop and volume
public:
    // The dialogs once they have been opened (each is kept), else null.
    TtrimFrm *trimFrm() const { return m_trim; }
    TCropFrm *cropFrm() const { return m_crop; }
    TEffectFrm *effectFrm() const { return m_effect; }
    // Makes the player the trim dialog plays with in the given panel (viewcore, set up with
    // the window); while it is empty the dialog has no Play.
    std::function<std::unique_ptr<TrimPlayer>(QWidget *panel)> trimPlayerFactory;

public slots:
    void trimBtnClick();
    void CropBtnClick();
    void effectBtnClick();

private:
    void wireEdits();
    // The row of the selected job, when its dialog may change it: not while it is converted.
    int editableJob();
    // Shows an edit dialog for `job` over the window; true when it closed with OK and its
    // result may be stored (the job's conversion did not begin while it was open).
    bool execEditDialog(TSkinDialog *dialog, const std::shared_ptr<TStartRecord> &job);
    TtrimFrm *m_trim = nullptr;
    TCropFrm *m_crop = nullptr;
    TEffectFrm *m_effect = nullptr;
    // ---- end of the edit dialogs
    // ---- Preview player and snapshots
public:
    // The second of the file the player shows: the slider's second at its start, one more a tick.
    int PreviewClock = 0;
    // The embedded player (PlayerWindow is its window) and the one-second tick that drives the clock.
    PreviewPlayer *player() const { return m_player; }
    QTimer *PreviewTimer = nullptr;

public slots:
    void previewBtnClick();
    void pauseBtnClick();
    void stopBtnClick();
    void PreviewTick();
    void TrackBar1Change();
    void snapshotBtnClick();
    void shotDirButtonClick();

private:
    void wirePreview();
    bool trackBarEvent(QEvent *event);
    void playerAdopted();
    // Back to the start of the file with no player: the end of the file, or a player that quit.
    void endPreview();
    // The state the preview rests in without a player.
    PreviewState previewRestState() const;

    PreviewPlayer *m_player = nullptr;
    ToolRun *m_snapshotRun = nullptr;
    // ---- end of preview player and snapshots

    // ---- Files from outside, choices kept between sessions, a session without an X server
public:
    // The folder the Add dialog opens in: where files were chosen last, at first the home folder.
    QString AddDialogFolder;
    // Puts back the profile, the quality levels and the folders of the last session, each where
    // it still exists; otherwise the start state stays.
    void applyRememberedChoices();
    // Keeps the current choices for the next session (never the after-done action).
    void saveRememberedChoices();
    // The preview cannot play inside the window here (no X server): Play, the slider and the
    // trim dialog's player stay off, and Play's hint and the log say why.
    void setPreviewUnavailable(const QString &why);
    bool previewAvailable() const { return m_previewUnavailable.isEmpty(); }

public slots:
    // Files dropped on the list, named on the command line or handed over by a second start:
    // added in order through the one add path.
    void AddDroppedFiles(const QStringList &paths);

private:
    QString m_previewUnavailable;
    // ---- end of files from outside, kept choices and a session without X

public:
    // The controls, by the names the rest of the program and the tests use.
    TImagePanel *suiImagePanel1;                       // the window's skinned background
    QLabel *appLabel;                                  // "Clipwright" in the title strip
    TPictureButton *minBtn, *closeBtn;                 // minimise and close, top right
    // The tool bar: Add, Trim, Crop, Effect (volume), About, Help.
    TPictureButton *addButton, *trimBtn, *CropBtn, *effectBtn, *aboutBtn, *helpBtn;
    QLabel *addLabel, *trimLabel, *cropLabel, *effectLabel, *aboutLabel, *helpLabel; // their captions
    TPictureButton *suiImageButton3, *suiImageButton2, *suiImageButton4; // the tool bar's separators
    TImagePanel *listPanel;                            // the drop area shown while the list is empty
    QTreeView *listview;                               // the file list
    QLineEdit *listEdit;                               // the in-place editor of an output name
    TPictureButton *mUpBtn, *mDownBtn, *delBtn, *clearBtn; // Move Up, MoveDown, Remove, Clear
    QLabel *videoNamelabel;                            // the previewed file's name
    TImagePanel *playpanel;                            // where the player's picture shows
    QLabel *pretimeLabel;                              // "played / length" under the picture
    QLabel *moveEdit;                                  // the time under the mouse on the slider
    QSlider *TrackBar1;                                // the preview's position slider
    // Play, Pause (in Play's place), Stop, Snapshot, Open Snapshot Folder.
    TPictureButton *previewBtn, *pauseBtn, *stopBtn, *snapshotBtn, *shotDirButton;
    // "Profile:", "Video Quality:", "Audio Quality:", "Destination:", "After  Done :".
    QLabel *Label10, *Label1, *Label2, *Label13, *Label14;
    QComboBox *profileBox;                             // the output profile
    QComboBox *VQualityBtn, *AQualityBtn;              // video and audio quality: High, Normal, Low
    QComboBox *afterDoneBox;                           // what happens when the list is done
    TPictureButton *settingBtn;                        // Advanced Profile Settings
    QLineEdit *pathdir;                                // the destination folder
    TPictureButton *browseBtn, *OpenBtn;               // Browse for it, Open it
    TPictureButton *startButton;                       // Start converting the list
    QProgressBar *ProgressBar1;                        // the current file's progress
    QLabel *progressEdit;                              // the status text over the bar
    TPictureButton *logBtn;                            // shows or hides the log window
};
