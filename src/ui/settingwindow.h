#pragma once

#include "jobs/startrecord.h"
#include "profiles/profilelibrary.h"

#include <QStringList>
#include <QtWidgets/QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class TDialogButton;
class TsaveasFrm;

// TSettingFrm: the modal "Advanced Profile Settings" dialog, which shows a job's profile and its
// eight detailed settings, reloads a profile's own settings, and saves them as a user profile.
class TSettingFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TSettingFrm(QWidget *parent = nullptr);

    // Before each opening: the main window's profile list; clears ProfilesChanged.
    void SetProfileList(const QStringList &profiles);
    QStringList ProfileList() const;
    // Shows the model job: its profile chosen in profileComBox, that profile's library file
    // loaded, and the job's bit rates, frame rate, sample rate and channels selected. False,
    // with the message shown, when the profile's library file is missing or cannot be read:
    // the dialog is then not to be opened.
    bool ShowJob(const TStartRecord &model);

    // The eight combo boxes' state, as a library file keeps it, and back.
    ProfileLibrary Library() const;
    void SetLibrary(const ProfileLibrary &library);
    QComboBox *combo(LibraryCombo which) const;

    // True once a profile was saved during this opening.
    bool ProfilesChanged = false;

    TsaveasFrm *saveasFrm() const { return m_saveas; }

    QLabel *Label1;            // "Profile:"
    QComboBox *profileComBox;  // the profile
    QGroupBox *videoGroup, *audioGroup;
    QLabel *resolutionLabel, *frameRateLabel, *vencoderLabel, *vbitRateLabel;
    QComboBox *VresolutionCombox, *VframeRateCombox, *VencoderCombox, *VBitRateCombox;
    QLabel *sampleRateLabel, *aencoderLabel, *channelLabel, *abitRateLabel;
    QComboBox *AsampleRateCombox, *AencoderCombox, *AChannelCombox, *ABitRateCombox;
    TDialogButton *saveasBtn, *defaultBtn, *okBtn, *BitBtn3; // Save as, Default, OK, Cancel

public slots:
    void profileComBoxSelect();
    void defaultBtnClick();
    void saveasBtnClick();

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Loads the library file of the profile `name` at list position `position` (its `filename`
    // read with `limit`); the combo boxes change only when the whole file was read.
    // `missingMessage` is shown when there is no such file.
    bool loadLibraryOf(const QString &name, int position, int limit, const QString &missingMessage);
    // Where the resolution box lists bounds ("≤1920*1080"), a size typed there is one too, and
    // the box says so to the eye and to a screen reader.
    bool listsBounds() const;
    void typedSizeAsBound();
    void showSizeMeaning();

    TsaveasFrm *m_saveas;
};
