#pragma once

#include "widgets/skindialog.h"

#include <QTimer>
#include <memory>

class QLabel;
class TImagePanel;
class TSelectionSlider;
class TDialogButton;
class TTimeEdit;
class TrimPlayer;
class QLineEdit;

// TtrimFrm: the Trim dialog, which limits one job's conversion to a start time and a length,
// typed as clock text or marked on a slider while the file plays in the dialog.
class TtrimFrm : public TSkinDialog
{
    Q_OBJECT
public:
    explicit TtrimFrm(QWidget *parent = nullptr);
    ~TtrimFrm() override;

    // The player the dialog plays its file with; without one, Play stays disabled.
    void setPlayer(std::unique_ptr<TrimPlayer> player);
    TrimPlayer *player() const { return m_player.get(); }

    // Set by the main window before the dialog is shown.
    QString TrimSource; // the file to play
    QString TrimTotal;  // clock text of the whole file; no time in the dialog may pass it
    QString TrimStart;  // the job's start
    QString TrimLength; // the job's length

    // The player's state: TrimPlayerWindow is set while a player's window is adopted in
    // playpanel; TrimClock is the second it shows; TrimTimer ticks while it plays.
    bool TrimPlayerWindow = false;
    int TrimClock = 0;
    QTimer TrimTimer;

    // Loads the fields, the slider and its selection from the inputs.
    void FormActivate();
    // Ends the dialog's player.
    void FormDeactivate();
    // The checks of the two time fields: `typed` is true for a change the user typed, which a
    // failed check takes back. A time of 24 hours or more raises the conversion error.
    void edit1Change(bool typed = false);
    void edit2Change(bool typed = false);
    void playBtnClick();
    void pauseBtnClick();
    void TrimTick();
    void TrackBar1Change();
    void startBtnClick();
    void endBtnClick();
    void resetBtnClick();
    // OK: refuses (with a message, or the conversion error) a range a job cannot be converted
    // with; otherwise ends the player and closes the dialog with OK.
    void BitBtn3Click();
    // Cancel: ends the player and closes the dialog.
    void BitBtn5Click();

    void accept() override;
    void reject() override;

    QLabel *Label1, *Label2, *Label3;       // "Set Start Time:", "Set End Time:", "Selected Length:"
    TTimeEdit *edit1, *edit2;               // start and end, "hh:mm:ss"
    QLineEdit *Edit3;                       // the selected length, read only
    TDialogButton *resetBtn;
    TImagePanel *playpanel;                 // where the player's picture shows
    TDialogButton *playBtn, *pauseBtn;        // in the same place; one is shown
    TDialogButton *startBtn, *endBtn;         // Set Start Point, Set End Point
    TSelectionSlider *TrackBar1;            // position in seconds; its selection is the range
    QLabel *StaticText1;                    // the clock of the slider's position
    TDialogButton *BitBtn3, *BitBtn5;         // OK, Cancel

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void checkField(TTimeEdit *field, bool typed);
    // Sets a field's text as the dialog does (not the user); its check runs.
    void setFieldText(TTimeEdit *field, const QString &text);
    void showPauseButton(bool playing);
    // The player's window shows in playpanel: it plays, and the tick runs.
    void playerAdopted();
    void endPlayer();

    std::unique_ptr<TrimPlayer> m_player;
    bool m_playerStarted = false;
    // The user went to another application while the dialog was shown.
    bool m_leftApplication = false;
};
