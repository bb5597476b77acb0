#pragma once

#include "edits/editopener.h"
#include "preview/previewpanel.h"
#include "ui/destinationhistory.h"
#include "ui/rememberedchoices.h"
#include "ui/windowplacement.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>
#include <optional>

class DestinationField;
class EditOpener;
class JobTable;
class JobTableMenu;
class OutputChoices;
class QComboBox;
class QLabel;
class QMenu;
class QLineEdit;
class QProgressBar;
class QSlider;
class QTreeView;
class RunPanel;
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
class PreviewPlayer;

// TForm1: the program's skinned main window with the tool bar, the file list, the preview
// area and the bar of output settings. It builds the controls and wires the objects that own
// each concern: the rows (JobTable) and their menu (JobTableMenu), the output choices
// (OutputChoices), the destination field (DestinationField), the preview (PreviewPanel), the
// edit dialogs (EditOpener) and the run (RunController, shown by RunPanel).
class TForm1 : public QWidget
{
    Q_OBJECT
public:
    // The process-wide paths (SetUpPaths) are set before the window is built.
    explicit TForm1(TlogFrm *log, QWidget *parent = nullptr);
    ~TForm1() override;

    // Where the window first opens (WindowPlacement::First), and the device-pixel ratio at which
    // it (795 x 562) fits `available` device pixels (WindowPlacement::Fitting).
    static QPoint FirstPlacement(const QRect &available, const QSize &size, const QPoint &wanted)
    {
        return WindowPlacement::First(available, size, wanted);
    }
    static qreal FittingRatio(const QSize &available, qreal ratio) { return WindowPlacement::Fitting(QSize(795, 562), available, ratio); }

    // The objects the window wires, each owning its state.
    JobList *jobs() const { return m_jobs; }
    JobTable *table() const { return m_table.get(); }
    DestinationField *destination() const { return m_destination.get(); }
    // The destination field's folders used so far.
    DestinationHistory &destinationHistory();
    OutputChoices *choices() const { return m_choices.get(); }
    PreviewPanel *preview() const { return m_preview.get(); }
    EditOpener *edits() const { return m_edits.get(); }
    // The conversion of the list: the run, its guard, its reports, stopping it, the after-done
    // action. Tests put in their own guard, power and notifier there.
    RunController *runner() const { return m_runner; }
    ConversionRun *run() const;
    AddQueue *adder() const { return m_adder; }
    TlogFrm *logFrm() const { return m_log; }
    QItemSelectionModel *selection() const;

    // Adds files in order, each probed first; stops at a conversion error. Returns at once: the
    // probes run beside the window, which stays live; "Adding N of M…" shows meanwhile.
    void AddFiles(const QStringList &names);
    // True while added files are still being probed or handed out.
    bool addingFiles() const;
    // Esc or a second press of Add: the files not yet probed are not added.
    void cancelAdding();
    // The open dialog of the Add button; tests replace it.
    std::function<QStringList()> openFilesDialog;
    // The folder the Add dialog opens in: where files were chosen last, at first the home folder.
    QString AddDialogFolder;
    // The row of the selected job for an action that needs one (the edit dialogs, the preview):
    // the only row is selected when nothing is; otherwise "First select a file in the filelist!"
    // is shown and -1 returned.
    int RequireSelectedJob();

    // What the preview area is doing; with the list and the run it decides the controls' states.
    using PreviewState = PreviewSession::State;
    PreviewState previewState() const { return m_preview->state(); }
    // Sets every control's enabled and shown state from the list, the run and the preview.
    // Called wherever one of those changes; nothing else sets those states.
    void UpdateControlStates();

    // The system's folder browser and the desktop's opener as the window uses them; tests
    // replace them.
    std::function<QString(const QString &title)> browseForFolder;
    std::function<bool(const QUrl &url)> openUrl;

    // The dialogs once they have been opened (each is kept), else null.
    TaboutFrm *aboutFrm() const { return m_about; }
    TSettingFrm *settingFrm() const;
    TtrimFrm *trimFrm() const { return m_edits->trim(); }
    TCropFrm *cropFrm() const { return m_edits->crop(); }
    TEffectFrm *effectFrm() const { return m_edits->effect(); }
    // The menu of a row of the file list: Trim, Crop, Effect, Play, Remove, Open output folder.
    QMenu *listMenu = nullptr;

