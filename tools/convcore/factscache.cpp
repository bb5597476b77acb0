/*
 * Keeps what a probe learnt of a file as one small JSON file per file identity, in a private cache
 * folder. `store` writes the entry atomically under the name `keyOf` gives and then may sweep old
 * entries; `load` finds the entry by the same name and hands its bytes to `fromJson`. `fromJson`
 * reads every member through `Reader`, whose `ok` flag, once false, stays false. It turns anything
 * that is not exactly what `toJson` writes into nullopt, so a damaged or foreign entry reads as no
 * entry.
 */
#include "factscache.h"

#include "base/atomicfile.h"
#include "platform/privatefolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// `load` refuses a file larger than this and never reads more than this much.
constexpr qint64 kLargestEntry = 64 * 1024;
// `fromJson` rejects an entry with more streams than this.
constexpr int kMostStreams = 256;
// Entries last modified more than this many days ago are removed by the sweep; `store` rewrites an
// entry each time its file is probed, which renews its time.
constexpr qint64 kKeptDays = 31;
// Larger than any length in seconds, rate or bit rate a file states (a bit rate of 10^15 is a
// petabit a second), and well inside a 64-bit integer.
constexpr double kLargestNumber = 1e15;

// An empty `folder` means the account's own cache folder. That path can itself be empty, which
// `store` and `load` treat as having nothing to do.
QString folderOr(const QString &folder)
{
    return folder.isEmpty() ? PrivateCacheFolder(QStringLiteral("media-facts")).path : folder;
}

// Old entries go at most once a day, when an entry is stored.
void pruneOldEntries(const QDir &dir)
{
    // The stamp's modification time records the last sweep. It does not end in .json, so the sweep
    // never removes it.
    const QString stamp = dir.filePath(QStringLiteral("pruned"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QFileInfo last(stamp);
    // A stamp 23 hours old returns here; one 25 hours old is rewritten and the sweep runs.
    if (last.exists() && last.lastModified().secsTo(now) < 24 * 3600)
        return;
    WriteFileAtomically(stamp, QByteArray());
    const QDateTime oldest = now.addDays(-kKeptDays);
    // QDir::Hidden also includes entries whose names begin with a dot.
    for (const QFileInfo &entry : dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden))
        if (entry.lastModified() < oldest)
            QFile::remove(entry.filePath());
}

QJsonObject streamToJson(const MediaFacts::Stream &s)
{
    return QJsonObject{
        {QStringLiteral("index"), s.index},
        {QStringLiteral("type"), s.type},
        {QStringLiteral("codec"), s.codec},
        {QStringLiteral("width"), s.width},
        {QStringLiteral("height"), s.height},
        {QStringLiteral("storedWidth"), s.storedWidth},
        {QStringLiteral("storedHeight"), s.storedHeight},
        {QStringLiteral("sarNum"), s.sarNum},
        {QStringLiteral("sarDen"), s.sarDen},
        {QStringLiteral("quarterTurn"), s.quarterTurn},
        {QStringLiteral("fps"), s.fps},
        {QStringLiteral("sampleRate"), s.sampleRate},
        {QStringLiteral("channels"), s.channels},
        {QStringLiteral("coverPicture"), s.coverPicture},
        {QStringLiteral("defaultTrack"), s.defaultTrack},
        {QStringLiteral("forced"), s.forced},
        {QStringLiteral("language"), s.language},
        {QStringLiteral("creationTime"), s.creationTime},
        {QStringLiteral("fieldOrder"), s.fieldOrder},
        {QStringLiteral("colorPrimaries"), s.colorPrimaries},
        {QStringLiteral("colorTransfer"), s.colorTransfer},
        {QStringLiteral("colorSpace"), s.colorSpace},
        {QStringLiteral("colorRange"), s.colorRange},
        {QStringLiteral("pixelFormat"), s.pixelFormat},
        {QStringLiteral("masteringDisplay"), s.masteringDisplay},
        {QStringLiteral("contentLight"), s.contentLight},
    };
}

// Every member present with its type; a number that is not a whole one where one is needed, or
// one beyond what any file has (which could not even be held in the type it is read into),
// makes the entry unusable.
class Reader
{
public:
    explicit Reader(const QJsonObject &o) : m_o(o) {}
    bool ok = true;

    int whole(const char *name)
    {
        const QJsonValue v = m_o.value(QLatin1String(name));
        const double d = v.toDouble(-1);
        if (!v.isDouble() || d < 0 || d > 1e9 || d != double(int(d)))
            ok = false;
        return ok ? int(d) : 0;
    }
    // Accepts any number from 0 to kLargestNumber, fractions included.
    double number(const char *name)
    {
        const QJsonValue v = m_o.value(QLatin1String(name));
        if (!v.isDouble() || !(v.toDouble() >= 0 && v.toDouble() <= kLargestNumber))
            ok = false;
        return ok ? v.toDouble() : 0;
    }
    // The value is returned even on failure; the caller discards it once `ok` is false.
    QString text(const char *name)
    {
        const QJsonValue v = m_o.value(QLatin1String(name));
        if (!v.isString())
            ok = false;
        return v.toString();
    }
    bool flag(const char *name)
    {
        const QJsonValue v = m_o.value(QLatin1String(name));
        if (!v.isBool())
            ok = false;
        return v.toBool();
    }

private:
    // Only a reference, so the object read must outlive the Reader, as `o` and `so` do in
    // fromJson.
    const QJsonObject &m_o;
};

} // namespace

