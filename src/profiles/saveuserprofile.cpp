#include "profiles/saveuserprofile.h"

#include "base/paths.h"
#include "base/inifile.h"
#include "profiles/profilestore.h"

#include <QDir>
#include <QFileInfo>

namespace {

using namespace Qt::Literals::StringLiterals;

// A name is also a file name in the profile folder and a section name: it must not name another
// folder ("/", "\", "." and ".."), end its section line or be read as a key ("[", "]", "="), break
// its line, or hold "*", which would make the extension tail of its profile name ambiguous.
bool isUnsafeName(const QString &name)
{
    if (name == "."_L1 || name == ".."_L1)
        return true;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
            || QStringView(u"/\\[]=*").contains(c))
            return true;
    }
    return false;
}

qsizetype characterCount(const QString &text)
{
    return text.toUcs4().size();
}

// The library file for a typed name. File names in the profile folder are matched without regard
// to letter case, as profile names are, so "trip" finds the file a profile "Trip" saved.
QString libraryPathOf(const QString &folder, const QString &name)
{
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QString fileName = name;
    if (!entries.contains(name)) {
        for (const QString &entry : entries) {
            if (entry.compare(name, Qt::CaseInsensitive) == 0) {
                fileName = entry;
                break;
            }
        }
    }
    return folder + u'/' + fileName;
}

bool samePath(const QString &a, const QString &b)
{
    return !b.isEmpty() && QFileInfo(a).absoluteFilePath().compare(QFileInfo(b).absoluteFilePath(), Qt::CaseInsensitive) == 0;
}

} // namespace

QString FactoryNameRefusal()
{
    return u"Default profile can't be overwritten, please use another name."_s;
}

QString ReplaceQuestion(const QString &typed)
{
    return u"Would you like to replace the existing profile  "_s + typed + u" ?"_s;
}

QString UnsafeNameRefusal()
{
    return u"A profile name can't be \".\" or \"..\" nor hold / \\ [ ] = * or a line break, please use another name."_s;
}

QString LongNameRefusal()
{
    return u"This profile name is too long, please use a shorter name."_s;
}

QString ReservedNameRefusal()
{
    return u"This name belongs to a file of the program, please use another name."_s;
}

SaveAsResult SaveUserProfile(const QString &sourceName, int sourcePosition, const ProfileLibrary &library,
                             QStringList &profileList, const SaveAsPrompts &prompts)
{
    const AppPaths &paths = Paths();
    const qsizetype tailAt = sourceName.indexOf(u"(*."_s);
    const QString tail = tailAt >= 0 ? sourceName.mid(tailAt) : QString();

    for (;;) {
        const std::optional<QString> typed = prompts.askName();
        if (!typed)
            return {};
        const QString name = typed->trimmed();
        if (name.isEmpty())
            return {};
        if (isUnsafeName(name)) {
            prompts.showMessage(UnsafeNameRefusal());
            continue;
        }
        const QString profileName = tail.isEmpty() ? name : name + u' ' + tail;
        const int listed = ProfilePosition(profileList, profileName);
        if ((listed >= 0 && listed < FactoryProfileCount) || ProfilePosition(FactoryProfileNames(), profileName) >= 0) {
            prompts.showMessage(FactoryNameRefusal());
            continue;
        }
        const QString libraryPath = libraryPathOf(paths.UserProfileDir, name);
        if (samePath(libraryPath, paths.UserProfileFile) || samePath(libraryPath, paths.DestinationHistoryFile)) {
            prompts.showMessage(ReservedNameRefusal());
            continue;
        }
        // Longer names or paths would be cut when a job or the settings dialog reads them back,
        // and the saved profile could not be found again.
        if (characterCount(profileName) > ProfileNameMaxChars || characterCount(libraryPath) > LibraryPathMaxChars
            || QFileInfo(libraryPath).fileName().toUtf8().size() > 255) {
            prompts.showMessage(LongNameRefusal());
            continue;
        }
        const bool replacing = QFileInfo(libraryPath).exists() || QFileInfo(libraryPath).isSymLink();
        if (replacing && !prompts.askReplace(ReplaceQuestion(*typed)))
            continue;

        QString error;
        if (!SaveProfileLibrary(libraryPath, library, &error)) {
            prompts.showMessage(error);
            return {};
        }

        const QString sourceFile = ProfileFileFor(sourcePosition);
        const auto copied = [&](const char *key, const QString &defaultValue) {
            return ReadProfileValue(sourceFile, sourceName, QLatin1String(key), defaultValue, ProfileReadLimit);
        };
        const std::pair<const char *, QString> keys[]{
            {"VBRH", copied("VBRH", QString())},
            {"VBRN", copied("VBRN", QString())},
            {"VBRL", copied("VBRL", QString())},
            {"ABRH", copied("ABRH", QString())},
            {"ABRN", copied("ABRN", QString())},
            {"ABRL", copied("ABRL", QString())},
            {"VideoSize", library[LibraryCombo::Vresolution].text},
            {"VFR", library[LibraryCombo::VframeRate].text},
            {"VideoCodec", library[LibraryCombo::Vencoder].text},
            {"VBR", library[LibraryCombo::VBitRate].text},
            {"AudioCodec", library[LibraryCombo::Aencoder].text},
            {"ABR", library[LibraryCombo::ABitRate].text},
            {"AC", library[LibraryCombo::AChannel].text},
            {"ASR", library[LibraryCombo::AsampleRate].text},
            {"ResolutionMuti", copied("ResolutionMuti", u"F"_s)},
            {"filename", libraryPath},
        };
        IniFile userFile(paths.UserProfileFile);
        for (const auto &[key, value] : keys) {
            if (!userFile.writeString(profileName, QLatin1String(key), value)) {
                prompts.showMessage(u"Cannot create file \"%1\"."_s.arg(paths.UserProfileFile));
                return {};
            }
        }

        // A profile listed already (its library file was gone, or it differs only in letter
        // case) keeps its one place.
        if (ProfilePosition(profileList, profileName) < 0)
            profileList.append(profileName);
        return {replacing ? SaveAsOutcome::Replaced : SaveAsOutcome::SavedAsNew, profileName,
                ProfilePosition(profileList, profileName)};
    }
}
