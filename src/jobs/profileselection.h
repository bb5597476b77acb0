#pragma once

#include "jobs/startrecord.h"

#include <QString>
#include <functional>

// What a choice in the profile and quality lists writes into a job. The profile is always the
// one the profile list shows (its text and its position), never the job's own.

// Everything a profile choice writes apart from the output path: the profile's name, the
// extension its name's tail gives, and its output settings, each read with its default; the
// bit rates are those of the given quality list positions (0 High, 1 Normal, 2 Low).
void ApplyProfileToRecord(TStartRecord &job, const QString &profileName, int position, int videoLevel,
                          int audioLevel);

// The bit rate a quality choice writes: the level's key ("VBRH" … or "ABRH" …) of the profile,
// with the default "1200 kbps" (audio "128 kbps").
QString QualityChoiceBitRate(const QString &profileName, int position, int levelPosition, bool video);

// The output path a profile choice gives a job: the source's name with `ext` in `folder`,
// "(new)" in front of the extension while such a file exists, kept within 255 characters by
// shortening the name; a name `reserved` names (a running job's target) is taken too. Empty when
// the folder leaves no room for a name.
QString ProfileOutputPath(const QString &folder, const QString &sourceName, const QString &ext,
                          const std::function<bool(const QString &path)> &reserved = {});
