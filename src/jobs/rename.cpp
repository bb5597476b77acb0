/*
 * Builds output file names. CompleteOutputName fills in an empty or blank-led text and forces the
 * extension. FitOutputName shortens only the stem, so that the folder and the name stay within the
 * record's character limit. ResolveNameClash loops over candidate names, adding "(new)" marks and
 * letting the caller decide about each file already there. splitAtExtension keeps the extension
 * out of reach of the shortening.
 */
#include "jobs/rename.h"

#include "jobs/addfile.h"
#include "jobs/startrecord.h"
#include "platform/filemove.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

// A name split at the job's extension: the part that may be shortened, and the part that may not.
struct NameParts
{
    QString stem;
    QString tail;
};

NameParts splitAtExtension(const QString &name, const QString &ext)
{
    // The extension is split off only when the name really ends in it; otherwise the whole name is
    // stem and may be shortened.
    if (!ext.isEmpty() && name.endsWith(ext))
        return {name.chopped(ext.size()), ext};
    return {name, QString()};
}

} // namespace

QString CompleteOutputName(const QString &typed, const QString &sourceName, const QString &ext)
{
    QString name = typed;
    // For example, typed " x" with source "clip.avi" becomes "clip", and with ".mp4" the steps
    // below make it "clip.mp4".
    if (name.isEmpty() || name.startsWith(QLatin1Char(' '))) {
        const qsizetype dot = sourceName.lastIndexOf(QLatin1Char('.'));
        name = dot < 0 ? sourceName : sourceName.left(dot);
    }
    // The last dot marks the extension: "a.b.MOV" with ".mp4" gives "a.b.mp4", while a name
    // without a dot just gets the extension added ("a" gives "a.mp4").
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return name + ext;
    if (name.mid(dot) != ext)
        return name.left(dot) + ext;
    return name;
}

bool NameHoldsSeparator(const QString &name)
{
    return name.contains(QLatin1Char('/'));
}

QString FitOutputName(const QString &folder, const QString &stem, const QString &marks, const QString &tail)
{
    // The room is what MaxChars leaves after the folder with its separator, the marks and the
    // tail. For example, a limit of 255, a folder part of 240 and ".mp4" leave 11 for the stem.
    const int room = decltype(TStartRecord::OutputFile)::MaxChars - TextLength(JoinFolder(folder, QString()))
                     - TextLength(marks) - TextLength(tail);
    if (room < 1)
        return QString();
    return CutText(stem, room) + marks + tail;
}

QString FitNameToFolder(const QString &folder, const QString &name, const QString &ext)
{
    const NameParts parts = splitAtExtension(name, ext);
    return FitOutputName(folder, parts.stem, QString(), parts.tail);
}

QString ResolveNameClash(const QString &folder, const QString &name, const QString &ext,
                         const std::function<ClashChoice(const QString &existingPath)> &choose,
                         const std::function<bool(const QString &path)> &reserved, bool *abandoned)
{
    if (abandoned)
        *abandoned = false;
    const NameParts parts = splitAtExtension(name, ext);
    QString marks;
    for (;;) {
        // The name is fitted again on each turn. Added marks lengthen the name, so the stem may
        // shrink further, and once the marks use up the room the search ends empty.
        const QString candidate = FitOutputName(folder, parts.stem, marks, parts.tail);
        if (candidate.isEmpty())
            return QString();
        const QString path = JoinFolder(folder, candidate);
        ClashChoice choice = ClashChoice::NewName;
        // A reserved path skips the question and keeps NewName, so it is passed over like an
        // existing file.
        if (!reserved || !reserved(path)) {
            // What the question is about: a Yes covers this file and no other.
            const QByteArray asked = EntryIdentity(path);
            // When EntryIdentity gives nothing for the path, the candidate is taken without
            // asking.
            if (asked.isEmpty())
                return candidate;
            choice = choose(path);
            if (choice == ClashChoice::Replace) {
                if (EntryIdentity(path) != asked)
                    continue; // another file, or none, since the question: look again
                QFile::remove(path);
            }
            if (choice == ClashChoice::Abandon) {
                if (abandoned)
                    *abandoned = true;
                return QString();
            }
        }
        // Keep, and Replace after its removal, both end the search with this candidate.
        if (choice != ClashChoice::NewName)
            return candidate;
        marks += QStringLiteral("(new)");
        QThread::msleep(10);
    }
}

QString FolderOfPath(const QString &path)
{
    // Without a '/', lastIndexOf gives -1 and left(0) is empty; otherwise the separator is kept.
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString NameOfPath(const QString &path)
{
    // Without a '/', mid(0) returns the whole path as the name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
