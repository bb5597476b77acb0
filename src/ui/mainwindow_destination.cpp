// TForm1's destination field (the DestinationField object behind pathdir) and the output
// choices: the profile, the two quality lists and the advanced settings write into the
// selected jobs (the record changes of jobs/), and a job's bit rates show as quality levels.
#include "ui/mainwindow.h"

#include "base/paths.h"
#include "jobs/addfile.h"
#include "jobs/joblist.h"
#include "jobs/profileselection.h"
#include "jobs/recordchanges.h"
#include "profiles/profilestore.h"
#include "ui/destinationfield.h"
#include "ui/logwindow.h"
#include "ui/settingwindow.h"
#include "widgets/messages.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

QString TForm1::BrowseForFolder(QWidget *owner, const QString &title)
{
    // Rooted at the home folder, which stands for the drive; every other folder is reachable.
    const QString chosen = QFileDialog::getExistingDirectory(owner, title, Paths().HomeDir, QFileDialog::ShowDirsOnly);
    return !chosen.isEmpty() && QFileInfo(chosen).isDir() ? chosen : QString();
}

bool TForm1::OpenWithDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

void TForm1::setupDestination()
{
    m_destination = std::make_unique<DestinationField>(pathdir);
    // Through the window's members, which tests replace.
    m_destination->browse = [this](const QString &title) { return browseForFolder(title); };
    m_destination->open = [this](const QUrl &url) { return openUrl(url); };
    m_destination->apply = [this](const QString &) { return ApplyDestination(); };
    connect(m_destination.get(), &DestinationField::logText, this, [this](const QString &text) {
        if (m_log)
            m_log->append(text, false);
    });
}

DestinationHistory &TForm1::destinationHistory()
{
    return m_destination->history();
}

QList<int> TForm1::targetRows()
{
    QList<int> rows = SelectedRows(selection());
    if (rows.isEmpty()) {
        const int only = SelectedJobRow(selection());
        if (only >= 0)
            rows << only;
    }
    return rows;
}

void TForm1::pathdirMouseUp() { m_destination->mouseUp(); }
void TForm1::pathdirKeyPress() { m_destination->enter(); }
void TForm1::pathdirKeyUp(int key) { m_destination->keyUp(key); }
void TForm1::pathdirExit() { m_destination->leave(); }
void TForm1::browseBtnClick() { m_destination->browseClicked(); }
void TForm1::OpenBtnClick() { m_destination->openClicked(); }

bool TForm1::ApplyDestination()
{
    return ApplyDestinationToRows(*m_jobs, targetRows(), pathdir->text());
}

void TForm1::profileBoxSelect()
{
    const QList<int> rows = targetRows();
    for (int row : rows) {
        ApplyProfileToRecord(m_jobs->record(row), profileBox->currentText(), profileBox->currentIndex(),
                             VQualityBtn->currentIndex(), AQualityBtn->currentIndex());
        pathdir->setText(CheckDestinationFolder(pathdir->text(), Paths().HomeDir, Paths().UserDataDir));
        giveProfileOutputPath(row);
    }
    if (rows.isEmpty())
        return;
    VQualityBtnSelect();
    AQualityBtnSelect();
}

void TForm1::giveProfileOutputPath(int row)
{
    // A folder too long to hold the name is as unusable as a missing one.
    if (!GiveProfileOutputPath(*m_jobs, row, pathdir->text())) {
        pathdir->setText(Paths().UserDataDir);
        GiveProfileOutputPath(*m_jobs, row, pathdir->text());
    }
}

void TForm1::VQualityBtnSelect()
{
    applyQualityChoice(true);
}

void TForm1::AQualityBtnSelect()
{
    applyQualityChoice(false);
}

void TForm1::applyQualityChoice(bool video)
{
    // The profile shown decides, whatever profile each job carries.
    const QComboBox *levels = video ? VQualityBtn : AQualityBtn;
    const QList<int> rows = targetRows();
    if (!rows.isEmpty())
        ApplyBitRateToRows(*m_jobs, rows, QualityChoiceBitRate(profileBox->currentText(), profileBox->currentIndex(),
                                                               levels->currentIndex(), video), video);
}

void TForm1::ShowQualityLevel(const QString &bitRate, bool video)
{
    const QualityLevel level = QualityLevelOf(bitRate, video, profileBox->currentText(), profileBox->currentIndex());
    QComboBox *levels = video ? VQualityBtn : AQualityBtn;
    levels->setCurrentIndex(levels->findText(QualityLevelText(level)));
}

QStringList TForm1::profileNames() const
{
    QStringList profiles;
    for (int i = 0; i < profileBox->count(); ++i)
        profiles << profileBox->itemText(i);
    return profiles;
}

void TForm1::settingBtnClick()
{
    if (!m_settings)
        m_settings = new TSettingFrm(this);
    const int modelRow = SelectedJobRow(selection());
    if (modelRow < 0) {
        Messages::ShowMessage(this, QStringLiteral("First select a file(s)!"));
        return;
    }
    m_settings->SetProfileList(profileNames());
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
    profileBox->setCurrentIndex(m_settings->profileComBox->currentIndex());
    const ProfileLibrary chosen = m_settings->Library();
    for (int row : SelectedRows(selection())) {
        if (ApplyLibraryToRecord(m_jobs->record(row), m_settings->profileComBox->currentText(), chosen))
            giveProfileOutputPath(row);
    }
    ShowQualityLevel(chosen[LibraryCombo::VBitRate].text, true);
    ShowQualityLevel(chosen[LibraryCombo::ABitRate].text, false);
}
