#pragma once

#include "base/toolcommand.h"
#include "jobs/joblist.h"

#include <QLocale>
#include <QString>

// "(new)" goes in front of `ext` at the end of `name` while `folder`/`name` exists; each try
// waits 10 ms. Returns the name (not the path).
QString UniqueOutputName(const QString &folder, QString name, const QString &ext);
// Folder + name with the source's extension replaced by `ext`, made unique with "(new)".
QString BuildOutputPath(const QString &folder, const QString &sourceName, const QString &ext);
// `folder` joined with `name`, with one separator.
QString JoinFolder(const QString &folder, const QString &name);

// Makes sure the destination text names a folder; returns the (possibly new) text. The
// default destination (home + "/VANTREL") is created when missing; anything else that is not
// a folder gives way to `userDataDir`.
QString CheckDestinationFolder(const QString &text, const QString &homeDir, const QString &userDataDir);

// "12 MB": the size in whole megabytes with the locale's thousands separator; under half a
// megabyte " MB" alone. Counted in 64 bits, so files past 2 GB show right.
QString FileSizeText(qint64 bytes, const QLocale &locale = QLocale());

// The probe command for a source, writing into `scratchOutput`.
ToolCommand ProbeCommand(const QString &accessWord, const QString &source, const QString &scratchOutput);
// Where the probe's scratch output goes: the account's private folder, not the program's folder.
// Probes running side by side each take a slot of their own.
QString ProbeScratchFile(int slot = 0);

// What the user has chosen in the main window when a file is added.
struct AddChoices
{
    QString profileName;    // the text of profileBox
    int profilePosition = 0;
    int videoQuality = 1;   // positions of VQualityBtn / AQualityBtn: High, Normal, Low
    int audioQuality = 1;
    QString destination;    // pathdir; CheckDestinationFolder may change it
};

// The outcome of adding one file.
struct AddOutcome
{
    enum Kind { Added, CannotStart, Rejected } kind = Added;
    QString message;     // for CannotStart and Rejected
    QString reason;      // for Rejected: why, in one line, offered beside the message
    QString probeOutput; // for the log window
    JobList::Row row;    // for Added
};

// Probes one file with the encoder tool and, when it passes, makes its row and record.
// A probe that runs longer than `probeTimeoutMs` is ended and the file rejected. A picture size
// that is not a number throws EConvertError (the add stops there).
AddOutcome AddFile(const QString &name, AddChoices &choices, int probeTimeoutMs = 30000);

// The two halves of AddFile, for probes run elsewhere: the outcome when the tool cannot be
// started, and the outcome of a probe that has ended with `probeOutput` (`hung`: it was ended
// for taking too long).
AddOutcome ProbeCannotStart(const QString &name);
AddOutcome AddProbedFile(const QString &name, const QString &probeOutput, bool hung, AddChoices &choices);