    // The preview's session, which owns its state; the embedded player (PlayerWindow is its
    // window); what the preview plays and the second it shows.
    PreviewSession *previewSession() const { return m_preview->session(); }
    PreviewPlayer *player() const { return m_player; }
    QString PreviewSource() const { return previewSession()->source(); }
    QString PreviewDurationText() const { return previewSession()->durationText(); }
    int PreviewDuration() const { return previewSession()->duration(); }
    int PreviewClock() const { return previewSession()->clock(); }
    // The preview cannot play inside the window here (no X server): Play, the slider and the
    // trim dialog's player stay off, and Play's hint and the log say why.
    void setPreviewUnavailable(const QString &why);
    bool previewAvailable() const { return m_preview->isAvailable(); }

    // Puts back the profile, the quality levels and the folders of the last session, each where
    // it still exists; otherwise the start state stays.
    void applyRememberedChoices();
    // Keeps the current choices for the next session (never the after-done action).
    void saveRememberedChoices();

public slots:
    // The wake-up message from a second copy: restore, raise and focus.
    void wakeUp();
    // Files dropped on the list, named on the command line or handed over by a second start:
    // added in order through the one add path.
    void AddDroppedFiles(const QStringList &paths);
    // The shutdown guard: the session manager asks whether the session may end.
    void sessionEndRequested(QSessionManager &manager);
    // The suspend guard: logind says the system is about to sleep.
    void sleepAnnounced();

    // The documented handlers, each handing over to the object that owns the concern.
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
    void aboutBtnClick();
    void helpBtnClick();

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
    // Opens the row menu over the row at `pos` (in the list's viewport); nothing off the rows.
    void listviewContextMenu(const QPoint &pos);
    void listEditChange();
    void listEditKeyPress(); // Enter
    void listEditExit();
    // Prepares the preview for a row's source: name label, time label, slider, Play.
    void LoadPreviewSource(int row);

    void trimBtnClick();
    void CropBtnClick();
    void effectBtnClick();

    void previewBtnClick();
    void pauseBtnClick();
    void stopBtnClick();
    void PreviewTick();
    void TrackBar1Change();
    void snapshotBtnClick();
    void shotDirButtonClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    // The objects that own the window's concerns, made and wired once the controls exist.
    void buildObjects();
    void FormCreate();
    void FormDestroy();
    void wireSignals();
    void setupKeyboard();
    void setupAccessibility();
    void ClosePlayer();
    // A row pressed: its choices shown, its folder in the field, its source in the preview.
    void makeRowCurrent(int row);
    void fileAdded(const AddOutcome &outcome, const QString &destination);
    void showStatusText(const QString &text);
    // The guards' warning: the window restored and brought to the front, then the box.
    void showSystemMessage(const QString &text);
    // A line about a player or a snapshot, for the log window.
    void logPreviewLine(const QString &text);

    TlogFrm *m_log;
    JobList *m_jobs = nullptr;
    RunController *m_runner = nullptr;
    AddQueue *m_adder = nullptr;
    PreviewPlayer *m_player = nullptr;
    TaboutFrm *m_about = nullptr;
    // The objects end with the window's own members, before its controls go, so no event of a
    // control reaches an object that is gone.
    std::unique_ptr<JobTable> m_table;
    std::unique_ptr<JobTableMenu> m_menu;
    std::unique_ptr<DestinationField> m_destination;
    std::unique_ptr<OutputChoices> m_choices;
    std::unique_ptr<PreviewPanel> m_preview;
    std::unique_ptr<EditOpener> m_edits;
    std::unique_ptr<RunPanel> m_runPanel;
    bool m_destroyed = false;
    // The choices are kept shortly after each change, so a crash does not lose them.
    QTimer m_keepChoices;
    std::optional<RememberedChoices> m_choicesKept; // what the file holds, as far as known
    // The Add button shows the list while its dialog is open, even an empty one.
    bool m_addingFiles = false;
    // The log window went away with the minimised application and comes back with it.
    bool m_logMinimised = false;
    // The hints of Trim, Crop and Effect, given back when the selected job no longer converts.
    QHash<TPictureButton *, QString> m_editHints;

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
