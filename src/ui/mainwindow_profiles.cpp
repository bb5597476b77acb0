// TForm1's output choices: the profile and the two quality lists write into the selected jobs,
// and a job's bit rates are shown as quality levels.
#include "ui/mainwindow.h"

#include "base/paths.h"
#include "jobs/addfile.h"
#include "jobs/joblist.h"
#include "jobs/rename.h"
#include "jobs/profileselection.h"
#include "profiles/profilestore.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

void TForm1::profileBoxSelect()
{
    const QList<int> rows = targetRows();
    if (rows.isEmpty())
        return;
    const QString name = profileBox->currentText();
    const int position = profileBox->currentIndex();
    for (int row : rows) {
        TStartRecord &job = m_jobs->record(row);
        ApplyProfileToRecord(job, name, position, VQualityBtn->currentIndex(), AQualityBtn->currentIndex());
        pathdir->setText(CheckDestinationFolder(pathdir->text(), Paths().HomeDir, Paths().UserDataDir));
        giveProfileOutputPath(row);
    }
    VQualityBtnSelect();
    AQualityBtnSelect();
}

void TForm1::giveProfileOutputPath(int row)
{
    TStartRecord &job = m_jobs->record(row);
    const QString source = m_jobs->text(row, JobList::SourceColumn);
    QString path = ProfileOutputPath(pathdir->text(), source, job.OutputExt);
    if (path.isEmpty()) {
        // A folder too long to hold the name is as unusable as a missing one.
        pathdir->setText(Paths().UserDataDir);
        path = ProfileOutputPath(pathdir->text(), source, job.OutputExt);
    }
    job.OutputFile = path;
    m_jobs->setText(row, JobList::DestinationColumn, NameOfPath(path));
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
    const QList<int> rows = targetRows();
    if (rows.isEmpty())
        return;
    // The profile shown decides, whatever profile each job carries.
    const QComboBox *levels = video ? VQualityBtn : AQualityBtn;
    const QString rate = QualityChoiceBitRate(profileBox->currentText(), profileBox->currentIndex(),
                                              levels->currentIndex(), video);
    for (int row : rows) {
        TStartRecord &job = m_jobs->record(row);
        (video ? job.VideoBitRate : job.AudioBitRate) = rate;
    }
}

void TForm1::ShowQualityLevel(const QString &bitRate, bool video)
{
    const QualityLevel level = QualityLevelOf(bitRate, video, profileBox->currentText(), profileBox->currentIndex());
    QComboBox *levels = video ? VQualityBtn : AQualityBtn;
    levels->setCurrentIndex(levels->findText(QualityLevelText(level)));
}
