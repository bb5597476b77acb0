#pragma once

#include "widgets/skindialog.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QSpinBox;
class TDialogButton;
struct TStartRecord;

// TCropFrm: the Crop dialog, which sets how one job's picture is framed (the zoom choice)
// and how many pixels are cut from each edge of the source.
class TCropFrm : public TSkinDialog
{
    Q_OBJECT
public:
    explicit TCropFrm(QWidget *parent = nullptr);

    // Shows the job's zoom choice and crop amounts.
    void loadFrom(const TStartRecord &job);
    // Writes the shown values into the job: an edge at 0 gets no crop (an empty text).
    void storeInto(TStartRecord &job) const;

    // Reset: no crop, zoom "Keep Original".
    void suiButton1Click();
    // OK: refuses, with a message, crops that leave less than 2 pixels of the source's
    // picture in either direction; otherwise closes the dialog with OK.
    void accept() override;

    QLabel *Label1;                                  // "Zoom:"
    QComboBox *zoomCombox;
    TDialogButton *suiButton1;                         // Reset
    QGroupBox *GroupBox1;                            // "Crop"
    QLabel *Label2, *Label3, *Label4, *Label5;       // "Top", "Left", "Right", "Bottom"
    QSpinBox *Upedit, *leftedit, *rightedit, *downedit;
    TDialogButton *suiButton2, *suiButton3;            // OK, Cancel

private:
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
};
