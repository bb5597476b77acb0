#pragma once

#include "ui/destinationhistory.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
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
class SystemPower;
class QUrl;
class TaboutFrm;

// TForm1: the program's skinned main window with the tool bar, the file list, the preview
// area and the bar of output settings.
class TForm1 : public QWidget
{
    Q_OBJECT
public:
    // `homeDir` plays the part of the drive and the user's folder; `installDir` is the
    // program's folder. Both are inputs so tests can run the start-up in a temporary folder.
    TForm1(const QString &installDir, const QString &homeDir, TlogFrm *log, QWidget *parent = nullptr);
    ~TForm1() override;

    // False when the working folders could not be set up; the program then ends.
    bool startedOk() const { return m_startedOk; }
    DestinationHistory &destinationHistory() { return m_history; }
    TlogFrm *logFrm() const { return m_log; }
    JobList *jobs() const { return m_jobs; }
    QItemSelectionModel *selection() const;

    // Adds files in order, each probed first; stops at a conversion error.
    void AddFiles(const QStringList &names);
    // The open dialog of the Add button; tests replace it.
    std::function<QStringList()> openFilesDialog;
    // The row of the selected job for an action that needs one (the edit dialogs, the preview):
    // the only row is selected when nothing is; otherwise "First select a file in the filelist!"
    // is shown and -1 returned.
    int RequireSelectedJob();
    // True while a job's encoder runs (the progress timer is active).
    bool conversionRunning() const;

    // The conversion run and the after-done actions.
    ConversionRun *run() const { return m_run; }
    void setSystemPower(std::unique_ptr<SystemPower> power);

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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void FormCreate(const QString &installDir, const QString &homeDir);
    void FormDestroy();
    void wireSignals();
    void setupJobList();
    void moveSelectedRow(int direction);
    void hideListWhenEmpty();
    void listBecameEmpty();
    // Puts the preview back to its empty look; `closePlayer` also ends an open player.
    void resetPreview(bool closePlayer);
    void ClosePlayer();

    void setupRun();

    JobList *m_jobs = nullptr;
    ConversionRun *m_run = nullptr;
    std::unique_ptr<SystemPower> m_power;

    TlogFrm *m_log;
    DestinationHistory m_history;
    bool m_startedOk = true;
    bool m_destroyed = false;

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
    void openNameEditor(int row, int left, int width);
    void makeRowCurrent(int row);
    bool isListedSource(const QString &path) const;

    QPersistentModelIndex m_clickedRow;
    bool m_editingName = false;
    QString m_nameBeforeEdit;
    TaboutFrm *m_about = nullptr;
    // Ends with the window's own members, before its controls go: the event hooks stop here.
    QObject m_hookLifetime;
    // ---- end of destination, choices, row click, about and help

public:
    // The controls, by the names the rest of the program and the tests use.
    TImagePanel *suiImagePanel1;
    QLabel *appLabel;
    TPictureButton *minBtn, *closeBtn;
    TPictureButton *addButton, *trimBtn, *CropBtn, *effectBtn, *aboutBtn, *helpBtn;
    QLabel *addLabel, *trimLabel, *cropLabel, *effectLabel, *aboutLabel, *helpLabel;
    TPictureButton *suiImageButton3, *suiImageButton2, *suiImageButton4;
    TImagePanel *listPanel;
    QTreeView *listview;
    QLineEdit *listEdit;
    TPictureButton *mUpBtn, *mDownBtn, *delBtn, *clearBtn;
    QLabel *videoNamelabel;
    TImagePanel *playpanel;
    QLabel *pretimeLabel, *moveEdit;
    QSlider *TrackBar1;
    TPictureButton *previewBtn, *pauseBtn, *stopBtn, *snapshotBtn, *shotDirButton;
    QLabel *Label10, *Label1, *Label2, *Label13, *Label14;
    QComboBox *profileBox, *VQualityBtn, *AQualityBtn, *afterDoneBox;
    TPictureButton *settingBtn;
    QLineEdit *pathdir;
    TPictureButton *browseBtn, *OpenBtn;
    TPictureButton *startButton;
    QProgressBar *ProgressBar1;
    QLabel *progressEdit;
    TPictureButton *logBtn;
};
