#pragma once

#include "jobs/rename.h"

#include <QList>
#include <QString>
#include <functional>

class JobList;
struct ProfileLibrary;
struct TStartRecord;

// What the main window's choices write into jobs, with each row's "Destination" cell kept in
// step with its record. (A profile choice itself is ApplyProfileToRecord.) A job being converted
// keeps the target it started with: these leave its row alone. A converted row they change is
// ready again, its earlier file left where it is (JobList::reviewConverted).

// Puts the rows' outputs into `folder`, each keeping its name (shortened where the folder
// leaves less room). False, and no job changed, when the folder leaves no room for one of them.
bool ApplyDestinationToRows(JobList &jobs, const QList<int> &rows, const QString &folder);

// The bit rate a quality choice gives, into the rows' video or audio bit rate.
void ApplyBitRateToRows(JobList &jobs, const QList<int> &rows, const QString &bitRate, bool video);

// The output path a profile choice gives a row: its source's name with the job's extension in
// `folder`, freed from existing files with "(new)". False (nothing written) when the folder
// leaves no room for the name.
bool GiveProfileOutputPath(JobList &jobs, int row, const QString &folder);

// The advanced settings' chosen values and profile into a record. True when the output
// extension changed, so that the output path must follow (GiveProfileOutputPath).
bool ApplyLibraryToRecord(TStartRecord &job, const QString &profileName, const ProfileLibrary &library);

// The name typed for a row's output, committed: completed with the job's extension, kept in the
// job's own folder (the field's, `fieldFolder`, for a job without one), freed from other files.
// For each other file in the way `choose` decides; a listed source is never offered, and the
// row's own output under its unchanged name is no clash at all. A row whose output file was
// deleted by the choice is no longer done. A converted row's file is renamed with it, in one
// step and never over another file, and the row stays done.
struct RenameResult
{
    enum Kind {
        Renamed,         // `name` is the row's output name now
        HoldsSeparator,  // the typed text holds a "/": nothing changed
        NoRoom,          // the folder leaves no room for a name: nothing changed
        Converting,      // the row is being converted (the run reached it during a question): nothing changed
        NotMoved,        // the converted file could not take the name (`error` says why): nothing changed
    } kind = Renamed;
    QString name;
    QString error;
};
RenameResult CommitRename(JobList &jobs, int row, const QString &typed, const QString &fieldFolder,
                          const std::function<ClashChoice(const QString &existingPath)> &choose);
