#pragma once

#include "preview/previewsession.h"
#include "widgets/skindialog.h"

#include <memory>

class QLabel;
class TImagePanel;
class TSelectionSlider;
class TDialogButton;
class TTimeEdit;
class QLineEdit;
struct TStartRecord;

// TtrimFrm: the Trim dialog, which limits one job's conversion to a start time and a length,
// typed as clock text or marked on a slider while the file plays in the dialog.
class TtrimFrm : public TSkinDialog
{
    Q_OBJECT
public:
    explicit TtrimFrm(QWidget *parent = nullptr);
    ~TtrimFrm() override;

    // The player the dialog plays its file with; without one, Play stays disabled.
    void setPlayer(std::unique_ptr<EmbeddedPlayer> player);
    EmbeddedPlayer *player() const { return m_session->player(); }
    // The dialog's preview: its player, clock, tick and seek rule.
    PreviewSession *session() const { return m_session; }

    // Fills the inputs below from the job; a start, length or duration that is no clock time
    // raises the conversion error, before anything is shown.
    void loadFrom(const TStartRecord &job);
    // Gives the job the range chosen: its start and length.
    void storeInto(TStartRecord &job) const;

    // The inputs, set before the dialog is shown.
    QString TrimSource; // the file to play
    QString TrimTotal;  // clock text of the whole file; no time in the dialog may pass it
    QString TrimStart;  // the job's start
    QString TrimLength; // the job's length

    // The player's state, kept by the session: TrimPlayerWindow while a player's window is
    // adopted in playpanel; TrimClock the second it shows; TrimTimer ticks while it plays.
    bool TrimPlayerWindow() const { return m_session->isEmbedded(); }
    int TrimClock() const { return m_session->clock(); }
    const QTimer &TrimTimer() const { return m_session->timer(); }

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
    // OK's work; a time that is no time ends it with its conversion error.
    void acceptRange();
    // Sets a field's text as the dialog does (not the user); its check runs.
    void setFieldText(TTimeEdit *field, const QString &text);
    void showPauseButton(bool playing);
    void endPlayer();

    PreviewSession *m_session;
    // The user went to another application while the dialog was shown.
    bool m_leftApplication = false;
};
