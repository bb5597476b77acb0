/*
 * Builds one ready JobList row without probing the source. A fresh shared TStartRecord is filled
 * from the arguments, and the source, length and destination cells are set for display.
 */
#pragma once

#include "jobs/joblist.h"
#include "jobs/rename.h"
#include "profiles/profilestore.h"

#include <QFileInfo>
#include <memory>

namespace TestSupport {

// A ready row for `source` whose output is `outputFile`, with the given length and profile.
inline JobList::Row jobRow(const QString &source, const QString &outputFile, const QString &duration = QStringLiteral("00:00:04"),
                           const QString &profile = FactoryProfileNames().at(0))
{
    JobList::Row row;
    row.record = std::make_shared<TStartRecord>();
    TStartRecord &r = *row.record;
    r.SourceFile = source;
    // The clip length is set equal to the full duration given.
    r.Duration = r.ClipLength = duration;
    r.ProfileName = profile;
    // The extension follows the profile, so a different profile changes it.
    r.OutputExt = OutputExtOf(profile);
    r.OutputFile = outputFile;
    row.cells[JobList::SourceColumn] = QFileInfo(source).fileName();
    row.cells[JobList::DurationColumn] = duration;
    row.cells[JobList::DestinationColumn] = NameOfPath(outputFile);
    row.state = JobState::ready();
    return row;
}

} // namespace TestSupport
