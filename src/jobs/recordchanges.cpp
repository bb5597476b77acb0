#include "jobs/recordchanges.h"

#include "jobs/addfile.h"
#include "jobs/joblist.h"
#include "jobs/profileselection.h"
#include "platform/filemove.h"
#include "profiles/profilelibrary.h"
#include "profiles/profilestore.h"

#include <QFileInfo>

namespace {

bool isConverting(const JobList &jobs, int row)
{
    return jobs.state(row).kind == JobState::Running;
}

// The rows a choice may change: all but the one being converted.
QList<int> changeable(const JobList &jobs, const QList<int> &rows)
{
    QList<int> open;
    for (int row : rows)
        if (!isConverting(jobs, row))
            open << row;
    return open;
}

} // namespace

bool ApplyDestinationToRows(JobList &jobs, const QList<int> &chosen, const QString &folder)
{
    const QList<int> rows = changeable(jobs, chosen);
    // Every name is fitted first, so a folder too long for one of them changes no job at all.
    QStringList names;
    for (int row : rows) {
        const QString name = FitNameToFolder(folder, jobs.text(row, JobList::DestinationColumn), jobs.record(row).OutputExt);
        if (name.isEmpty())
            return false;
        names << name;
    }
    for (qsizetype i = 0; i < rows.size(); ++i)
        jobs.changeRecord(rows[i], [&](TStartRecord &job) { job.OutputFile = JoinFolder(folder, names[i]); });
    return true;
}

void ApplyBitRateToRows(JobList &jobs, const QList<int> &rows, const QString &bitRate, bool video)
{
    for (int row : changeable(jobs, rows))
        jobs.changeRecord(row, [&](TStartRecord &job) { (video ? job.VideoBitRate : job.AudioBitRate) = bitRate; });
}

bool GiveProfileOutputPath(JobList &jobs, int row, const QString &folder)
{
    if (isConverting(jobs, row))
        return true; // it keeps the target it started with
    const QString path = ProfileOutputPath(folder, jobs.text(row, JobList::SourceColumn), jobs.record(row).OutputExt,
                                           [&jobs, row](const QString &p) { return jobs.isRunningTarget(p, row); });
    if (path.isEmpty())
        return false;
    jobs.changeRecord(row, [&](TStartRecord &job) { job.OutputFile = path; });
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
    if (isConverting(jobs, row)) {
        result.kind = RenameResult::Converting;
        return result;
    }
    if (NameHoldsSeparator(typed)) {
        result.kind = RenameResult::HoldsSeparator;
        return result;
    }
    // A question waits, and the run goes on meanwhile: the row is known by its id, and looked
    // at again after every answer.
    const JobList::JobId id = jobs.idOf(row);
    // A converted row whose file has gone is renamed as a ready one.
    jobs.reviewRow(row);
    const TStartRecord job = jobs.record(row);
    const QString name = CompleteOutputName(typed, jobs.text(row, JobList::SourceColumn), job.OutputExt);
    // A rename keeps the job's own folder; only a job without one takes the field's.
    QString folder = FolderOfPath(job.OutputFile);
    if (folder.isEmpty())
        folder = fieldFolder;
    const QString own = job.OutputFile;
    bool abandoned = false;
    result.name = ResolveNameClash(folder, name, job.OutputExt, [&](const QString &existing) {
        const int at = jobs.rowOfId(id);
        if (existing == own && at >= 0 && jobs.record(at).OutputFile.text() == own)
            return ClashChoice::Keep; // the row's own output, its name unchanged
        // A source of the list is never offered for deletion: its job could not run any more.
        if (isListedSource(jobs, existing))
            return ClashChoice::NewName;
        const ClashChoice choice = choose(existing);
        // The run may have reached the row while the question was open: it converts under the
        // name it had, and nothing the answer said is done.
        const int now = jobs.rowOfId(id);
        if (now < 0 || isConverting(jobs, now))
            return ClashChoice::Abandon;
        return choice;
    }, [&](const QString &path) { return jobs.isRunningTarget(path, jobs.rowOfId(id)); }, &abandoned);
    row = jobs.rowOfId(id);
    // After the wait the row must still be the one asked about: not converting, and naming the
    // file it named before (the one that would be moved).
    if (abandoned || row < 0 || isConverting(jobs, row) || jobs.record(row).OutputFile.text() != own) {
        result.kind = RenameResult::Converting;
        result.name.clear();
        return result;
    }
    if (result.name.isEmpty()) {
        result.kind = RenameResult::NoRoom;
        jobs.reviewConverted();
        return result;
    }
    const QString path = JoinFolder(folder, result.name);
    // The question may have been open for a while: the file at the row's name is looked at
    // again, so one put there from outside meanwhile is never moved.
    jobs.reviewConverted();
    const bool converted = jobs.state(row).kind == JobState::Done;
    // "100%" names the file that is there: the converted file takes the new name.
    const bool moves = converted && path != own;
    if (moves && !MoveFileNoReplace(own, path, &result.error)) {
        result.kind = RenameResult::NotMoved;
        jobs.reviewConverted();
        return result;
    }
    jobs.changeRecord(row, [&](TStartRecord &j) { j.OutputFile = path; });
    jobs.setText(row, JobList::DestinationColumn, result.name);
    if (moves)
        jobs.setState(row, JobState::done()); // the same file, under its new name
    return result;
}
