#pragma once

#include "ui/destinationhistory.h"

#include <QtWidgets/QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSlider;
class QTreeView;
class TImagePanel;
class TPictureButton;
class TlogFrm;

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

public slots:
    // The wake-up message from a second copy: restore, raise and focus.
    void wakeUp();
    void minBtnClick();
    void closeBtnClick();
    void logBtnClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void FormCreate(const QString &installDir, const QString &homeDir);
    void FormDestroy();
    void wireSignals();

    TlogFrm *m_log;
    DestinationHistory m_history;
    bool m_startedOk = true;
    bool m_destroyed = false;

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
