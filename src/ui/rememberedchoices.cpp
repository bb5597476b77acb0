/*
 * Reads and writes the remembered choices as one INI section, walking the same key table in both
 * directions; each entry ties a key to a member through a pointer to member. Loading takes each
 * key as it stands, apart from overlong values. Saving writes only values that come back
 * unchanged, and standing then clears values the window can no longer use.
 */
#include "ui/rememberedchoices.h"

#include "base/atomicfile.h"
#include "base/inifile.h"

#include <QFileInfo>

namespace {

const QString Section = QStringLiteral("Choices");
// Longer than any path the system takes; a value cut at the reader's limit is never used.
constexpr int MaxValue = 8192;

struct Key
{
    const char *name;
    QString RememberedChoices::*field;
};
// A member added here is loaded and saved with no other change.
const Key Keys[] = {
    {"Profile", &RememberedChoices::profile},
    {"VideoQuality", &RememberedChoices::videoQuality},
    {"AudioQuality", &RememberedChoices::audioQuality},
    {"Destination", &RememberedChoices::destination},
    {"AddFolder", &RememberedChoices::addFolder},
};

// True when the INI line "key=value" gives back exactly `value`.
bool fitsOnALine(const QString &value)
{
    // Empty values are left out as well; they read back as a missing key, which gives empty all
    // the same.
    return !value.isEmpty() && value.size() < MaxValue && value == value.trimmed()
        && !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r'))
        && !value.contains(QChar(0));
}

QString existingFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
}

} // namespace

QString RememberedChoices::fileIn(const QString &userDataDir)
{
    return userDataDir + QStringLiteral("/choices.ini");
}

RememberedChoices RememberedChoices::load(const QString &path)
{
    const IniFile ini(path);
    RememberedChoices c;
    for (const Key &k : Keys) {
        const QString value = ini.readString(Section, QString::fromLatin1(k.name), QString(), MaxValue + 1);
        // Anything reaching MaxValue characters is dropped, which matches save, since save writes
        // only shorter values.
        c.*k.field = value.size() < MaxValue ? value : QString();
    }
    return c;
}

bool RememberedChoices::save(const QString &path) const
{
    QString text = QStringLiteral("; The choices Clipwright starts with: those of the last session.\n[%1]\n").arg(Section);
    for (const Key &k : Keys) {
        const QString &value = this->*k.field;
        if (fitsOnALine(value))
            text += QString::fromLatin1(k.name) + QLatin1Char('=') + value + QLatin1Char('\n');
    }
    return WriteFileAtomically(path, text.toUtf8());
}

RememberedChoices RememberedChoices::standing(const QStringList &profiles, const QStringList &levels) const
{
    RememberedChoices c;
    c.profile = profiles.contains(profile) ? profile : QString();
    c.videoQuality = levels.contains(videoQuality) ? videoQuality : QString();
    c.audioQuality = levels.contains(audioQuality) ? audioQuality : QString();
    // A folder is kept only while it is still a directory; an empty path stays empty.
    c.destination = existingFolder(destination);
    c.addFolder = existingFolder(addFolder);
    return c;
}
