// TForm1's settings button: the advanced profile settings of the selected jobs.
#include "ui/mainwindow.h"

#include "jobs/joblist.h"
#include "profiles/profilestore.h"
#include "ui/settingwindow.h"
#include "widgets/messages.h"

#include <QtWidgets/QComboBox>

// Opens the settings dialog for the first selected job; when it is accepted, the dialog's profile
// and library values go into every selected row, not just the one shown.
void TForm1::settingBtnClick()
{
    // Made once on first use and then reused, so later clicks get the same dialog.
    if (!m_settings)
        m_settings = new TSettingFrm(this);
    const int modelRow = SelectedJobRow(selection());
    if (modelRow < 0) {
        Messages::ShowMessage(this, QStringLiteral("First select a file(s)!"));
        return;
    }
    QStringList profiles;
    for (int i = 0; i < profileBox->count(); ++i)
        profiles << profileBox->itemText(i);
    m_settings->SetProfileList(profiles);
    // If ShowJob returns false, the click ends before the dialog is placed or shown.
    if (!m_settings->ShowJob(m_jobs->record(modelRow)))
        return;

    // Placed anew at every opening: centred over the main window, 94 pixels below its top.
    m_settings->move(x() + (width() - m_settings->width()) / 2, y() + 94);
    const bool ok = m_settings->exec() == QDialog::Accepted;

    // A profile saved during the visit stays listed, however the dialog was closed.
    const int shownBefore = profileBox->currentIndex();
    if (m_settings->ProfilesChanged) {
        profileBox->clear();
        profileBox->addItems(m_settings->ProfileList());
    }
    if (!ok) {
        profileBox->setCurrentIndex(shownBefore);
        return;
    }

    // The main window's profile list follows the profile chosen in the dialog, using the same
    // position.
    profileBox->setCurrentIndex(m_settings->profileComBox->currentIndex());
    const QString profile = m_settings->profileComBox->currentText();
    const BoundedText<20> ext(OutputExtOf(profile));
    const ProfileLibrary chosen = m_settings->Library();
    const auto text = [&](LibraryCombo combo) { return chosen[combo].text; };
    for (int row : SelectedRows(selection())) {
        TStartRecord &job = m_jobs->record(row);
        job.ProfileName = profile;
        // Only a job whose extension differs gets a new output path, built from the destination
        // field; the other jobs keep their file names.
        if (ext.text() != job.OutputExt.text()) {
            job.OutputExt = ext;
            giveProfileOutputPath(row);
        }
        job.VideoSize = text(LibraryCombo::Vresolution);
        job.VideoCodec = text(LibraryCombo::Vencoder);
        job.FrameRate = text(LibraryCombo::VframeRate);
        job.VideoBitRate = text(LibraryCombo::VBitRate);
        job.AudioCodec = text(LibraryCombo::Aencoder);
        job.Channels = text(LibraryCombo::AChannel);
        job.SampleRate = text(LibraryCombo::AsampleRate);
        job.AudioBitRate = text(LibraryCombo::ABitRate);
    }
    // The quality lists now show the levels for the dialog's bit rates, read against the profile
    // just selected.
    ShowQualityLevel(text(LibraryCombo::VBitRate), true);
    ShowQualityLevel(text(LibraryCombo::ABitRate), false);
}
