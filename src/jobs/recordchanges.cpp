#include "jobs/recordchanges.h"

#include "jobs/addfile.h"
#include "jobs/joblist.h"
#include "jobs/profileselection.h"
#include "profiles/profilelibrary.h"
#include "profiles/profilestore.h"

#include <QFileInfo>

bool ApplyDestinationToRows(JobList &jobs, const QList<int> &rows, const QString &folder)
{
    // Every name is fitted first, so a folder too long for one of them changes no job at all.
    QStringList names;
    for (int row : rows) {
        const QString name = FitNameToFolder(folder, jobs.text(row, JobList::DestinationColumn), jobs.record(row).OutputExt);
        if (name.isEmpty())
            return false;
        names << name;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        jobs.record(rows[i]).OutputFile = JoinFolder(folder, names[i]);
        jobs.setText(rows[i], JobList::DestinationColumn, names[i]);
        jobs.noteRecordChange(rows[i]);
    }
    return true;
}

void ApplyBitRateToRows(JobList &jobs, const QList<int> &rows, const QString &bitRate, bool video)
{
    for (int row : rows) {
        TStartRecord &job = jobs.record(row);
        (video ? job.VideoBitRate : job.AudioBitRate) = bitRate;
        jobs.noteRecordChange(row);
    }
}

bool GiveProfileOutputPath(JobList &jobs, int row, const QString &folder)
{
    TStartRecord &job = jobs.record(row);
    const QString path = ProfileOutputPath(folder, jobs.text(row, JobList::SourceColumn), job.OutputExt);
    if (path.isEmpty())
        return false;
    job.OutputFile = path;
    jobs.setText(row, JobList::DestinationColumn, NameOfPath(path));
    jobs.noteRecordChange(row);
    return true;
}

bool ApplyLibraryToRecord(TStartRecord &job, const QString &profileName, const ProfileLibrary &library)
{
    const auto text = [&](LibraryCombo combo) { return library[combo].text; };
    job.ProfileName = profileName;
    job.VideoSize = text(LibraryCombo::Vresolution);
    job.VideoCodec = text(LibraryCombo::Vencoder);
    job.FrameRate = text(LibraryCombo::VframeRate);
    job.VideoBitRate = text(LibraryCombo::VBitRate);
    job.AudioCodec = text(LibraryCombo::Aencoder);
    job.Channels = text(LibraryCombo::AChannel);
    job.SampleRate = text(LibraryCombo::AsampleRate);
    job.AudioBitRate = text(LibraryCombo::ABitRate);
    const BoundedText<20> ext(OutputExtOf(profileName));
    if (ext.text() == job.OutputExt.text())
        return false;
    job.OutputExt = ext;
    return true;
}

namespace {

bool isListedSource(const JobList &jobs, const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    for (int row = 0; row < jobs.rowCount(); ++row) {
        if (QFileInfo(jobs.record(row).SourceFile).canonicalFilePath() == target)
            return true;
    }
    return false;
}

} // namespace

RenameResult CommitRename(JobList &jobs, int row, const QString &typed, const QString &fieldFolder,
                          const std::function<ClashChoice(const QString &existingPath)> &choose)
{
    RenameResult result;
    if (NameHoldsSeparator(typed)) {
        result.kind = RenameResult::HoldsSeparator;
        return result;
    }
    TStartRecord &job = jobs.record(row);
    const QString name = CompleteOutputName(typed, jobs.text(row, JobList::SourceColumn), job.OutputExt);
    // A rename keeps the job's own folder; only a job without one takes the field's.
    QString folder = FolderOfPath(job.OutputFile);
    if (folder.isEmpty())
        folder = fieldFolder;
    const QString own = job.OutputFile;
    result.name = ResolveNameClash(folder, name, job.OutputExt, [&](const QString &existing) {
        if (existing == own)
            return ClashChoice::Keep; // the row's own output, its name unchanged
        // A source of the list is never offered for deletion: its job could not run any more.
        if (isListedSource(jobs, existing))
            return ClashChoice::NewName;
        const ClashChoice choice = choose(existing);
        if (choice == ClashChoice::Replace)
            result.deleted = existing;
        return choice;
    });
    if (result.name.isEmpty()) {
        result.kind = RenameResult::NoRoom;
        return result;
    }
    job.OutputFile = JoinFolder(folder, result.name);
    jobs.setText(row, JobList::DestinationColumn, result.name);
    jobs.noteRecordChange(row);
    // A converted row whose file is gone is converted again by the next run.
    if (!result.deleted.isEmpty()) {
        for (int r = 0; r < jobs.rowCount(); ++r) {
            if (jobs.state(r).kind == JobState::Done && jobs.record(r).OutputFile.text() == result.deleted)
                jobs.setState(r, JobState::ready());
        }
    }
    return result;
}
