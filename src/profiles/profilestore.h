#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <span>

// Where profiles live and how their values are read. Positions 0 to 8 of the profile list are the
// factory profiles (the factory profile file): the five iPhone profiles first, in their old
// places, then the four for today's phones, TVs and the web. From 9 on, the user's (the user
// profile file). Jobs, kept lists and saved profiles hold names, never positions: a position is
// always looked up from the name in the list as it is now, so files written when the list had
// five factory profiles read the same. Values are read from the file at every use; nothing is
// cached.

inline constexpr int FactoryProfileCount = 9;

// The limits the readers pass (a limit counts a terminating zero: 100 keeps 99 characters).
inline constexpr int ProfileReadLimit = 100;
inline constexpr int LibraryReadLimit = 255;

// The factory profile names, in list order.
const QStringList &FactoryProfileNames();

// One key of a profile section and the value every reader takes when the key is missing.
struct ProfileKey
{
    QLatin1String name;
    QLatin1String defaultValue;
};

// Every key of a profile section, in the order of the key table: rows 1 to 14 are the keys of a
// factory section; `VBR` and `ABR` (only written by a save, never read back) end it.
std::span<const ProfileKey> ProfileKeys();
// The default of a key; "" for a key that is not in the table.
QString ProfileKeyDefault(const QString &key);

// The profile file that holds the profile at this list position (-1: a name not in the list).
QString ProfileFileFor(int position);
// The position of a profile name in the profile list, letter case ignored; -1 when absent.
int ProfilePosition(const QStringList &profileList, const QString &name);

// A value of a profile section: `defaultValue` when the file, section or key is missing, "" for a
// key present with an empty value, cut to limit - 1 characters.
QString ReadProfileValue(const QString &file, const QString &section, const QString &key,
                         const QString &defaultValue, int limit);
// The same for the profile at a list position, with the key's default from the key table.
QString ReadProfileKey(const QString &name, int position, const QString &key, int limit = ProfileReadLimit);

// The sections of the user profile file in file order; empty when the file does not exist.
QStringList ListUserProfiles();

// The library file of a profile from its `filename` value: below InstallDir for a factory
// position (and for -1, which reads the factory file), the value itself for a user profile.
QString LibraryPathFor(int position, const QString &filenameValue);
// `LibraryPathFor` of the profile's own `filename` value.
QString ResolveLibraryPath(const QString &name, int position, int limit);

// Quality levels: their texts and positions in the quality lists.
enum class QualityLevel { High = 0, Normal = 1, Low = 2 };
QString QualityLevelText(QualityLevel level);
// The bit-rate key of a quality list position: 0 "VBRH", 1 "VBRN", any other "VBRL" (audio: "ABR…").
QString VideoBitRateKey(int levelPosition);
QString AudioBitRateKey(int levelPosition);

// The job settings of a profile, each read with its default from the key table.
struct ProfileSettings
{
    QString VideoSize;
    QString FrameRate; // key VFR
    QString VideoCodec;
    QString VBRH, VBRN, VBRL;
    QString SampleRate; // key ASR
    QString Channels;   // key AC
    QString AudioCodec;
    QString ABRH, ABRN, ABRL;
    QString ResolutionMuti;

    // The bit rate for a quality list position (0 High, 1 Normal, any other Low).
    QString videoBitRate(int levelPosition) const;
    QString audioBitRate(int levelPosition) const;
};

// Reads the settings of the profile `name` at list position `position` from the file the
// position rule names.
ProfileSettings ReadProfileSettings(const QString &name, int position, int limit = ProfileReadLimit);

// The output extension a profile name's tail names: from the dot of its first "(*." up to, not
// including, the name's last character ("iPhone MPEG-4 480x320 (*.mp4)" gives ".mp4");
// "" for a name without that tail.
QString OutputExtOf(const QString &profileName);

// The quality level a bit rate stands for against the profile's Normal bit rate: above it "High",
// below it "Low", equal "Normal". The numbers are the texts in front of " kbps"; a text without
// one throws EConvertError.
QualityLevel QualityLevelOf(const QString &bitRate, const QString &normalBitRate);
// The same against the Normal bit rate (`VBRN` or `ABRN`) of the profile at a list position.
QualityLevel QualityLevelOf(const QString &bitRate, bool video, const QString &profileName, int position);
