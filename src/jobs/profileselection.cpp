/*
 * Turns a choice in the profile and quality lists into job settings. ApplyProfileToRecord reads
 * the profile's stored settings once and copies them into the record, taking the bit rates for the
 * given quality levels from what it read. QualityChoiceBitRate reads a single level key straight
 * from the profile. ProfileOutputPath completes the source's name with the extension, then frees
 * it from clashes in the folder.
 */
#include "jobs/profileselection.h"

#include "jobs/addfile.h"
#include "jobs/rename.h"
#include "profiles/profilestore.h"

void ApplyProfileToRecord(TStartRecord &job, const QString &profileName, int position, int videoLevel,
                          int audioLevel)
{
    job.ProfileName = profileName;
    job.OutputExt = OutputExtOf(profileName);
    // One read gives every setting, each with its default; videoBitRate and audioBitRate then pick
    // the level's rate from what was read.
    const ProfileSettings s = ReadProfileSettings(profileName, position, ProfileReadLimit);
    job.VideoSize = s.VideoSize;
    job.FrameRate = s.FrameRate;
    job.VideoCodec = s.VideoCodec;
    job.VideoBitRate = s.videoBitRate(videoLevel);
    job.SampleRate = s.SampleRate;
    job.Channels = s.Channels;
    job.AudioCodec = s.AudioCodec;
    job.AudioBitRate = s.audioBitRate(audioLevel);
}

QString QualityChoiceBitRate(const QString &profileName, int position, int levelPosition, bool video)
{
    const QString key = video ? VideoBitRateKey(levelPosition) : AudioBitRateKey(levelPosition);
    return ReadProfileKey(profileName, position, key, ProfileReadLimit);
}

QString ProfileOutputPath(const QString &folder, const QString &sourceName, const QString &ext,
                          const std::function<bool(const QString &path)> &reserved)
{
    // Completing the source's own name swaps its extension for the profile's.
    const QString name = CompleteOutputName(sourceName, sourceName, ext);
    // The chooser always answers NewName, so an existing file is never replaced or asked about.
    // The name gains "(new)" until it is free, and a reserved path counts as taken in the same
    // way.
    const QString free = ResolveNameClash(folder, name, ext, [](const QString &) { return ClashChoice::NewName; }, reserved);
    // An empty name means the folder leaves no room, and that is passed on as an empty path, not
    // as a bare folder.
    return free.isEmpty() ? QString() : JoinFolder(folder, free);
}
