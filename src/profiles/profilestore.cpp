/*
 * Tells where a profile lives and what its keys hold. A list position picks the file: factory
 * below FactoryProfileCount, user from there on. The profile name picks the section, and g_keys
 * supplies the default each read falls back to. Each read opens the INI file again through
 * IniFile. Bit-rate keys come in High, Normal and Low triples that pickLevel chooses from a
 * quality-list position. QualityLevelOf compares a bit rate's number with the Normal one, and
 * OutputExtOf takes the extension from a name's "(*.ext)" tail.
 */
#include "profiles/profilestore.h"

#include "base/clocktext.h"
#include "base/paths.h"
#include "base/inifile.h"

#include <array>
#include <utility>

namespace {

using namespace Qt::Literals::StringLiterals;

// The one place that knows a key's default.
constexpr std::array<ProfileKey, 16> g_keys{{
    {"filename"_L1, ""_L1},
    {"VideoSize"_L1, ""_L1},
    {"VFR"_L1, "Auto"_L1},
    {"VideoCodec"_L1, ""_L1},
    {"VBRH"_L1, "1200 kbps"_L1},
    {"VBRN"_L1, "1200 kbps"_L1},
    {"VBRL"_L1, "1200 kbps"_L1},
    {"ASR"_L1, "44100 Hz"_L1},
    {"AC"_L1, "2 Channels Stereo"_L1},
    {"AudioCodec"_L1, ""_L1},
    {"ABRH"_L1, "128 kbps"_L1},
    {"ABRN"_L1, "128 kbps"_L1},
    {"ABRL"_L1, "128 kbps"_L1},
    {"ResolutionMuti"_L1, "F"_L1},
    {"VBR"_L1, ""_L1},
    {"ABR"_L1, ""_L1},
}};

QString pickLevel(int levelPosition, const QString &high, const QString &normal, const QString &low)
{
    // Position 0 gives High and 1 gives Normal. Any other value, including -1 or 5, gives Low.
    return levelPosition == 0 ? high : levelPosition == 1 ? normal : low;
}

} // namespace

const QStringList &FactoryProfileNames()
{
    static const QStringList names{
        u"iPhone MPEG-4 480x320 (*.mp4)"_s,
        u"iPhone MPEG-4 480P (*.mp4)"_s,
        u"iPhone MPEG-4 Wide Screen (*.mp4)"_s,
        u"iPhone MPEG-4 320x240 (*.mp4)"_s,
        u"Custom iPhone Video (*.mp4)"_s,
        u"Phone or TV - H.264 1080p (*.mp4)"_s,
        u"Phone or TV - H.264 720p (*.mp4)"_s,
        u"HEVC up to 4K, HDR kept (*.mp4)"_s,
        u"Web - AV1 (*.webm)"_s,
    };
    return names;
}

std::span<const ProfileKey> ProfileKeys()
{
    return g_keys;
}

QString ProfileKeyDefault(const QString &key)
{
    for (const ProfileKey &k : g_keys) {
        // The match ignores letter case, so "vfr" finds the row "VFR" and gets "Auto".
        if (key.compare(k.name, Qt::CaseInsensitive) == 0)
            return k.defaultValue;
    }
    return QString();
}

QString ProfileFileFor(int position)
{
    // A name missing from the list has position -1, which is below FactoryProfileCount, so it
    // reads the factory file. Position 9, the first user profile, reads the user file.
    return position >= FactoryProfileCount ? Paths().UserProfileFile : Paths().FactoryProfileFile;
}

