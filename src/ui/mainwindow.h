#pragma once

#include "preview/previewsession.h"
#include "ui/destinationhistory.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>

class DestinationField;
class NameEditor;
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
class RunController;
class AddQueue;
struct AddOutcome;
class QSessionManager;
class QUrl;
class TaboutFrm;
class TSettingFrm;
class TtrimFrm;
class TCropFrm;
class TEffectFrm;
class TSkinDialog;
struct TStartRecord;
class PreviewPlayer;

// TForm1: the program's skinned main window with the tool bar, the file list, the preview
// area and the bar of output settings.
class TForm1 : public QWidget
{
    Q_OBJECT
public:
    // The process-wide paths (SetUpPaths) are set before the window is built.
    explicit TForm1(TlogFrm *log, QWidget *parent = nullptr);
    ~TForm1() override;

    // The destination field's folders used so far.
    DestinationHistory &destinationHistory();
    // The destination field's behaviour: checking, creating and remembering folders.
    DestinationField *destination() const { return m_destination.get(); }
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

    // What the preview area is doing; with the list and the run it decides the controls' states.
    using PreviewState = PreviewSession::State;
    PreviewState previewState() const { return m_previewSession->state(); }
    // Sets every control's enabled and shown state from the list, the run and the preview.
    // Called wherever one of those changes; nothing else sets those states.
    void UpdateControlStates();

    // The conversion of the list: the run, its guard, its reports, stopping it, the after-done
    // action. Tests put in their own guard, power and notifier there.
    RunController *runner() const { return m_runner; }
    ConversionRun *run() const;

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
    // Puts the preview back to its empty look, without a source or a player.
    void resetPreview();
    void ClosePlayer();

    void setupRun();
    // "Do you want to stop converting?"; Yes stops the run.
    void askToStop();
    // The run's standing in the title and the progress bar's hint; "" once it has ended.
    void showStanding(const QString &standing);
    // The guards' warning: the window restored and brought to the front, then the box.
    void showSystemMessage(const QString &text);
    void setupAdding();
    void fileAdded(const AddOutcome &outcome, const QString &destination);
    void showStatusText(const QString &text);

    JobList *m_jobs = nullptr;
    RunController *m_runner = nullptr;
    AddQueue *m_adder = nullptr;

    TlogFrm *m_log;
    std::unique_ptr<DestinationField> m_destination;
    bool m_destroyed = false;
    // The preview: its player, state, clock, slider position and snapshots.
    PreviewSession *m_previewSession = new PreviewSession(this);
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

    // Where snapshots go: the folder of the row made current last.
    QString SnapshotFolder;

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
    void setupDestination();
    void setupNameEditor();
    // The names in the profile list, in its order.
    QStringList profileNames() const;
    bool listviewViewportEvent(QEvent *event);
    // The selected rows, in list order; the only row when nothing is selected and there is one.
    QList<int> targetRows();
    void applyQualityChoice(bool video);
    // The output path of the row's OutputExt in the destination folder, and its list cell.
    void giveProfileOutputPath(int row);
    void makeRowCurrent(int row);

    std::unique_ptr<NameEditor> m_nameEditor;
    TaboutFrm *m_about = nullptr;
    TSettingFrm *m_settings = nullptr;
    // Ends with the window's own members, before its controls go: the event hooks stop here.
    QObject m_hookLifetime;
    // ---- end of destination, choices, row click, about and help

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
    std::function<std::unique_ptr<EmbeddedPlayer>(QWidget *panel)> trimPlayerFactory;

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
    // The preview's session, which owns its state; the window maps it onto its controls.
    PreviewSession *previewSession() const { return m_previewSession; }
    // The embedded player (PlayerWindow is its window).
    PreviewPlayer *player() const { return m_player; }
    // What the preview plays (set when a row is made current or played) and the second it shows.
    QString PreviewSource() const { return m_previewSession->source(); }
    QString PreviewDurationText() const { return m_previewSession->durationText(); }
    int PreviewDuration() const { return m_previewSession->duration(); }
    int PreviewClock() const { return m_previewSession->clock(); }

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
    // Makes the job of `row` the preview's source and shows its name.
    void loadPreviewJob(int row);
    // A line about a player or a snapshot, for the log window.
    void logPreviewLine(const QString &text);

    PreviewPlayer *m_player = nullptr;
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
