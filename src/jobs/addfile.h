#pragma once

#include "base/toolcommand.h"
#include "jobs/joblist.h"

#include <QLocale>
#include <QString>
#include <functional>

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
    // Names taken without a file on disk yet: the files running jobs write.
    std::function<bool(const QString &path)> reserved;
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

// Adding one file, in two halves around its probe (run by AddQueue): the outcome when the tool
// cannot be started, and the outcome of a probe that has ended with `probeOutput` (`hung`: it
// was ended for taking too long). When the probe passes, the file's row and record are made; a
// picture size that is not a number throws EConvertError (the add stops there).
AddOutcome ProbeCannotStart(const QString &name);
AddOutcome AddProbedFile(const QString &name, const QString &probeOutput, bool hung, AddChoices &choices);
