#pragma once

#include "widgets/skindialog.h"

class QGroupBox;
class QLabel;
class QSlider;
class TDialogButton;
struct TStartRecord;

// TEffectFrm: the Effect dialog, which sets one job's volume in percent of the source's.
class TEffectFrm : public TSkinDialog
{
    Q_OBJECT
public:
    explicit TEffectFrm(QWidget *parent = nullptr);

    void loadFrom(const TStartRecord &job);
    void storeInto(TStartRecord &job) const;

    // Shows the slider's value beside its thumb.
    void TrackBar1Change();
    // Hides that value again.
    void TrackBar1Exit();
    // Reset: back to 100 %.
    void suiButton4Click();

    QGroupBox *GroupBox1;       // "Volume"
    QSlider *TrackBar1;         // 0 to 400 percent
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5; // "0%" … "400%"
    QLabel *vsize;              // the value beside the thumb
    TDialogButton *suiButton4;    // Reset
    TDialogButton *okBtn, *suiButton3; // OK, Cancel

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