int ProfilePosition(const QStringList &profileList, const QString &name)
{
    for (int i = 0; i < profileList.size(); ++i) {
        if (profileList.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString ReadProfileValue(const QString &file, const QString &section, const QString &key,
                         const QString &defaultValue, int limit)
{
    return IniFile(file).readString(section, key, defaultValue, limit);
}

QString ReadProfileKey(const QString &name, int position, const QString &key, int limit)
{
    return ReadProfileValue(ProfileFileFor(position), name, key, ProfileKeyDefault(key), limit);
}

QStringList ListUserProfiles()
{
    return IniFile(Paths().UserProfileFile).sectionNames();
}

QString LibraryPathFor(int position, const QString &filenameValue)
{
    // A factory value is joined to InstallDir with no separator added between them.
    return position >= FactoryProfileCount ? filenameValue : Paths().InstallDir + filenameValue;
}

QString ResolveLibraryPath(const QString &name, int position, int limit)
{
    return LibraryPathFor(position, ReadProfileKey(name, position, u"filename"_s, limit));
}

QString QualityLevelText(QualityLevel level)
{
    switch (level) {
    case QualityLevel::High:
        return u"High"_s;
    case QualityLevel::Normal:
        return u"Normal"_s;
    case QualityLevel::Low:
        break;
    }
    // Low breaks out of the switch and returns here, so a value outside the three enumerators also
    // yields "Low".
    return u"Low"_s;
}

QString VideoBitRateKey(int levelPosition)
{
    return pickLevel(levelPosition, u"VBRH"_s, u"VBRN"_s, u"VBRL"_s);
}

QString AudioBitRateKey(int levelPosition)
{
    return pickLevel(levelPosition, u"ABRH"_s, u"ABRN"_s, u"ABRL"_s);
}

QString ProfileSettings::videoBitRate(int levelPosition) const
{
    return pickLevel(levelPosition, VBRH, VBRN, VBRL);
}

QString ProfileSettings::audioBitRate(int levelPosition) const
{
    return pickLevel(levelPosition, ABRH, ABRN, ABRL);
}

ProfileSettings ReadProfileSettings(const QString &name, int position, int limit)
{
    // Each row pairs a key with the member it fills. The keys filename, VBR and ABR are not read
    // here.
    static constexpr std::pair<QLatin1String, QString ProfileSettings::*> fields[]{
        {"VideoSize"_L1, &ProfileSettings::VideoSize}, {"VFR"_L1, &ProfileSettings::FrameRate},
        {"VideoCodec"_L1, &ProfileSettings::VideoCodec}, {"VBRH"_L1, &ProfileSettings::VBRH},
        {"VBRN"_L1, &ProfileSettings::VBRN},           {"VBRL"_L1, &ProfileSettings::VBRL},
        {"ASR"_L1, &ProfileSettings::SampleRate},      {"AC"_L1, &ProfileSettings::Channels},
        {"AudioCodec"_L1, &ProfileSettings::AudioCodec}, {"ABRH"_L1, &ProfileSettings::ABRH},
        {"ABRN"_L1, &ProfileSettings::ABRN},           {"ABRL"_L1, &ProfileSettings::ABRL},
        {"ResolutionMuti"_L1, &ProfileSettings::ResolutionMuti},
    };
    const IniFile file(ProfileFileFor(position));
    ProfileSettings s;
    for (const auto &[key, field] : fields)
        s.*field = file.readString(name, key, ProfileKeyDefault(key), limit);
    return s;
}

QString OutputExtOf(const QString &profileName)
{
    // For "iPhone MPEG-4 480x320 (*.mp4)" (29 characters), the tail is at 22 and the dot at 24.
    // mid(24, 29 - 1 - 24 = 4) gives ".mp4", dropping the final character.
    const qsizetype tail = profileName.indexOf(u"(*."_s);
    if (tail < 0)
        return QString();
    const qsizetype dot = tail + 2;
    return profileName.mid(dot, profileName.size() - 1 - dot);
}

QualityLevel QualityLevelOf(const QString &bitRate, const QString &normalBitRate)
{
    const int given = StrToInt(NumberBeforeUnit(bitRate, u"kbps"_s));
    const int normal = StrToInt(NumberBeforeUnit(normalBitRate, u"kbps"_s));
    // For example, "1500 kbps" against a Normal of "1200 kbps" compares 1500 with 1200 and gives
    // High.
    if (given > normal)
        return QualityLevel::High;
    if (given < normal)
        return QualityLevel::Low;
    return QualityLevel::Normal;
}

QualityLevel QualityLevelOf(const QString &bitRate, bool video, const QString &profileName, int position)
{
    // Reads with the default limit. A profile without VBRN or ABRN is compared with the table
    // default, "1200 kbps" or "128 kbps".
    const QString normal = ReadProfileKey(profileName, position, video ? u"VBRN"_s : u"ABRN"_s);
    return QualityLevelOf(bitRate, normal);
}