namespace FactsCache {

// Device and inode are written in hex, size and seconds in decimal. Nanoseconds are padded to nine
// digits, so seconds 12 with nanoseconds 5 give "12.000000005" and cannot be confused with 12.5. A
// change to any of these fields yields another name.
QString keyOf(const struct stat &st)
{
    return QStringLiteral("%1-%2-%3-%4.%5-%6.%7.json")
        .arg(quint64(st.st_dev), 0, 16)
        .arg(quint64(st.st_ino), 0, 16)
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec), 9, 10, QLatin1Char('0'))
        .arg(qint64(st.st_ctim.tv_sec))
        .arg(qint64(st.st_ctim.tv_nsec), 9, 10, QLatin1Char('0'));
}

QByteArray toJson(const MediaFacts &facts)
{
    QJsonArray streams;
    for (const MediaFacts::Stream &s : facts.streams)
        streams.append(streamToJson(s));
    QJsonObject o{
        {QStringLiteral("formatName"), facts.formatName},
        {QStringLiteral("durationGuessed"), facts.durationGuessed},
        {QStringLiteral("start"), facts.start},
        {QStringLiteral("streams"), streams},
    };
    // Written only when known, so fromJson can restore an unknown value from the member being
    // absent.
    if (facts.duration)
        o.insert(QStringLiteral("duration"), *facts.duration);
    // Held as a JSON double. Values up to kLargestNumber are exact as doubles, so converting back
    // to qint64 loses nothing.
    if (facts.bitRate)
        o.insert(QStringLiteral("bitRate"), double(*facts.bitRate));
    QJsonObject tags;
    for (auto it = facts.tags.cbegin(); it != facts.tags.cend(); ++it)
        tags.insert(it.key(), *it);
    o.insert(QStringLiteral("tags"), tags);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<MediaFacts> fromJson(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    Reader top(o);
    MediaFacts facts;
    facts.formatName = top.text("formatName");
    facts.durationGuessed = top.flag("durationGuessed");
    // The first time stamp may lie before zero.
    const QJsonValue start = o.value(QStringLiteral("start"));
    // The start may be negative, so it is checked here with fabs rather than through
    // Reader::number. A non-number reads as 0 and is flagged.
    facts.start = start.toDouble();
    if (!start.isDouble() || !(std::fabs(facts.start) <= kLargestNumber))
        top.ok = false;
    if (o.contains(QStringLiteral("duration")))
        facts.duration = top.number("duration");
    if (o.contains(QStringLiteral("bitRate")))
        facts.bitRate = qint64(top.number("bitRate"));
    const QJsonArray streams = o.value(QStringLiteral("streams")).toArray();
    // Checked only after all top-level reads, since any one of them may have cleared `ok`.
    if (!top.ok || !o.value(QStringLiteral("streams")).isArray() || streams.size() > kMostStreams)
        return std::nullopt;
    if (!o.value(QStringLiteral("tags")).isObject())
        return std::nullopt;
    const QJsonObject tags = o.value(QStringLiteral("tags")).toObject();
    for (auto it = tags.constBegin(); it != tags.constEnd(); ++it) {
        // A single tag that is not a string, or that isRecordingTag refuses, rejects the whole
        // entry.
        if (!it->isString() || !isRecordingTag(it.key()))
            return std::nullopt;
        facts.tags.insert(it.key(), it->toString());
    }
    for (const QJsonValue &v : streams) {
        // A non-object reads as an empty object, so every member is then missing and `r.ok` fails
        // as well.
        const QJsonObject so = v.toObject();
        Reader r(so);
        MediaFacts::Stream s;
        s.index = r.whole("index");
        s.type = r.text("type");
        s.codec = r.text("codec");
        s.width = r.whole("width");
        s.height = r.whole("height");
        s.storedWidth = r.whole("storedWidth");
        s.storedHeight = r.whole("storedHeight");
        s.sarNum = r.whole("sarNum");
        s.sarDen = r.whole("sarDen");
        s.quarterTurn = r.flag("quarterTurn");
        s.fps = r.number("fps");
        s.sampleRate = r.whole("sampleRate");
        s.channels = r.whole("channels");
        s.coverPicture = r.flag("coverPicture");
        s.defaultTrack = r.flag("defaultTrack");
        s.forced = r.flag("forced");
        s.language = r.text("language");
        s.creationTime = r.text("creationTime");
        s.fieldOrder = r.text("fieldOrder");
        s.colorPrimaries = r.text("colorPrimaries");
        s.colorTransfer = r.text("colorTransfer");
        s.colorSpace = r.text("colorSpace");
        s.colorRange = r.text("colorRange");
        s.pixelFormat = r.text("pixelFormat");
        s.masteringDisplay = r.text("masteringDisplay");
        s.contentLight = r.text("contentLight");
        // Checked after all members are read; the flag records a failure in any of them.
        if (!v.isObject() || !r.ok)
            return std::nullopt;
        facts.streams.append(s);
    }
    return facts;
}

void store(const struct stat &st, const MediaFacts &facts, const QString &folder)
{
    const QString dir = folderOr(folder);
    if (dir.isEmpty())
        return;
    // The entry is written before the sweep, so its fresh modification time keeps it from being
    // removed.
    WriteFileAtomically(QDir(dir).filePath(keyOf(st)), toJson(facts));
    pruneOldEntries(QDir(dir));
}

std::optional<MediaFacts> load(const struct stat &st, const QString &folder)
{
    const QString dir = folderOr(folder);
    if (dir.isEmpty())
        return std::nullopt;
    QFile f(QDir(dir).filePath(keyOf(st)));
    // Checking the size first rejects an oversized file without reading it; the read below is
    // capped all the same.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kLargestEntry)
        return std::nullopt;
    return fromJson(f.read(kLargestEntry));
}

} // namespace FactsCache
